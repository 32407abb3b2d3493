#pragma once
// The result list's article actions: opening articles, tools, eBay links and the help page,
// copying article numbers, deleting rows, the note, find in list, the hand-over to the
// bidding programs and the online refresh. Each command is one procedure on the grid it
// works on; the main window connects its toolbar buttons and the grid's signals to them.
#include <QString>
#include <functional>

class QWidget;
class ResultGrid;

// Opens an address in the browser: only http and https addresses; the browser automation
// (setting "browser_ie") does not exist here, so the desktop's program opens it.
void s_StartBrowser(const QString& url);
// The help page (HTML key 5).
void s_OpenHelpPage();
// Installs s_StartBrowser and s_OpenHelpPage as the lower layers' way to open pages.
void installPageHooks();

void s_OpenArcticleInBrowserByNo(const QString& articleNo);
void s_OpenArcticleInBrowserByRow(ResultGrid* grid, int row);
// Double click, Enter, single click (setting), "Bei eBay öffnen", eBay link 1.
void s_OpenSelectedArcticleInBrowser(ResultGrid* grid);
// The "tools" dropdown (2, 6, 8) and the "ebay" dropdown (1 to 5).
void s_GoTool(ResultGrid* grid, int toolNo);
void s_GoEBAY(ResultGrid* grid, int linkNo);

// "Artikelnummer kopieren", Ctrl+C.
void s_CopyArticleNoToClipboard(ResultGrid* grid);
// "delete", "Löschen", the Delete key.
void s_DeleteArticles(ResultGrid* grid);
// "note", "Notiz ..."; owner is the window the note dialog disables (the main window).
void s_EditMemo(ResultGrid* grid, QWidget* owner);
// "textsearch", Ctrl+F, F3.
void s_OpenTextSearchWindow(ResultGrid* grid, QWidget* owner);
// "Mit MoltaroPro bieten ...", "Mit MoltaroPlus bieten ...".
void s_OpenWithMoltaroPro(ResultGrid* grid);
void s_OpenWithMoltaroPlus(ResultGrid* grid);
// "refresh" and the pop-up entry. showListed writes the status bar's "listed" panel; owner
// is the window the information boxes and the event log window stand over.
void s_OnlineRefreshSelected(ResultGrid* grid, QWidget* owner, const std::function<void(const QString&)>& showListed);
