// A whole task with the keyboard alone, as a user without a mouse does it on the demo eBay:
// a search typed and started with Return, an article marked through the list toolbar, the
// search saved and Optionen opened through the main toolbar, the watch list shown. Every key
// is a real key through the window system; no control is clicked or set.
#include "common/clsWatch.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "desktop/DesktopProgram.h"
#include "model/BusyState.h"
#include "search/SearchPanel.h"
#include "support/DemoCatalogue.h"
#include "support/DemoModule.h"
#include "support/LoopbackServer.h"
#include "platform/clock.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace {

class KeysOnly : public DesktopProgram {
protected:
    void SetUp() override
    {
        DesktopProgram::SetUp();
        ASSERT_NE(server.port(), 0);
        catalogue.setBaseUrl(server.url(QString()));
        catalogue.installOn(server);
    }

    // The program on a data folder whose language module sends every eBay address to the
    // loopback server, as the demo starts it.
    frmMain* startOnDemo()
    {
        QString error;
        const QByteArray module = demoModuleBytes(server.url(QString()), &error);
        EXPECT_FALSE(module.isEmpty()) << error.toStdString();
        QDir().mkpath(dataHome() + QStringLiteral("/kobrinta4"));
        QFile out(dataFile("kobsm4.lng"));
        if (!out.open(QIODevice::WriteOnly) || out.write(module) != module.size())
            return nullptr;
        out.close();
        return start();
    }

    // Keys as the user presses them, one after the other.
    static bool press(const QStringList& keys)
    {
        for (const QString& key : keys)
            if (!XDesktop::pressKey(key))
                return false;
        return true;
    }

    // The control of the window that has the keyboard, once the keys sent so far have arrived.
    static bool focusReaches(const std::function<bool(QWidget*)>& wanted)
    {
        if (pumpUntil([&] { return QApplication::focusWidget() && wanted(QApplication::focusWidget()); }, kDesktopWaitMs))
            return true;
        const QWidget* w = QApplication::focusWidget();
        ADD_FAILURE() << "the keyboard is on " << (w ? w->metaObject()->className() : "nothing") << " "
                      << (w ? (w->objectName() + QLatin1Char(' ') + w->property("text").toString()).toStdString() : std::string());
        return false;
    }
    static bool focusOn(QAction* button, QToolBar* bar)
    {
        return focusReaches([&](QWidget* w) { return w == bar->widgetForAction(button); });
    }

    // The window of that name active with the keyboard, and acted on from inside its own loop.
    void whenActive(const char* name, const std::function<void(QWidget*)>& act)
    {
        whenShown<QWidget>(
            [name] {
                QWidget* w = openWindow(QString::fromLatin1(name));
                return w && w->isEnabled() ? w : nullptr;
            },
            [this, act](QWidget* w) {
                QPointer<QWidget> guard(w);
                const std::uint32_t win = XDesktop::windowOf(w);
                pumpUntil([&] { return !guard || (x.activeWindow() == win && guard->isActiveWindow()); }, kDesktopWaitMs);
                if (!guard)
                    return;
                act(guard);
                // A window the keys did not close must not keep the test in its loop: it ends
                // as cancelled, and the test fails.
                QTimer::singleShot(kDesktopWaitMs, guard, [guard] {
                    if (!guard->isVisible())
                        return;
                    ADD_FAILURE() << "the keys did not close " << qPrintable(guard->objectName());
                    s_CancelWaitingDialogs();
                });
            },
            kDesktopWaitMs);
    }

    DemoCatalogue catalogue{Clock::now().toUTC()};
    LoopbackServer server;
};

} // namespace

