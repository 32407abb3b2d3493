// "cat.dat" as its readers take it and as the category update writes it. Input: the file's
// bytes, then three category names (UTF-8), all separated by NUL.
//  - each reading of a damaged file reports at most once, however many lines are damaged;
//  - every reader keeps the same categories: the main categories are the ones the whole reading
//    starts with and no other, a name is found for every category kept, each parent comes
//    before its children;
//  - three categories written with any names read back as three categories with their ids and
//    parents, the names on their own lines.
#include "fuzzsupport.h"
#include "modelfuzzsupport.h"

#include "common/cp1252.h"
#include "common/files.h"
#include "core/globals.h"
#include "model/catfile.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void checkOneReport(const char* reader)
{
    const int reports = fuzz::takeRuntimeErrors();
    FUZZ_CHECK(reports <= 1, QStringLiteral("%1 reported %2 times").arg(QLatin1String(reader)).arg(reports));
}

// A name as the file keeps it: in the code page, each line break a blank.
QString kept(const QString& name)
{
    QString n = cp1252::decode(cp1252::encode(name));
    n.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    n.replace(QLatin1Char('\r'), QLatin1Char(' '));
    n.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initModel();
    static QTemporaryDir dir;
    g_CatFile = dir.path() + QStringLiteral("/cat.dat");
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 4);

    writeBytes(g_CatFile, p[0]);
    fuzz::takeRuntimeErrors();
    QString day;
    (void)f_GetCatversion(day);
    checkOneReport("f_GetCatversion");
    (void)f_SearchCatNameByID(0x7FFFFFFF);
    checkOneReport("f_SearchCatNameByID");
    (void)f_ReadMainCategories();
    checkOneReport("f_ReadMainCategories");
    (void)f_ReadCatFile();
    checkOneReport("f_ReadCatFile");

    qint32 leftOut = 0;
    const QList<CatEntry> read = f_ReadCatFile(&leftOut);
    const QList<CatEntry> readMains = f_ReadMainCategories().value_or(QList<CatEntry>());
    fuzz::takeRuntimeErrors();
    qsizetype leading = 0;
    while (leading < read.size() && read[leading].parent == 0)
        ++leading;
    FUZZ_CHECK(readMains.size() == leading,
               QStringLiteral("%1 main categories of %2").arg(readMains.size()).arg(leading));
    QSet<qint32> placed{0};
    for (qsizetype i = 0; i < read.size(); ++i) {
        const CatEntry& e = read[i];
        FUZZ_CHECK(placed.contains(e.parent) && !placed.contains(e.id) && (i < leading || e.parent != 0),
                   QStringLiteral("category %1 under %2").arg(e.id).arg(e.parent));
        placed.insert(e.id);
        if (i < leading)
            FUZZ_CHECK(readMains[i].id == e.id, QStringLiteral("main category %1").arg(e.id));
        if (i < 20)
            FUZZ_CHECK(f_SearchCatNameByID(e.id) == e.name, QStringLiteral("name of %1").arg(e.id));
    }

    const QList<CatEntry> mains{CatEntry{11, 0, QString::fromUtf8(p[1])}};
    const QList<CatEntry> others{CatEntry{12, 11, QString::fromUtf8(p[2])}, CatEntry{13, 11, QString::fromUtf8(p[3])}};
    FUZZ_CHECK(f_WriteCatFile(7, QDate(2026, 12, 12), mains, others), g_CatFile);
    qint32 unreadable = 0;
    const QList<CatEntry> back = f_ReadCatFile(&unreadable);
    FUZZ_CHECK(unreadable == 0 && back.size() == 3,
               QStringLiteral("%1 categories, %2 lines left out").arg(back.size()).arg(unreadable));
    const QList<CatEntry> all = mains + others;
    for (qsizetype i = 0; i < all.size(); ++i)
        FUZZ_CHECK(back[i].id == all[i].id && back[i].parent == all[i].parent && back[i].name == kept(all[i].name),
                   QStringLiteral("category %1 read back as %2 / %3 / %4").arg(all[i].id).arg(back[i].id).arg(back[i].parent).arg(back[i].name));
    FUZZ_CHECK(f_SearchCatNameByID(13) == kept(all[2].name), QStringLiteral("name of 13"));
    const std::optional<QList<CatEntry>> main = f_ReadMainCategories();
    FUZZ_CHECK(main && main->size() == 1, QStringLiteral("main categories"));
    fuzz::takeRuntimeErrors();
    return 0;
}
