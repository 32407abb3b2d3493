/*
 * Finds and reads kobrinta's per-user registry file in INI format.
 */
#include "komptest/registry.h"

#include <QSettings>
#include <QStandardPaths>

namespace komptest {

QString kobrintaRegistryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kobrinta4/registry.ini");
}

QString readRegistryValue(const QString& registryFile, const QString& app, const QString& section, const QString& key)
{
    const QSettings s(registryFile, QSettings::IniFormat);
    // The three names become one slash-separated key; a missing file or value gives an invalid
    // QVariant, whose text is empty.
    return s.value(app + QLatin1Char('/') + section + QLatin1Char('/') + key).toString();
}

} // namespace komptest
