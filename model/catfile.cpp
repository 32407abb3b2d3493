#include "model/catfile.h"

#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "core/DataFile.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QSet>

#include <functional>
#include <optional>

QString g_MainCatIDList;

namespace {

constexpr quint32 kIdMask = 0x3B;

// Plain upper-case hexadecimal of a 32-bit pattern, no prefix, no leading zeros.
QString hexText(qint32 value)
{
    return QString::number(static_cast<quint32>(value), 16).toUpper();
}

// A hexadecimal field read into a 32-bit pattern; an empty field reads as 0. The writer puts
// hexadecimal digits and nothing else: a blank, a tab, a "0x" or a sign, which a number
// reader would pass over, marks a damaged field.
std::optional<qint32> parseHex(const QString& field)
{
    if (field.isEmpty())
        return 0;
    if (field.size() > 8)
        return std::nullopt;
    quint32 v = 0;
    for (const QChar c : field) {
        const int digit = f_HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        v = v * 16 + quint32(digit);
    }
    return static_cast<qint32>(v);
}

// Whether anything stands at the file's name. A link to nothing or a loop of links is not a
// missing file: it is told as unreadable, and never replaced.
bool catFileStands()
{
    return f_FilePlace(g_CatFile) != FilePlace::Empty;
}

// The file's text. One that is there but cannot be read gives "" and is told once, naming
// it; the readers then go on as without a file, and the update may replace it, as it writes a
// complete new file. What is no file (a folder, a link to nothing, a pipe) it never replaces:
// the user must move it away.
QString catFileText()
{
    const QString stranger = g_CatData.whatStandsInstead();
    return g_CatData.readAndTell(
        !stranger.isEmpty()
            ? QStringLiteral("\r\n\r\nAn ihrer Stelle steht ") + stranger
                  + QStringLiteral(". Die Kategorien fehlen, bis dieser Eintrag verschoben oder umbenannt ist; "
                                   "eine Aktualisierung der Kategorien ersetzt nur eine gewöhnliche Datei.")
            : QStringLiteral("\r\n\r\nDie Kategorien fehlen, bis die Datei wieder lesbar ist. "
                             "Eine Aktualisierung der Kategorien ersetzt sie."));
}

QStringList fileLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

// One category line as the walk hands it on: a line that takes its place in the file's tree.
struct CatLine {
    qint32 id = 0;
    qint32 parent = 0;
    QString name;
};

// What a walk over the file found: how many category lines it left out, and which file it
// read (its path and contents), so that the same damage is told only once.
struct CatWalk {
    qint32 leftOut = 0;
    QString file;
};

// The one decision, for every reader, which lines of cat.dat are categories. The file as the
// update writes it: the main categories first, each with the parent "0"; then the others, each
// with its parent, where an empty parent field repeats the parent of the line before (never a
// main one: the first line after the main block always carries its parent). A line is left out
// when
//  - it does not split into id, parent and name (a line cut short, "5E;64" or "5E");
//  - its id or its parent field cannot be read;
//  - its parent field is empty where no parent of a subcategory stands before it to repeat
//    (right after the main block, or after a line whose parent is not known);
//  - it names the parent "0" after the main block has ended;
//  - its id was already taken by a line before it (the root "Alle" holds 0);
//  - its parent is not a category of a line before it (listed later, nowhere, or left out).
// Lines whose parent is only known through a left-out line are left out with it, also where
// only the id of that line was damaged. An id or parent field is hexadecimal digits only.
class CatLineWalk {
public:
    // The next category line (header and empty lines are not given); the line when it takes
    // its place, nothing when it is left out (counted).
    std::optional<CatLine> next(const QString& text)
    {
        // A ";" inside a name belongs to the name: only the first two separate fields.
        const QStringList f = f_SplitText(text, QStringLiteral(";"), 3);
        const bool whole = f.size() == 3;
        const QString parentField = f.value(1);
        std::optional<qint32> parent;
        if (!parentField.isEmpty())
            parent = parseHex(parentField);
        else if (m_repeated && *m_repeated != 0)
            parent = m_repeated;

        const std::optional<qint32> id = f_UnmaskCatID(f.value(0));
        const bool outOfPlaceMain = parent == 0 && m_mainBlockEnded;
        if (parent && *parent != 0)
            m_mainBlockEnded = true;
        const bool placed = whole && id && parent && !outOfPlaceMain && !m_placed.contains(*id)
                            && m_placed.contains(*parent);
        // Only a line that took its place passes its parent on to an empty field after it: a
        // line cut short may have lost the end of its parent field, and a line left out for
        // anything else would bring a line that leans on it into the tree.
        m_repeated = placed ? parent : std::nullopt;
        if (!placed) {
            ++m_leftOut;
            return std::nullopt;
        }
        m_placed.insert(*id);
        return CatLine{*id, *parent, f.value(2)};
    }
    qint32 leftOut() const { return m_leftOut; }

private:
    std::optional<qint32> m_repeated = 0;
    bool m_mainBlockEnded = false;
    QSet<qint32> m_placed{0};
    qint32 m_leftOut = 0;
};

// Reads cat.dat and hands each category line that takes its place to take, in file order, until
// take returns false; the rest of the file is still walked so that the count of left-out lines
// is the whole file's, whichever reader meets the damage first.
CatWalk forEachCatLine(const std::function<bool(const CatLine&)>& take)
{
    const QString text = catFileText();
    const QStringList lines = fileLines(text);
    CatWalk walk;
    walk.file = g_CatFile + QLatin1Char('\n') + QString::number(qHash(text));
    CatLineWalk lineWalk;
    bool taking = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const std::optional<CatLine> line = lineWalk.next(lines[i]);
        if (line && taking)
            taking = take(*line);
    }
    walk.leftOut = lineWalk.leftOut();
    return walk;
}

