/*
 * Keeps one category tree for the whole run and answers name and path questions from it.
 * s_ReadCategoryTree fills the tree from the category file, s_ClearCategoryTree empties it, and
 * s_EnsureCategoryTree builds it only while it is still empty, so later callers reuse it. After
 * each build, the callback that a window registers through setCategoryTreeView is called with the
 * id to select. s_InstallCategoryLookups hands lambdas over the same tree to the result grid and
 * the node check, so those callers see every later rebuild or clear without being installed again.
 */
#include "model/categorytree.h"

#include "common/files.h"
#include "common/window.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "model/BusyState.h"
#include "model/catfile.h"
#include "model/resultcells.h"
#include "platform/messagebox.h"

#include <exception>
#include <utility>

namespace {

// A function-local static is created on first use. It stays empty until setCategoryTreeView sets
// it, which is why s_ReadCategoryTree tests it before calling it.
std::function<void(qint32)>& treeView()
{
    static std::function<void(qint32)> view;
    return view;
}

QString unknownText(qint32 categoryID)
{
    return QStringLiteral("Unbekannt (#") + QString::number(categoryID) + QLatin1Char(')');
}

// A null ex stands for an exception that is not a std::exception, so the handler then gets only
// the procedure name and a default RuntimeError.
void reportFailure(const char* procName, const std::exception* ex)
{
    s_HandleRuntimeError(QString::fromLatin1(procName), QString(),
                         ex ? RuntimeError{0, QString::fromLocal8Bit(ex->what())} : RuntimeError{});
}

} // namespace

CategoryIndex& categoryTree()
{
    static CategoryIndex tree;
    return tree;
}

QString f_CategoryNodeKey(qint32 categoryID)
{
    return QStringLiteral("f") + QString::number(categoryID);
}

// mid(1) drops the first character whatever it is: "f123" gives 123, while both "f0" and "fx" give
// 0, so 0 means the root and a bad key alike.
qint32 f_GetNodeIDbyKey(const QString& key)
{
    bool ok = false;
    const qint32 id = key.mid(1).toInt(&ok);
    return ok ? id : 0;
}

void setCategoryTreeView(std::function<void(qint32 selectID)> view)
{
    treeView() = std::move(view);
}

void s_ReadCategoryTree(qint32 selectID)
{
    try {
        if (!f_FileExists(g_CatFile))
            return;
        // Passing a counter makes f_ReadCatFile add the lines it left out instead of reporting
        // them itself. The lines that build rejects are added to the same count, so one box covers
        // both.
        qint32 faults = 0;
        const QList<CatEntry> entries = f_ReadCatFile(&faults);
        faults += categoryTree().build(entries);
        // The view is refreshed before the message box, so the rebuilt tree is already shown while
        // the box is open.
        if (treeView())
            treeView()(selectID);
        if (faults > 0) {
            const QString crlf = QStringLiteral("\r\n");
            MsgBox(QStringLiteral("Die Kategorienstruktur ist inkonsistent, d.h. mindestens eine Kategorie ist doppelt "
                                  "vorhanden!") +
                       crlf + crlf + QStringLiteral("Bitte aktualisiere die eBay Kategorien!"),
                   vbCritical, QStringLiteral("Inkonsistente Kategorienstruktur"));
        }
    } catch (const std::exception& ex) {
        // A failure goes to the runtime error handler instead of the caller, and the tree stays as
        // build left it.
        reportFailure("s_ReadCategoryTree", &ex);
    } catch (...) {
        reportFailure("s_ReadCategoryTree", nullptr);
    }
}

void s_EnsureCategoryTree()
{
    if (f_CategoryTreeHasNodes())
        return;
    // The previous status text is saved so that it can be restored once the one-time note has
    // served its purpose.
    const QString before = f_StatusText();
    s_ShowStatusText(QStringLiteral("Lese Kategorienstruktur ... (erfolgt nur einmal pro Programmstart)"));
    s_ReadCategoryTree(0);
    s_ShowStatusText(before);
}

void s_ClearCategoryTree()
{
    categoryTree().clear();
}

bool f_CategoryTreeHasNodes()
{
    return !categoryTree().isEmpty();
}

QString f_GetCategoryNameByID(qint32 categoryID)
{
    if (categoryID < 1)
        return QString();
    return categoryTree().name(categoryID).value_or(unknownText(categoryID));
}

QString f_GetFullCatPathByID(qint32 categoryID)
{
    if (categoryID <= 0)
        return QString();
    return categoryTree().fullPath(categoryID).value_or(unknownText(categoryID));
}

QString f_GetCategoryPathByID(qint32 categoryID)
{
    if (categoryID <= 0)
        return QString();
    // While the tree is unbuilt, the file is scanned instead, and "../" (two dots) rather than
    // ".../" marks that source. For example, with a built tree that lacks id 5, the result is
    // "Nicht vorhanden (#5)".
    if (!f_CategoryTreeHasNodes()) {
        QString name = f_SearchCatNameByID(categoryID);
        if (name.isEmpty())
            name = QStringLiteral("Unbekannt");
        return QStringLiteral("../") + name;
    }
    if (const std::optional<QString> name = categoryTree().name(categoryID))
        return QStringLiteral(".../") + *name;
    return QStringLiteral("Nicht vorhanden (#") + QString::number(categoryID) + QLatin1Char(')');
}

void s_InstallCategoryLookups(bool install)
{
    if (!install) {
        s_SetCategoryLookup(CategoryLookup{});
        setCategoryNodeLookup({});
        return;
    }
    CategoryLookup lookup;
    // For ids below 1 this returns an engaged empty string, but for an unknown positive id it
    // returns nullopt, so a caller can tell "no category" from "unknown category".
    lookup.name = [](qint32 id) -> std::optional<QString> {
        if (id < 1)
            return QString();
        return categoryTree().name(id);
    };
    lookup.path = [](qint32 id) { return f_GetFullCatPathByID(id); };
    s_SetCategoryLookup(std::move(lookup));
    // The lambda captures nothing and reads categoryTree() at each call.
    setCategoryNodeLookup([](qint32 id) { return categoryTree().contains(id); });
}
