#pragma once
// The program's own reversible character cipher: it hides the proxy password in the settings
// file, the lines of the language module and the stored Shopping application id. Each
// character is shifted by the code of a repeating key character and written as two upper-case
// hex digits.
#include <QString>

// The empty text for an empty text or an empty key.
QString f_Encrypt(const QString& text, const QString& key);
// Reads the hex pairs leniently (either case; a pair stops at its first non-hex character;
// a last single digit is a pair of its own). The empty text for an empty input or key.
QString f_Decrypt(const QString& cipherText, const QString& key);
