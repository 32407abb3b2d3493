/*
 * Fills one MainWindowHooks record with lambdas and hands it over, after registering the
 * main-window provider and the page hooks. Most hooks look the main window up through mainWindow()
 * only when they are called, and do nothing when there is none. In that case closeMainWindow
 * reports false. The main window is made with WA_DeleteOnClose, so closing it also deletes it.
 */
#include "mainwindow/mainwindowhooks.h"

#include "common/window.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/articleactions.h"
#include "mainwindow/frmMain.h"
#include "model/BusyState.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"

#include <QLabel>
#include <QTimer>

void installMainWindowHooks()
{
    setMainWindowProvider([]() -> QWidget* { return mainWindow(); });
    installPageHooks();

    MainWindowHooks hooks;
    hooks.loadMainWindow = [] {
        // The pointer is not kept here; the other hooks reach the window again through
        // mainWindow().
        auto* main = new frmMain;
        main->setAttribute(Qt::WA_DeleteOnClose);
    };
    hooks.setStopButton = [](bool enable) { s_SetStopButton(enable); };
    hooks.showSponsorBanner = [](int sponsorId, const QString& address) {
        frmMain* main = mainWindow();
        if (!main)
            return;
        const QLabel* source = main->imgLumarek;
        // sponsorId 1 and 2 pick their own labels. Any other id, 0 included, keeps imgLumarek.
        if (sponsorId == 1)
            source = main->imgMoltaro;
        else if (sponsorId == 2)
            source = main->imgFennrik;
        main->setSponsorBanner(source, address);
    };
    hooks.startReminderTimer = [] {
        if (frmMain* main = mainWindow())
            main->startReminderTimer();
    };
    hooks.showMainWindow = [] {
        if (frmMain* main = mainWindow())
            main->show();
    };
    hooks.loadCategoryWindow = [] {
        // Loaded only: showing it, even for a moment, maps it on the screen, and the window
        // manager's focus may then stay with the hidden window, so that the main window
        // takes no keys until another window has been opened and closed.
        loadCategoryWindow(mainWindow());
    };
    hooks.stopMainTimers = [] {
        if (frmMain* main = mainWindow())
            main->stopWorkTimers();
    };
    hooks.emptyCategoryTree = [] {
        if (frmCategory* cat = categoryWindow())
            lifecycle::s_KillTree(cat->Tree);
    };
    hooks.fillSearchLists = [] {
        if (frmMain* main = mainWindow())
            main->searchPanel->s_FillCombos();
    };
    hooks.fillCategoryList = [](int categoryId) {
        if (frmMain* main = mainWindow())
            main->searchPanel->s_FillCatCombo(categoryId);
    };
    hooks.refreshListState = [] {
        if (frmMain* main = mainWindow())
            main->s_SetFlexListControlItems();
    };
    hooks.closeMainWindow = [] {
        frmMain* main = mainWindow();
        if (!main)
            return false;
        // The result means a main window was found and asked to close, whatever close() itself
        // decides.
        main->close();
        return true;
    };
    // The record is moved in and not used here afterwards.
    setMainWindowHooks(std::move(hooks));
}
