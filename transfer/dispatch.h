#pragma once
// What becomes of an answer once its transfer has completed without error, by transfer kind.
#include <QString>

// The channel has stored the body (one character per byte, cp1252::decode) in the record's
// Site and set Finished. Pages and API answers are prepared and their keys put into the
// finished list; pictures go to the window and their records are removed; files are written.
// With g_HtmlLog every page and API answer is also kept as a file in the data folder.
void DownloadFinished(const QString& key);

// Decodes a body held one character per byte from UTF-8 into text.
void s_DecodeUTF8(QString& text);

// The charset an answer names for itself, in lower case: the charset parameter of its
// Content-Type header (headers as "Name: value" lines) first, else the encoding of its XML
// declaration; "" when neither names one.
QString f_AnswerCharset(const QString& headers, const QString& body);

// Turns an XML answer held one character per byte into its text. A UTF-8 byte-order mark at
// its start is dropped (and means UTF-8); otherwise the answer is decoded by the charset it
// names (f_AnswerCharset), and by utf8ByDefault only when it names none or one unknown here.
// On a path whose default is single-byte, an answer that names UTF-8 but is no valid UTF-8
// stays as it came.
void s_DecodeAnswer(QString& text, const QString& headers, bool utf8ByDefault);
