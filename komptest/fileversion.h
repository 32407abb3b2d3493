#pragma once
// Version numbers of files: the text shown ("6.4.2.0") and the padded form
// ("00006.00004.00002.00000") whose text order equals the numeric order part by part.
#include "komptest/components.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace komptest {

using VersionNumbers = std::array<quint16, 4>;

struct FileVersion {
    QString text;
    QString padded;
};

FileVersion versionOf(const VersionNumbers& numbers);

// The version of the file read the given way; all zeros when the file does not exist or
// carries no version.
FileVersion f_GetFileVersionInfo(const QString& path, VersionSource how);

// The numbers after ".so." in a library file name ("libQt6Core.so.6.4.2"); missing parts are 0.
std::optional<VersionNumbers> versionFromLibraryName(const QString& fileName);

// The first version record in an executable: 16 marker bytes, then four little-endian 16-bit
// numbers, as kobrinta's build embeds it.
std::optional<VersionNumbers> readVersionRecord(const QString& path);

} // namespace komptest
