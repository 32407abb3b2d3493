#pragma once
// The start-up check of the XML parser that every API answer is read with.
#include <QString>
#include <functional>

// True when a document can be made and parses the fixed test document with its "tag1" node.
bool f_TestXMLParser();
// The same with another test document; reason receives the parser's complaint on failure.
bool f_TestXMLParser(const QString& document, QString* reason);

// Runs the self-test. The parser is built into the program, so there is no library to
// register again as on the old platform: a failure is reported through the runtime-error
// handler (whose box lets the user end the program) and start-up goes on.
void s_FixXMLDriver();
// The same with the self-test given (tests make it fail).
void s_FixXMLDriver(const std::function<bool(QString* reason)>& selfTest);
