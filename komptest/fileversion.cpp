#include "komptest/fileversion.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

namespace komptest {

namespace {

constexpr int kMarkerLen = 16;
constexpr unsigned char kMask = 0x5A;

// The marker is kept masked: a plain copy among this program's constants would be the first
// match in any executable that also carries a real record (the tests link both).
QByteArray recordMarker()
{
    static const unsigned char masked[kMarkerLen] = {
        'K' ^ kMask, 'O' ^ kMask, 'B' ^ kMask, 'R' ^ kMask, 'I' ^ kMask, 'N' ^ kMask, 'T' ^ kMask, 'A' ^ kMask,
        '-' ^ kMask, 'V' ^ kMask, 'E' ^ kMask, 'R' ^ kMask, 'R' ^ kMask, 'E' ^ kMask, 'C' ^ kMask, 0x01 ^ kMask};
    QByteArray m(kMarkerLen, '\0');
    for (int i = 0; i < kMarkerLen; ++i)
        m[i] = char(masked[i] ^ kMask);
    return m;
}

quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | (quint16(quint8(p[1])) << 8));
}

std::optional<VersionNumbers> pluginVersion(const QString& path)
{
    // Reads the metadata from the file without loading the plugin.
    const QJsonObject meta = QPluginLoader(path).metaData();
    const qint64 v = meta.value(QStringLiteral("version")).toInteger();
    if (v <= 0)
        return std::nullopt;
    return VersionNumbers{quint16((v >> 16) & 0xFF), quint16((v >> 8) & 0xFF), quint16(v & 0xFF), 0};
}

} // namespace

FileVersion versionOf(const VersionNumbers& n)
{
    QStringList text, padded;
    for (quint16 part : n) {
        text << QString::number(part);
        padded << QStringLiteral("%1").arg(part, 5, 10, QLatin1Char('0'));
    }
    return {text.join(QLatin1Char('.')), padded.join(QLatin1Char('.'))};
}

std::optional<VersionNumbers> versionFromLibraryName(const QString& fileName)
{
    const qsizetype at = fileName.lastIndexOf(QLatin1String(".so."));
    if (at < 0)
        return std::nullopt;
    const QStringList parts = fileName.mid(at + 4).split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    VersionNumbers n{0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        // Only plain decimal numbers that fit the four 16-bit parts of a file version.
        if (!ok || v > 0xFFFF || parts[i].isEmpty() || !parts[i].front().isDigit())
            return std::nullopt;
        n[size_t(i)] = quint16(v);
    }
    return n;
}

std::optional<VersionNumbers> readVersionRecord(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = f.readAll();
    const qsizetype at = data.indexOf(recordMarker());
    if (at < 0 || at + kMarkerLen + 8 > data.size())
        return std::nullopt;
    const char* p = data.constData() + at + kMarkerLen;
    return VersionNumbers{le16(p), le16(p + 2), le16(p + 4), le16(p + 6)};
}

FileVersion f_GetFileVersionInfo(const QString& path, VersionSource how)
{
    std::optional<VersionNumbers> found;
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists()) {
        switch (how) {
        case VersionSource::LibraryFileName:
            // The library name ("libQt6Core.so.6") links to the file that carries the full version.
            found = versionFromLibraryName(QFileInfo(info.canonicalFilePath()).fileName());
            break;
        case VersionSource::PluginMetaData:
            found = pluginVersion(info.canonicalFilePath());
            break;
        case VersionSource::VersionRecord:
            found = readVersionRecord(path);
            break;
        }
    }
    return versionOf(found.value_or(VersionNumbers{0, 0, 0, 0}));
}

} // namespace komptest