TEST_F(KeysOnly, SearchMarkSaveTheSearchOpenOptionsAndTheWatchList)
{
    frmMain* main = startOnDemo();
    ASSERT_NE(main, nullptr);
    QToolBar* list = main->TB;
    QToolBar* top = main->mainToolbar();

    // The window opens ready for a search text; Return starts the search, and the list has
    // the keyboard afterwards.
    QComboBox* searchText = main->searchPanel->ComboSearchText;
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w == searchText || searchText->isAncestorOf(w); }));
    ASSERT_TRUE(XDesktop::typeText(QStringLiteral("lego")));
    ASSERT_TRUE(press({QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return g_WaitLevel == 0 && main->iGrid->resultModel()->rowCount() > 0; }, kDesktopWaitMs));
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w == main->iGrid; }));

    // The first article chosen (Space selects the row the cursor is on), then Shift+Tab into
    // the list toolbar (at its last usable button), Home to its first, the arrow on to
    // "Merken" and Return.
    ASSERT_TRUE(press({QStringLiteral("ctrl+Home"), QStringLiteral("space")}));
    QAction* watch = main->listButton(QStringLiteral("watch"));
    ASSERT_TRUE(pumpUntil([&] { return main->iGrid->f_GetSelectedRowCount() == 1 && watch->isEnabled(); }, kDesktopWaitMs))
        << main->iGrid->f_GetSelectedRowCount() << " selected";
    const QString article = main->iGrid->resultModel()->row(main->iGrid->currentIndex().row() + 1).a.ArticleNo;
    ASSERT_TRUE(press({QStringLiteral("shift+Tab")}));
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w->parentWidget() == list; }));
    ASSERT_TRUE(press({QStringLiteral("Home"), QStringLiteral("Right"), QStringLiteral("Right")}));
    ASSERT_TRUE(focusOn(watch, list));
    ASSERT_TRUE(press({QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return g_Watch->IsArticleWatched(article); }, kDesktopWaitMs)) << "the article was not marked";

    // Marking hands the keyboard back to the list. On past the status text into the main
    // toolbar: "Suche speichern". The manager opens with the new search's name to type;
    // Return keeps it, Escape closes.
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w == main->iGrid; }));
    ASSERT_TRUE(press({QStringLiteral("Tab")}));
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w == main->statusPanel(); }));
    ASSERT_TRUE(press({QStringLiteral("Tab")}));
    ASSERT_TRUE(focusOn(main->mainButton(QStringLiteral("mask_load")), top));
    ASSERT_TRUE(press({QStringLiteral("Right")}));
    ASSERT_TRUE(focusOn(main->mainButton(QStringLiteral("mask_save")), top));
    bool saved = false;
    whenActive("frmSearchControl", [&](QWidget* manager) {
        // The name's field opens in the list once the window is there.
        const auto inName = [manager] {
            const QWidget* w = QApplication::focusWidget();
            return w && w->inherits("QLineEdit") && w->window() == manager;
        };
        saved = pumpUntil(inName, kDesktopWaitMs) && XDesktop::pressKey(QStringLiteral("ctrl+a"))
            && XDesktop::typeText(QStringLiteral("Lego per Tastatur")) && XDesktop::pressKey(QStringLiteral("Return"))
            && pumpUntil([&] { return !inName(); }, kDesktopWaitMs) && XDesktop::pressKey(QStringLiteral("Escape"));
    });
    ASSERT_TRUE(press({QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return saved && !openWindow(QStringLiteral("frmSearchControl")); }, kDesktopWaitMs));
    EXPECT_TRUE(readBytes(dataFile("search.dat")).contains("Lego per Tastatur"));

    // Along the main toolbar to "Optionen", opened with Return and closed with Escape.
    ASSERT_TRUE(focusOn(main->mainButton(QStringLiteral("mask_save")), top));
    bool optionsSeen = false;
    whenActive("frmOptions", [&](QWidget*) { optionsSeen = XDesktop::pressKey(QStringLiteral("Escape")); });
    ASSERT_TRUE(press({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right")}));
    ASSERT_TRUE(focusOn(main->mainButton(QStringLiteral("settings")), top));
    ASSERT_TRUE(press({QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return optionsSeen && !openWindow(QStringLiteral("frmOptions")); }, kDesktopWaitMs));

    // Shift+Tab back past the status text and the list into the list toolbar, at "Merkliste":
    // the list shows the watched article alone.
    ASSERT_TRUE(focusOn(main->mainButton(QStringLiteral("settings")), top));
    ASSERT_TRUE(press({QStringLiteral("shift+Tab")}));
    ASSERT_TRUE(focusReaches([&](QWidget* w) { return w == main->statusPanel(); }));
    ASSERT_TRUE(press({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")}));
    ASSERT_TRUE(focusOn(main->listButton(QStringLiteral("watchlist")), list));
    ASSERT_TRUE(press({QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([&] { return main->iGrid->resultModel()->rowCount() == 1; }, kDesktopWaitMs));
    EXPECT_EQ(main->iGrid->resultModel()->row(1).a.ArticleNo, article);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
