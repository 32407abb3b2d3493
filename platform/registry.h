#pragma once
// The per-user settings store that stands in for the registry: text values under
// application, section and key, kept in "registry.ini" in a folder of the program's in the
// user's config folder ($XDG_CONFIG_HOME/<folder>/). The component tester reads the same file.
#include <QString>

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key);
// The file behind the store.
QString registryFilePath();
// The program's folder under the user's config folder, which the program gives at start-up.
// Until it is given the store has no file: reads give the default, writes keep nothing.
void setRegistryFolder(const QString& folder);
