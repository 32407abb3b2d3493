#pragma once
// The category file "cat.dat" (path g_CatFile): the stored category version and update day,
// then every category as "id;parent;name", CR LF after each line.
//
// The id is masked: the upper-case hexadecimal of (id XOR &H3B). The parent is plain
// upper-case hexadecimal, "0" for a main category. The main categories come first, each with
// its parent written out; in the block after them a parent equal to the one of the line
// before is left empty. The name is everything after the second ";"; a line break in a name
// is written as a blank.
//
// A file that cannot be read reads as none and is told once in a box naming it.
// Every reader takes the same lines of a damaged file: a line that is no category line (cut
// short, an id or parent that cannot be read, an empty parent where no subcategory's parent
// stands before it, a main category after the subcategories), a repeated id and a category
// whose parent is not listed before it are left out, and so is every line placed only through
// such a line. The readers tell the runtime-error handler how many lines of the file are left
// out (f_CatFileUnreadableText), once per program run for the same file.
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct CatEntry {
    qint32 id = 0;
    qint32 parent = 0;
    QString name;
};

// ",id1,id2,...," of the main categories of the file, filled by the category combo's fill;
// "," after a fill from a file without main categories.
extern QString g_MainCatIDList;

// "20 unlesbare Zeilen in der Kategoriedatei übersprungen".
QString f_CatFileUnreadableText(qint32 lines);

// The masked id text of a category, and back. Unmasking refuses texts that are no
// hexadecimal number of at most 32 bits.
QString f_MaskCatID(qint32 id);
std::optional<qint32> f_UnmaskCatID(const QString& field);

// Line 1: the version when it is a whole number of 0 or more, else 0; day gets the second
// field. 0 and an empty day when the file does not exist.
qint32 f_GetCatversion(QString& day);
// The name of the category from the file; "" when the file or the id is missing.
QString f_SearchCatNameByID(qint32 categoryID);
// The main-category block (up to the first line with a non-zero parent), in file order;
// nothing when the file does not exist or cannot be read. Rebuilds g_MainCatIDList from it.
std::optional<QList<CatEntry>> f_ReadMainCategories();
// Every category of the file in file order, empty parents resolved, each parent before its
// children, no id twice; the tree is built from it. With leftOut given the lines left out are
// only counted there (the tree builder tells the user), otherwise reported as above.
QList<CatEntry> f_ReadCatFile(qint32* leftOut = nullptr);
// True when categoryID > 0 is listed in g_MainCatIDList.
bool f_IsCatIDInFlagList(qint32 categoryID);

// The whole file text for the update's result: header, main block, the rest. mains are
// written with parent "0" whatever their parent field says.
QString f_CatFileText(qint32 version, const QDate& day, const QList<CatEntry>& mains,
                      const QList<CatEntry>& others);
// Replaces g_CatFile atomically with that text; false when it could not be written. A file that
// could not be read is replaced by one its owner can read.
bool f_WriteCatFile(qint32 version, const QDate& day, const QList<CatEntry>& mains,
                    const QList<CatEntry>& others);
