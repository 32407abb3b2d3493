#pragma once
// What the result grid's menus, keys and the list toolbar offer, decided without widgets so
// the window only applies it.
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

// Entries of the article pop-up menu.
struct ArticleMenuState {
    bool selectAll = true;
    bool watch = false;
    bool refresh = false;
    bool open = false;
    bool note = false;
    bool copyNumber = true;
    bool remove = false;
    bool bidPlus = false;
    bool bidPro = false;
};
ArticleMenuState f_ArticleMenuState(int selectedRows, bool plusInstalled, bool proInstalled);

// "Spalte ausblenden" in the header menu.
bool f_HideColumnEnabled(int column);

enum class HideColumnDecision { NoColumn, LastColumn, Hide };
// From the tag the right click left and the number of visible columns.
HideColumnDecision f_HideColumnDecision(const QString& tag, int visibleColumns);
inline const QString kMsgNoColumnSelected = QStringLiteral("Es wurde keine Spalte ausgewählt.");
inline const QString kMsgLastColumn = QStringLiteral("Es muß mindestens eine Spalte sichtbar sein.");

// The list-related toolbar buttons by key and the two status panel texts.
struct ListToolbarState {
    QMap<QString, bool> enabled;
    QString listedText;   // panel "listed"
    QString watchedText;  // panel "watched"
};
// busyLevel: g_WaitLevel. Inside the busy state every button of the map stays off, whatever
// asks for the refresh (a selection change, the stop button): only the stop button may be
// used then, and the refresh at the end of the busy state sets them.
ListToolbarState f_ListToolbarState(int selectedRows, int rows, int watchedRecords, int busyLevel = 0);

// ArticleMenu: Shift+F10, the keyboard's way to the article menu beside the Menu key.
enum class GridKeyAction { None, SelectAll, Find, Open, Copy, Delete, ArticleMenu };
GridKeyAction f_GridKeyAction(int key, Qt::KeyboardModifiers modifiers);

// Where the large-picture view goes for a cell (screen coordinates): 5 pixels left of and
// above the cell's corner, pulled back inside the work area on the right and bottom, then on
// the left; there is no correction at the top.
QPoint f_SubFormPosition(const QRect& cellOnScreen, const QSize& viewSize, const QRect& workArea);
