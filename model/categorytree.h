#pragma once
// The program's category tree: built from "cat.dat" on first need (a search's end, the watch
// list, the picker) and kept for the run; rebuilt after a category update. Its nodes are
// keyed "f" + category id, the root "Alle" "f0". The picker window shows it and is told
// after every build; the result grid reads names and paths from it.
#include "model/CategoryIndex.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// The tree of this run; empty until built.
CategoryIndex& categoryTree();

// "f" + id, and the id of such a key (the number after the first character; 0 for "f0" and
// for anything that is no number).
QString f_CategoryNodeKey(qint32 categoryID);
qint32 f_GetNodeIDbyKey(const QString& key);

// The window showing the tree installs this; it is called after every build with the id to
// select (the root when the tree has no such node). An empty function takes it away.
void setCategoryTreeView(std::function<void(qint32 selectID)> view);

// Builds the tree anew from "cat.dat" (nothing happens without the file) and tells the view.
// Lines that cannot take their place (unreadable, a repeated id, a parent not listed before
// them) are left out; then one box "Inkonsistente Kategorienstruktur" asks the user to update
// the categories.
void s_ReadCategoryTree(qint32 selectID);
// Builds the tree once per run, with a note in the status panel meanwhile.
void s_EnsureCategoryTree();
// Empties the tree (at shut-down, when the window's tree is emptied).
void s_ClearCategoryTree();
bool f_CategoryTreeHasNodes();

// The node's name; "" for ids below 1; "Unbekannt (#id)" when the tree has no such node.
QString f_GetCategoryNameByID(qint32 categoryID);
// The names from the main category down, joined by " / "; "" for ids of 0 or below;
// "Unbekannt (#id)" when the tree has no such node.
QString f_GetFullCatPathByID(qint32 categoryID);
// The short text the category combo shows for a category that is no main category:
// ".../name" from the tree, "Nicht vorhanden (#id)" when the built tree lacks it, and
// "../name" from the file while the tree is not built ("../Unbekannt" when the file lacks it
// too); "" for ids of 0 or below.
QString f_GetCategoryPathByID(qint32 categoryID);

// Makes this tree the one the result grid and f_CategoryNodeExists ask (install false takes
// it away again: every category is unknown then).
void s_InstallCategoryLookups(bool install);
