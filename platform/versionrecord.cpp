#include "platform/versionrecord.h"

#include "buildinfo.h"
#include "platform/regularfile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMagicLen = 16;
constexpr unsigned char kMask = 0x5A;

// The record: 16 marker bytes, then major, minor, revision, build as little-endian 16-bit
// numbers. Kept by the linker even though no code reads it in place.
#define KOB_LE16(v) static_cast<unsigned char>((v) & 0xFF), static_cast<unsigned char>(((v) >> 8) & 0xFF)
[[gnu::used]] const unsigned char kRecord[kMagicLen + 8] = {
    'K', 'O', 'B', 'R', 'I', 'N', 'T', 'A', '-', 'V', 'E', 'R', 'R', 'E', 'C', 0x01,
    KOB_LE16(KOB_VERSION_MAJOR), KOB_LE16(KOB_VERSION_MINOR), KOB_LE16(KOB_VERSION_REVISION), KOB_LE16(0)};
#undef KOB_LE16

// The reader keeps the marker masked: a plain copy in this file's constants would be found
// before the record itself.
QByteArray marker()
{
    static const unsigned char masked[kMagicLen] = {
        'K' ^ kMask, 'O' ^ kMask, 'B' ^ kMask, 'R' ^ kMask, 'I' ^ kMask, 'N' ^ kMask, 'T' ^ kMask, 'A' ^ kMask,
        '-' ^ kMask, 'V' ^ kMask, 'E' ^ kMask, 'R' ^ kMask, 'R' ^ kMask, 'E' ^ kMask, 'C' ^ kMask, 0x01 ^ kMask};
    QByteArray m(kMagicLen, '\0');
    for (int i = 0; i < kMagicLen; ++i)
        m[i] = char(masked[i] ^ kMask);
    return m;
}

quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | (quint16(quint8(p[1])) << 8));
}

} // namespace

VersionNumbers embeddedVersion()
{
    const char* p = reinterpret_cast<const char*>(kRecord) + kMagicLen;
    return {le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
}

VersionRecordRead readVersionRecord(const QString& path, VersionNumbers& out)
{
    // Never a FIFO or device: the read would wait or never end.
    const int fd = openRegularFile(path, O_RDONLY);
    QFile f;
    if (fd < 0)
        return VersionRecordRead::Unreadable;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return VersionRecordRead::Unreadable;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return VersionRecordRead::Unreadable;
    const qsizetype at = data.indexOf(marker());
    if (at < 0 || at + kMagicLen + 8 > data.size())
        return VersionRecordRead::NoRecord;
    const char* p = data.constData() + at + kMagicLen;
    out = {le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
    return VersionRecordRead::Found;
}
