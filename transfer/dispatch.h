#pragma once
// What becomes of an answer once its transfer has completed without error, by transfer kind.
#include <QByteArray>
#include <QString>

// The channel has stored the body's bytes in the record's Body and set Finished. The body
// becomes the record's Site: an XML answer's decoded text, else one character a byte
// (cp1252::decode); Body is kept only for a Finding answer whose bytes are its text's UTF-8.
// Pages and API answers are prepared and their keys put into the finished list; pictures go to the window and their records are removed; files are written.
// With g_HtmlLog every page and API answer is also kept as a file in the data folder.
void DownloadFinished(const QString& key);

// Decodes a body held one character per byte from UTF-8 into text.
void s_DecodeUTF8(QString& text);

// The charset an answer names for itself, in lower case: the charset parameter of its
// Content-Type header (headers as "Name: value" lines) first, else the encoding of its XML
// declaration; "" when neither names one.
QString f_AnswerCharset(const QString& headers, const QString& body);

// Turns an XML answer's bytes into its text. A UTF-8 byte-order mark at its start is dropped
// (and means UTF-8). With utf8Always (Trading answers, UTF-8 whatever they say of themselves)
// the rest is read as UTF-8, headers and declaration unread. Otherwise it is decoded by the
// charset it names (f_AnswerCharset), one character a byte when it names none or one unknown
// here; an answer that names UTF-8 but is no valid UTF-8 is read one character a byte too.
// With asUtf8, that gets the bytes whose QString::fromUtf8 is the text where the received
// bytes are such (behind a byte-order mark at most), else nothing.
QString f_DecodeAnswer(const QByteArray& body, const QString& headers, bool utf8Always,
                       QByteArray* asUtf8 = nullptr);
