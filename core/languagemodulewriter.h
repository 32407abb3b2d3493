#pragma once
// Turns the readable source of a language module into the module file the program reads:
// head as written, body lines enciphered, check-sum line at the end. The build runs it for
// the module we ship; tests run it for modules of their own.
#include <QString>
#include <QtGlobal>

struct SMWriterOptions {
    // When not empty, every http(s) address in the body is moved under this base, keeping its
    // host as the first path segment ("https://api.ebay.com/ws" -> "<base>/api.ebay.com/ws").
    QString rebaseUrl;
    // When not negative, replaces the value of the head's sm_version line.
    qint32 smVersion = -1;
};

// The module file text, or "" with *error set. Source rules:
//  - lines starting with "#" and empty lines are dropped;
//  - lines up to the line "[body]" form the plain head; "@PROGRAM_MAJOR@", "@PROGRAM_MINOR@"
//    and "@PROGRAM_REVISION@" become the build's version numbers;
//  - in the body, a line "N=..." (N a number) is an HTML key whose steps are separated by "^";
//    any other "name=value" line is a parameter whose list entries are separated by "~"
//    (blanks around an entry are dropped);
//  - "\^", "\~" and "\\" stand for the characters themselves.
QString f_BuildSMFromSource(const QString& source, const SMWriterOptions& options, QString* error = nullptr);
