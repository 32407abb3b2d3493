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
