#pragma once
// Reading kobrinta's per-user registry file ($XDG_CONFIG_HOME/kobrinta4/registry.ini): values
// under application, section and key, in the layout kobrinta writes them.
#include <QString>

namespace komptest {

QString kobrintaRegistryFile();

// The value, or the empty text when the file or the value is missing.
QString readRegistryValue(const QString& registryFile, const QString& app, const QString& section, const QString& key);

} // namespace komptest
