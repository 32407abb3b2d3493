// Searches through the real main window against the loopback eBay: the form filled, the search
// button pressed, rows in the grid, the "listed" panel and the history; and closing the window
// while a search waits for a server that does not answer.
#include "common/cp1252.h"
#include "common/files.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/languagemodulewriter.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/mainwindowhooks.h"
#include "model/ResultModel.h"
#include "model/ResultRow.h"
#include "model/searchrunhooks.h"
#include "platform/clock.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "support/FreshProgram.h"
#include "support/DemoCatalogue.h"
#include "support/EventPump.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"
#include "core/htmlkeys.h"
#include "mainwindow/frmReminder.h"
#include "model/articlelinks.h"
#include "search/SearchPanel.h"
#include <QMouseEvent>
#include <QShortcut>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QByteArray kFindingPath = "/svcs.ebay.com/services/search/FindingService/v1";
const QByteArray kTradingPath = "/api.ebay.com/ws/api.dll";

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kobrinta4/");
}

class WindowSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMainWindowHooks();
        fresh();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([](int) {});
        ASSERT_NE(server.port(), 0);
        catalogue.setBaseUrl(server.url(QString()));
        catalogue.installOn(server);
    }
    void TearDown() override
    {
        fresh();
        setProcessEndHook(nullptr);
    }
    void fresh()
    {
        s_FreshProgramForTests();
    }
    // The program started on a data folder whose language module sends every eBay address to
    // the loopback server, as the demo server does.
    frmMain* start()
    {
        QFile source(QStringLiteral(KOB_SOURCE_DIR "/data/language-module.txt"));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        SMWriterOptions options;
        options.rebaseUrl = server.url(QString());
        QString error;
        const QString module = f_BuildSMFromSource(QString::fromUtf8(source.readAll()), options, &error);
        EXPECT_FALSE(module.isEmpty()) << error.toStdString();
        const QByteArray bytes = cp1252::encode(module);
        server.script("/www.kobrinta.invalid/lang/kobsm4.lng", {LoopbackResponse::ok(bytes, "application/octet-stream")});
        QDir().mkpath(dataFolder());
        QFile out(dataFolder() + QStringLiteral("kobsm4.lng"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        if (Main(QString()) != MainStatus::Running)
            return nullptr;
        return mainWindow();
    }

    // The server's thread answers from the catalogue until the server is gone: the catalogue
    // is made first and goes last.
    DemoCatalogue catalogue{Clock::now().toUTC()};
    LoopbackServer server;
    // Closes the window as soon as the server has taken a request for path, while the
    // command that sent it still waits for the answer.
    void closeOnFirstRequestFor(const QByteArray& path, const QPointer<frmMain>& window)
    {
        auto* closer = new QTimer;
        closer->setInterval(5);
        QObject::connect(closer, &QTimer::timeout, [this, path, window, closer] {
            if (server.requestsFor(path).isEmpty())
                return;
            closer->stop();
            closer->deleteLater();
            if (window)
                window->close();
        });
        closer->start();
    }

    RecordingMessageService m_boxes;
};

} // namespace

TEST_F(WindowSearch, SearchButtonListsTheFoundArticles)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    // The hooks of the search run reach this window's grid.
    EXPECT_EQ(searchRunHooks().grid, main->iGrid->resultModel());

    main->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
    main->searchPanel->imgSearch->click();

    ASSERT_FALSE(server.requestsFor(kFindingPath).isEmpty());
    const int rows = main->iGrid->resultModel()->rowCountAll();
    EXPECT_GT(rows, 0);
    for (int r = 1; r <= rows; ++r)
        EXPECT_TRUE(main->iGrid->resultModel()->row(r).a.ArticleName.contains(QStringLiteral("lego"), Qt::CaseInsensitive))
            << r;
    EXPECT_EQ(main->panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/%1").arg(rows));
    ASSERT_GE(main->searchPanel->ComboSearchText->count(), 1);
    EXPECT_EQ(main->searchPanel->ComboSearchText->itemText(0), QStringLiteral("lego"));
    // The run has left the busy state.
    EXPECT_FALSE(main->stopButton()->isEnabled());
    EXPECT_TRUE(main->picGrid->isEnabled());
    EXPECT_EQ(g_WaitLevel, 0);
    // After the search the rows in view get their thumbnails from the server, through the
    // window's thumbnail loader and picture side.
    ResultModel* model = main->iGrid->resultModel();
    ASSERT_TRUE(pumpUntil([&] { return model->row(1).thumbState == kThumbLoaded; }, 20000));
    // Loaded with a picture, not marked loaded after a failure.
    EXPECT_TRUE(model->row(1).a.HasThumbData);
    EXPECT_FALSE(model->row(1).a.ThumbData.isEmpty());
    int pictureRequests = 0;
    for (const LoopbackRequest& r : server.requests())
        if (r.path.startsWith("/i.ebayimg.com/thumbs/"))
            ++pictureRequests;
    EXPECT_GT(pictureRequests, 0);
}

