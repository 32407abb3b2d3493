#include "platform/registry.h"

#include "platform/regularfile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Given before main() by the test programs' hooks: made on first use, whatever the order in
// which the program's files are initialised.
QString& folderName()
{
    static QString folder;
    return folder;
}

QString groupKey(const QString& app, const QString& section, const QString& key)
{
    // QSettings treats "/" as a separator; the three levels are ours.
    return app + QLatin1Char('/') + section + QLatin1Char('/') + key;
}

// QSettings opens the file itself: it is only given one when a file, or nothing, is there, so
// that a FIFO in its place cannot hold up the start and nothing else is replaced by a file.
bool usable()
{
    if (folderName().isEmpty())
        return false;
    const FilePlace place = f_FilePlace(registryFilePath());
    return place == FilePlace::Empty || place == FilePlace::Regular;
}
} // namespace

void setRegistryFolder(const QString& folder)
{
    folderName() = folder;
}

QString registryFilePath()
{
    if (folderName().isEmpty())
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + folderName()
           + QStringLiteral("/registry.ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    if (!usable())
        return defaultValue;
    QSettings s(registryFilePath(), QSettings::IniFormat);
    return s.value(groupKey(app, section, key), defaultValue).toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    if (folderName().isEmpty())
        return;
    QDir().mkpath(QFileInfo(registryFilePath()).absolutePath());
    if (!usable())
        return;
    QSettings s(registryFilePath(), QSettings::IniFormat);
    s.setValue(groupKey(app, section, key), value);
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    if (!usable())
        return;
    QSettings s(registryFilePath(), QSettings::IniFormat);
    s.remove(groupKey(app, section, key));
}
