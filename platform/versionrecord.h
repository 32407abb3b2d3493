#pragma once
// The version record of an executable: four 16-bit numbers that the build embeds in every
// program linking this library, readable from the file without running it (what the
// version resource of a Windows executable gives).
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

using VersionNumbers = std::array<quint16, 4>;

// The numbers embedded in this program.
VersionNumbers embeddedVersion();

enum class VersionRecordRead { Found, NoRecord, Unreadable };
// Reads the first version record found in the file.
VersionRecordRead readVersionRecord(const QString& path, VersionNumbers& out);
