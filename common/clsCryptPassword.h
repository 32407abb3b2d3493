#pragma once
// The platform route of the MD5 digest: a short-lived object around the system's hash service
// (here QCryptographicHash).
#include <QString>

class clsCryptPassword {
public:
    clsCryptPassword() = default;

    // The digest of the text's Windows-1252 bytes as 32 upper-case hex digits, or the empty
    // text when the platform cannot give it.
    QString GetPasswordHash(const QString& text) const;
};
