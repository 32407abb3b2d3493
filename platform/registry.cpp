#include "platform/registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString groupKey(const QString& app, const QString& section, const QString& key)
{
    // QSettings treats "/" as a separator; the three levels are ours.
    return app + QLatin1Char('/') + section + QLatin1Char('/') + key;
}
} // namespace

QString registryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kobrinta4/registry.ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings s(registryFilePath(), QSettings::IniFormat);
    return s.value(groupKey(app, section, key), defaultValue).toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(registryFilePath()).absolutePath());
    QSettings s(registryFilePath(), QSettings::IniFormat);
    s.setValue(groupKey(app, section, key), value);
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    QSettings s(registryFilePath(), QSettings::IniFormat);
    s.remove(groupKey(app, section, key));
}