TEST_F(WindowSearch, ClosingDuringAStalledSearchLeavesTheFilesAndTheWindowSound)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    // The server takes the search and never answers.
    server.script(kFindingPath, {LoopbackResponse::hang()});
    QPointer<frmMain> window = main;
    closeOnFirstRequestFor(kFindingPath, window);

    main->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
    main->searchPanel->imgSearch->click();

    // The run returned because the window closed; what the closing left for later follows.
    ASSERT_FALSE(server.requestsFor(kFindingPath).isEmpty());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->closingStarted());
    ASSERT_TRUE(pumpUntil([&] { return !window || window->closingFinished(); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("kobrinta.ini")));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("watch.dat")));
    EXPECT_TRUE(f_ReadFile(dataFolder() + QStringLiteral("kobrinta.ini")).contains(QStringLiteral("lego")));
    // Once the window is gone, a search run reaches none of its parts.
    delete window.data();
    EXPECT_EQ(searchRunHooks().grid, nullptr);
    EXPECT_FALSE(bool(searchRunHooks().showListed));
    server.stop();
}

TEST_F(WindowSearch, ClosingDuringAStalledRefreshFinishesTheClosing)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    main->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
    main->searchPanel->imgSearch->click();
    ASSERT_GT(main->iGrid->resultModel()->rowCountAll(), 1);
    main->iGrid->s_SelectAllGridRows();

    // GetItem is taken and never answered; the window closes while the refresh waits.
    server.script(kTradingPath, {LoopbackResponse::hang()});
    QPointer<frmMain> window = main;
    closeOnFirstRequestFor(kTradingPath, window);
    emit main->iGrid->refreshSelectedRequested();

    // The refresh returns without leaving the busy state, as the closing asks; the closing
    // still runs to its end instead of waiting for a level nobody gives back.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->closingStarted());
    ASSERT_TRUE(pumpUntil([&] { return !window || window->closingFinished(); }, 20000));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("watch.dat")));
    delete window.data();
    server.stop();
}

TEST_F(WindowSearch, LinksHelpAndReminderOpenTheirPages)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    RecordingOpener opener;
    // "Jetzt bei eBay": the eBay start page of the module in its affiliate form.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(main->lblebayrightnowFrame, &release);
    // F1 and the toolbar's help button: the help page.
    main->findChild<QShortcut*>(QStringLiteral("keyF1"))->activated();
    main->TBmain_ButtonClick(QStringLiteral("help"));
    // A reminder's "open" button: the article's page.
    frmReminder reminder;
    reminder.setTag(QStringLiteral("123456789"));
    reminder.cmdOpen_Click();
    const QString help = f_GetHTMLkeyResult(5, QString());
    ASSERT_FALSE(help.isEmpty());
    EXPECT_EQ(opener.urls, (QStringList{f_MakeAffiliateLink(f_GetHTMLkeyResult(9, QString())), help, help,
                                        f_ArticlePageLink(QStringLiteral("123456789"))}));
    EXPECT_TRUE(opener.urls[0].startsWith(server.url(QString())));
}

TEST_F(WindowSearch, CategoryButtonOpensThePickerForTheForm)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    // Start-up may have loaded the picker, but it shows only when asked for.
    EXPECT_TRUE(!categoryWindow() || !categoryWindow()->isVisible());
    main->searchPanel->picCat->click();
    ASSERT_NE(categoryWindow(), nullptr);
    EXPECT_TRUE(categoryWindow()->isVisible());
    categoryWindow()->close();
}
