#pragma once
// Stand-ins for the tester's surroundings: a loader answering from a table, and a kobrinta
// executable that carries a given version record.
#include "komptest/ComponentLoader.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>

class FakeComponentLoader final : public komptest::ComponentLoader {
public:
    // Components not in the table load from a file that does not exist.
    komptest::LoadResult load(const komptest::ComponentEntry& component) override
    {
        loaded << component.name;
        return results.value(component.name, komptest::LoadResult{std::nullopt, QStringLiteral("/nonexistent/file")});
    }
    QHash<QString, komptest::LoadResult> results;
    QStringList loaded;
};

// An executable with the version record kobrinta's build embeds, between other bytes.
inline bool writeExecutableWithRecord(const QString& path, std::array<quint16, 4> v)
{
    QByteArray bytes("\x7f" "ELF some code before the record");
    // Put together at run time: the whole marker as one constant would be found in this test
    // program itself before kobrinta's real record.
    bytes += QByteArray("KOBRINTA-VERRE");
    bytes += 'C';
    bytes += '\x01';
    for (quint16 part : v) {
        bytes += char(part & 0xFF);
        bytes += char(part >> 8);
    }
    bytes += QByteArray("and code after it");
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline bool touchFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}
