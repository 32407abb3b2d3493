// The settings-file layer: a file of any bytes, then one value written under any section and
// key. A write that reports success reads back as written (the reader trims blanks around the
// value and keeps what the file's code page can hold); a refused write leaves the file as it was.
// Input: section NUL key NUL value NUL file content.
#include "fuzzsupport.h"

#include "common/cp1252.h"
#include "common/files.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static QTemporaryDir dir;
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 4);
    const QString section = cp1252::decode(p[0]);
    const QString key = cp1252::decode(p[1]);
    const QString value = QString::fromUtf8(p[2]);
    const QString file = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(p[3]);
    }
    if (!f_WriteINIValue(section, key, value, file)) {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == p[3],
                   QStringLiteral("a refused write changed the file"));
        return 0;
    }
    // The reader's longest value.
    constexpr qsizetype kLongestValue = 8191;
    const QString expected = cp1252::decode(cp1252::encode(value)).trimmed().left(kLongestValue);
    const QString read = f_ReadINIValue(file, section, key);
    FUZZ_CHECK(read == expected, QStringLiteral("[%1] %2 = '%3' read back as '%4'").arg(section, key, value, read));
    return 0;
}