// A damaged file is told once per program run, with the number of lines the readers leave out
// (all readers leave out the same); the good lines are used. Another file, or the same one
// changed, is told again.
void reportUnreadable(const QString& procName, const CatWalk& walk)
{
    static QSet<QString> told;
    if (walk.leftOut <= 0 || told.contains(walk.file))
        return;
    told.insert(walk.file);
    s_HandleRuntimeError(procName, QString(), rterr::typeMismatch(f_CatFileUnreadableText(walk.leftOut)));
}

// A line break in a name would end its line in the file and start a false one.
QString nameInLine(const QString& name)
{
    if (!name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')))
        return name;
    QString one = name;
    one.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    one.replace(QLatin1Char('\r'), QLatin1Char(' '));
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return one;
}

} // namespace

QString f_CatFileUnreadableText(qint32 lines)
{
    return QStringLiteral("%1 unlesbare Zeile%2 in der Kategoriedatei übersprungen")
        .arg(lines)
        .arg(lines == 1 ? QString() : QStringLiteral("n"));
}

QString f_MaskCatID(qint32 id)
{
    return hexText(static_cast<qint32>(static_cast<quint32>(id) ^ kIdMask));
}

std::optional<qint32> f_UnmaskCatID(const QString& field)
{
    if (field.isEmpty())
        return std::nullopt;
    const std::optional<qint32> v = parseHex(field);
    if (!v)
        return std::nullopt;
    return static_cast<qint32>(static_cast<quint32>(*v) ^ kIdMask);
}

qint32 f_GetCatversion(QString& day)
{
    day.clear();
    if (!catFileStands())
        return 0;
    const QStringList lines = fileLines(catFileText());
    const QStringList f = f_SplitText(lines.value(0), QStringLiteral(";"));
    day = f.value(1);
    const QString version = f.value(0);
    return f_IsNonNegativeLong(version) ? f_ToLong(version) : 0;
}

QString f_SearchCatNameByID(qint32 categoryID)
{
    if (!catFileStands())
        return QString();
    QString name;
    const CatWalk walk = forEachCatLine([&](const CatLine& r) {
        if (r.id != categoryID)
            return true;
        name = r.name;
        return false;
    });
    reportUnreadable(QStringLiteral("f_SearchCatNameByID"), walk);
    return name;
}

std::optional<QList<CatEntry>> f_ReadMainCategories()
{
    if (!catFileStands())
        return std::nullopt;
    QList<CatEntry> mains;
    QString list = QStringLiteral(",");
    // The main categories stand first; no line after the first subcategory is one.
    const CatWalk walk = forEachCatLine([&](const CatLine& r) {
        if (r.parent != 0)
            return false;
        mains.append(CatEntry{r.id, 0, r.name});
        list += QString::number(r.id) + QLatin1Char(',');
        return true;
    });
    // Shown as a missing file is: the combo asks for an update, the list stays.
    if (g_CatData.unreadable())
        return std::nullopt;
    g_MainCatIDList = list;
    reportUnreadable(QStringLiteral("s_FillCatCombo"), walk);
    return mains;
}

QList<CatEntry> f_ReadCatFile(qint32* leftOut)
{
    QList<CatEntry> all;
    if (!catFileStands())
        return all;
    const CatWalk walk = forEachCatLine([&](const CatLine& r) {
        all.append(CatEntry{r.id, r.parent, r.name});
        return true;
    });
    if (leftOut)
        *leftOut += walk.leftOut;
    else
        reportUnreadable(QStringLiteral("s_ReadCategoryTree"), walk);
    return all;
}

bool f_IsCatIDInFlagList(qint32 categoryID)
{
    if (categoryID <= 0)
        return false;
    return g_MainCatIDList.contains(QLatin1Char(',') + QString::number(categoryID) + QLatin1Char(','));
}

QString f_CatFileText(qint32 version, const QDate& day, const QList<CatEntry>& mains,
                      const QList<CatEntry>& others)
{
    static const QString crlf = QStringLiteral("\r\n");
    QString text = QString::number(version) + QLatin1Char(';') + day.toString(QStringLiteral("dd.MM.yyyy")) + crlf;
    for (const CatEntry& c : mains)
        text += f_MaskCatID(c.id) + QStringLiteral(";0;") + nameInLine(c.name) + crlf;
    bool first = true;
    qint32 previousParent = 0;
    for (const CatEntry& c : others) {
        const QString parent = (!first && c.parent == previousParent) ? QString() : hexText(c.parent);
        text += f_MaskCatID(c.id) + QLatin1Char(';') + parent + QLatin1Char(';') + nameInLine(c.name) + crlf;
        previousParent = c.parent;
        first = false;
    }
    return text;
}

bool f_WriteCatFile(qint32 version, const QDate& day, const QList<CatEntry>& mains,
                    const QList<CatEntry>& others)
{
    // A replacement keeps the rights of the file it replaces; one whose owner could not read
    // it gives the new tree the right to be read, or the update would be in vain.
    const bool unread = g_CatData.unreadable();
    if (!g_CatData.write(f_CatFileText(version, day, mains, others)))
        return false;
    if (unread) {
        constexpr QFileDevice::Permissions kModeBits =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        QFile::setPermissions(g_CatFile, (QFile::permissions(g_CatFile) & kModeBits) | QFileDevice::ReadOwner);
    }
    return true;
}
