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
#include "transfer/clsDLbuffer.h"
#include "search/frmCategory.h"
#include "support/FreshProgram.h"
#include "support/DemoCatalogue.h"
#include "support/DemoModule.h"
#include "support/EventPump.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"
#include "core/htmlkeys.h"
#include "mainwindow/frmReminder.h"
#include "model/articlelinks.h"
#include "search/SearchPanel.h"
#include <QHeaderView>
#include <QMouseEvent>
#include <QShortcut>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolBar>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QAction>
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
        QString error;
        const QByteArray bytes = demoModuleBytes(server.url(QString()), &error);
        EXPECT_FALSE(bytes.isEmpty()) << error.toStdString();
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

    // The program started and a search for text run through the window, its rows selected.
    frmMain* startWithSelectedRows(const QString& text)
    {
        frmMain* main = start();
        if (!main)
            return nullptr;
        main->show();
        main->searchPanel->ComboSearchText->setEditText(text);
        main->searchPanel->imgSearch->click();
        main->iGrid->s_SelectAllGridRows();
        return main;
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

    // Closes the window as the user does and waits until the closing has written its files.
    void closeAndWait(frmMain* main)
    {
        QPointer<frmMain> window = main;
        main->close();
        ASSERT_TRUE(pumpUntil([&] { return !window || window->closingFinished(); }, 20000));
        delete window.data();
        fresh();
    }

    RecordingMessageService m_boxes;
};

// The raw (still encoded) value of a query parameter; "" when the request has none.
QString param(const LoopbackRequest& request, const QString& name)
{
    for (const QString& pair : QString::fromLatin1(request.query).split(QLatin1Char('&')))
        if (pair.startsWith(name + QLatin1Char('=')))
            return pair.mid(name.size() + 1);
    return QString();
}

// A click on the box itself, where its indicator is drawn.
void clickBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Texts a keyboard cannot type (a tab, characters of other scripts) arrive by pasting.
void paste(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    edit->setFocus();
    QTest::keySequence(edit, QKeySequence::Paste);
}

// Empties the search text with its button and types into the focused field.
void retype(SearchPanel* panel, const QString& text)
{
    QTest::mouseClick(panel->picClear, Qt::LeftButton);
    QApplication::setActiveWindow(panel->window());
    panel->ComboSearchText->lineEdit()->setFocus();
    QTest::keyClicks(panel->ComboSearchText->lineEdit(), text);
}

bool bulbOn(const SearchPanel* panel)
{
    return panel->imgBirne->property("on").toBool();
}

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
    frmMain* main = startWithSelectedRows(QStringLiteral("lego"));
    ASSERT_NE(main, nullptr);
    ASSERT_GT(main->iGrid->resultModel()->rowCountAll(), 1);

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

namespace {

// Every toolbar button but "stop", by key, that is enabled now.
std::string enabledButtonsBesidesStop(frmMain* main)
{
    QStringList on;
    for (QToolBar* bar : {main->TBmain, main->TB})
        for (QAction* a : bar->actions())
            if (!a->objectName().isEmpty() && a->objectName() != QLatin1String("stop") && a->isEnabled()
                && !a->isSeparator())
                on << a->objectName();
    return on.join(QLatin1Char(',')).toStdString();
}

} // namespace

TEST_F(WindowSearch, StopDuringARefreshLeavesTheToolbarsOffUntilTheBusyStateEnds)
{
    frmMain* main = startWithSelectedRows(QStringLiteral("lego"));
    ASSERT_NE(main, nullptr);
    ResultModel* model = main->iGrid->resultModel();
    const int rows = model->rowCountAll();
    ASSERT_GT(rows, 1);
    ASSERT_TRUE(main->listButton(QStringLiteral("delete"))->isEnabled());

    // The first GetItem fails (an entry in the event log, which the refresh shows at its
    // end), the next is taken and never answered: the refresh waits until the user stops it.
    const QByteArray failure =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
        "<Ack>Failure</Ack><Errors><ShortMessage>Item not found.</ShortMessage><LongMessage>Item not found.</LongMessage>"
        "<ErrorCode>17</ErrorCode><SeverityCode>Error</SeverityCode></Errors></GetItemResponse>";
    server.script(kTradingPath, {LoopbackResponse::ok(failure, "text/xml"), LoopbackResponse::hang()});
    std::string onWhileWaiting, onAfterStop, onWhileLogShown;
    bool stopUsable = false, logSeen = false;
    int rowsAfterDelete = -1;
    const auto tryToDelete = [&] {
        QTest::mouseClick(main->TB->widgetForAction(main->listButton(QStringLiteral("delete"))), Qt::LeftButton);
        QTest::keyClick(main->iGrid, Qt::Key_Delete);
        QTest::mouseClick(main->TBmain->widgetForAction(main->mainButton(QStringLiteral("mask_reset"))), Qt::LeftButton);
        rowsAfterDelete = model->rowCountAll();
    };
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (stopUsable || server.requestsFor(kTradingPath).size() < 2 || g_WaitLevel == 0)
            return;
        stopUsable = main->stopButton()->isEnabled();
        onWhileWaiting = enabledButtonsBesidesStop(main);
        // The user presses "Stop" and then tries the list's buttons and keys at once.
        QTest::mouseClick(main->TBmain->widgetForAction(main->stopButton()), Qt::LeftButton);
        onAfterStop = enabledButtonsBesidesStop(main);
        if (g_WaitLevel > 0)
            tryToDelete();
    });
    // Should the refresh end with its event log, the window is looked at while it is shown.
    QTimer logWatcher;
    logWatcher.setInterval(5);
    QObject::connect(&logWatcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmErrorLog") && w->isVisible() && !logSeen) {
                logSeen = true;
                EXPECT_GT(g_WaitLevel, 0);
                onWhileLogShown = enabledButtonsBesidesStop(main);
                tryToDelete();
                w->close();
            }
    });
    watcher.start();
    logWatcher.start();
    QTest::mouseClick(main->TB->widgetForAction(main->listButton(QStringLiteral("refresh"))), Qt::LeftButton);
    watcher.stop();
    logWatcher.stop();

    EXPECT_TRUE(stopUsable);
    EXPECT_EQ(onWhileWaiting, "");
    EXPECT_EQ(onAfterStop, "");
    EXPECT_EQ(onWhileLogShown, "");
    EXPECT_TRUE(logSeen);
    EXPECT_EQ(rowsAfterDelete, rows);
    EXPECT_EQ(model->rowCountAll(), rows);
    // The end of the busy state sets the buttons by the list again.
    EXPECT_EQ(g_WaitLevel, 0);
    EXPECT_TRUE(main->mainButton(QStringLiteral("mask_load"))->isEnabled());
    EXPECT_TRUE(main->mainButton(QStringLiteral("settings"))->isEnabled());
    EXPECT_TRUE(main->listButton(QStringLiteral("delete"))->isEnabled());
    EXPECT_FALSE(main->stopButton()->isEnabled());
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

TEST_F(WindowSearch, AFruitlessTypingErrorSearchRepeatedPlainUnticksTheBox)
{
    for (const int answer : {vbOK, vbCancel}) {
        SCOPED_TRACE(answer == vbOK ? "OK" : "Cancel");
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        main->show();
        SearchPanel* panel = main->searchPanel;
        m_boxes.boxes.clear();
        // The second start brings back the form the first one kept.
        retype(panel, QStringLiteral("zzqxw"));
        clickBox(panel->chkTippFehler);
        ASSERT_EQ(panel->chkTippFehler->checkState(), Qt::Checked);
        EXPECT_TRUE(bulbOn(panel));

        qsizetype requestsWhenAsked = -1;
        m_boxes.onShow = [&](const RecordingMessageService::Box&) {
            requestsWhenAsked = server.requestsFor(kFindingPath).size();
        };
        m_boxes.answers = {answer};
        QTest::mouseClick(panel->imgSearch, Qt::LeftButton);
        ASSERT_EQ(m_boxes.boxes.size(), 1);
        EXPECT_EQ(m_boxes.boxes[0].title, QStringLiteral("Keine Treffer mit Tippfehlersuche"));
        ASSERT_GE(requestsWhenAsked, 1);
        const QList<LoopbackRequest> asked = server.requestsFor(kFindingPath);
        if (answer == vbCancel) {
            // Nothing more is searched, and the mode stays as the user set it.
            EXPECT_EQ(asked.size(), requestsWhenAsked);
            EXPECT_EQ(panel->chkTippFehler->checkState(), Qt::Checked);
            EXPECT_TRUE(bulbOn(panel));
            closeAndWait(main);
            continue;
        }
        // The plain search was sent with the text as typed; the box and the bulb went off.
        ASSERT_EQ(asked.size(), requestsWhenAsked + 1);
        EXPECT_EQ(param(asked.last(), QStringLiteral("keywords")), QStringLiteral("zzqxw"));
        EXPECT_EQ(panel->chkTippFehler->checkState(), Qt::Unchecked);
        EXPECT_FALSE(bulbOn(panel));
        EXPECT_TRUE(panel->chkTippFehler->isEnabled());

        // The next search is a plain one: one request, no question.
        QTest::mouseClick(panel->imgSearch, Qt::LeftButton);
        EXPECT_EQ(m_boxes.boxes.size(), 1);
        ASSERT_EQ(server.requestsFor(kFindingPath).size(), asked.size() + 1);
        EXPECT_EQ(param(server.requestsFor(kFindingPath).last(), QStringLiteral("keywords")), QStringLiteral("zzqxw"));

        // The form kept at the close says so too.
        closeAndWait(main);
        const QStringList masks = f_ReadFile(dataFolder() + QStringLiteral("search.dat")).split(QStringLiteral("\r\n"));
        const auto kept = std::find_if(masks.begin(), masks.end(), [](const QString& line) {
            return line.contains(QStringLiteral("|key=search_form_save|"));
        });
        ASSERT_NE(kept, masks.end());
        EXPECT_TRUE(kept->contains(QStringLiteral("|typingerror=0|"))) << kept->toStdString();
    }
}

TEST_F(WindowSearch, EnterSearchesWhatWasTypedNotAHistoryEntryItBegins)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    SearchPanel* panel = main->searchPanel;
    retype(panel, QStringLiteral("lampenschirm"));
    QTest::keyClick(panel->ComboSearchText->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(panel->searchHistory(), QStringList{QStringLiteral("lampenschirm")});

    retype(panel, QStringLiteral("lampe"));
    EXPECT_EQ(panel->ComboSearchText->currentText(), QStringLiteral("lampe"));
    QTest::keyClick(panel->ComboSearchText->lineEdit(), Qt::Key_Return);
    const QList<LoopbackRequest> requests = server.requestsFor(kFindingPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(param(requests[1], QStringLiteral("keywords")), QStringLiteral("lampe"));
    EXPECT_EQ(panel->searchHistory(), (QStringList{QStringLiteral("lampe"), QStringLiteral("lampenschirm")}));
}

TEST_F(WindowSearch, PostalCodesAreCheckedAsDigitsAndSentEncoded)
{
    const QString warning = QStringLiteral("Bitte eine gültige Postleitzahl aus Deutschland eingeben!");
    const struct {
        const char* typed;
        bool pasted;      // a tab cannot be typed into the field
        const char* sent; // nullptr: refused, no request
    } cases[] = {
        {"10115", false, "10115"},   {"01067", false, "01067"},  {"1001", false, "1001"},
        {" 80331 ", false, "80331"}, {"\t10115", true, "10115"}, {"&H2710", false, nullptr},
        {"10.115", false, nullptr},  {"10115,4", false, nullptr}, {"+10115", false, nullptr},
        {"1e4", false, nullptr},     {"1000", false, nullptr},   {"99999", false, nullptr},
        {"123", false, nullptr},     {"101150", false, nullptr}, {"1O115", false, nullptr},
    };
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    SearchPanel* panel = main->searchPanel;
    QTest::keyClicks(panel->ComboSearchText->lineEdit(), QStringLiteral("lego"));
    panel->ComboDistance->setFocus();
    QTest::keyClick(panel->ComboDistance, Qt::Key_Down);
    ASSERT_EQ(panel->ComboDistance->currentText(), QStringLiteral("10 km"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->txtPLZ->setFocus();
        panel->txtPLZ->selectAll();
        QTest::keyClick(panel->txtPLZ, Qt::Key_Delete);
        if (c.pasted)
            paste(panel->txtPLZ, QString::fromUtf8(c.typed));
        else
            QTest::keyClicks(panel->txtPLZ, QString::fromUtf8(c.typed));
        const qsizetype before = server.requestsFor(kFindingPath).size();
        const qsizetype boxesBefore = m_boxes.boxes.size();
        QTest::mouseClick(panel->imgSearch, Qt::LeftButton);
        const QList<LoopbackRequest> requests = server.requestsFor(kFindingPath);
        if (!c.sent) {
            EXPECT_EQ(requests.size(), before);
            ASSERT_EQ(m_boxes.boxes.size(), boxesBefore + 1);
            EXPECT_EQ(m_boxes.boxes.last().prompt, warning);
            continue;
        }
        EXPECT_EQ(m_boxes.boxes.size(), boxesBefore);
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(param(requests.last(), QStringLiteral("buyerPostalCode")), QString::fromUtf8(c.sent));
        EXPECT_TRUE(requests.last().query.contains("MaxDistance&itemFilter(")) << requests.last().query.toStdString();
    }
}

TEST_F(WindowSearch, SearchTextsARequestCannotCarryAreRefusedBeforeAnyRequest)
{
    const struct {
        const char* text;
        const char* named; // nullptr: the text counts as empty
    } cases[] = {
        {"Łódź", "Ł ź"},
        {"lego 😀", "😀"},
        {"lampe\xc2\x81 \xc2\x9d", "\xc2\x81 \xc2\x9d"},
        {"\t", nullptr},
        {" \t ", nullptr},
    };
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    SearchPanel* panel = main->searchPanel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTest::mouseClick(panel->picClear, Qt::LeftButton);
        paste(panel->ComboSearchText->lineEdit(), QString::fromUtf8(c.text));
        ASSERT_EQ(panel->ComboSearchText->currentText(), QString::fromUtf8(c.text));
        const qsizetype boxesBefore = m_boxes.boxes.size();
        QTest::keyClick(panel->ComboSearchText->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(m_boxes.boxes.size(), boxesBefore + 1);
        const QString prompt = m_boxes.boxes.last().prompt;
        if (c.named)
            EXPECT_TRUE(prompt.startsWith(QStringLiteral("Der Suchtext enthält Zeichen, die nicht an eBay übertragen "
                                                         "werden können: ")
                                          + QString::fromUtf8(c.named) + QStringLiteral("\r\n")))
                << prompt.toStdString();
        else
            EXPECT_EQ(prompt, QStringLiteral("Es muß mindestens ein Suchtext oder eine Unterkategorie angegeben werden."));
        EXPECT_TRUE(server.requestsFor(kFindingPath).isEmpty());
        EXPECT_TRUE(panel->searchHistory().isEmpty());
    }
}

TEST_F(WindowSearch, StopRightAfterTheFirstAnswerKeepsWhatItBrought)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    SearchPanel* panel = main->searchPanel;
    QWidget* stop = main->mainToolbar()->widgetForAction(main->stopButton());
    ASSERT_NE(stop, nullptr);
    // "(a,e)" meets nearly every title of the catalogue: several pages.
    QTest::keyClicks(panel->ComboSearchText->lineEdit(), QStringLiteral("(a,e)"));
    // The user presses Stop as soon as the first answer is in, while the later pages are
    // being queued: the click arrives with the events handled after the second page joined
    // the queue.
    bool pressed = false;
    QObject context;
    QObject::connect(&g_DLbuffer.get(), &clsDLbuffer::changed, &context, [&] {
        if (pressed || !main->panel(QStringLiteral("listed"))->text().startsWith(QStringLiteral("0/")))
            return;
        pressed = true;
        QMetaObject::invokeMethod(
            &context, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
    });
    QTest::mouseClick(panel->imgSearch, Qt::LeftButton);
    ASSERT_TRUE(pressed) << main->panel(QStringLiteral("listed"))->text().toStdString();
    const QList<LoopbackRequest> requests = server.requestsFor(kFindingPath);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(param(requests[0], QStringLiteral("paginationInput.pageNumber")), QStringLiteral("1"));
    EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Suche wurde abgebrochen."));
    // The first page had arrived whole before the stop: all its rows are kept (a full page, as
    // more pages followed), and nothing of the pages the stop held back.
    ResultModel* model = main->iGrid->resultModel();
    ASSERT_EQ(model->rowCountAll(), 100);
    for (qint32 row = 1; row <= model->rowCountAll(); ++row)
        EXPECT_TRUE(model->row(row).a.ArticleName.contains(QLatin1Char('a'), Qt::CaseInsensitive)
                    || model->row(row).a.ArticleName.contains(QLatin1Char('e'), Qt::CaseInsensitive));
    EXPECT_EQ(g_WaitLevel, 0);
}

TEST_F(WindowSearch, RowsShowPageByPageAndNeverWithoutAnArticle)
{
    // 250 articles: three pages, each answered 0.6 s after the one before it.
    DemoCatalogue three{Clock::now().toUTC(), 250};
    three.setBaseUrl(server.url(QString()));
    server.respond(kFindingPath, [&three](const LoopbackRequest& request) {
        QList<QByteArray> kept;
        int page = 1;
        for (const QByteArray& pair : request.query.split('&')) {
            if (pair.startsWith("keywords="))
                continue;  // every article of the catalogue is found
            if (pair.startsWith("paginationInput.pageNumber="))
                page = pair.mid(int(qstrlen("paginationInput.pageNumber="))).toInt();
            kept << pair;
        }
        return LoopbackResponse::ok(three.findingAnswer(kept.join('&')), "text/xml").delay((page - 1) * 600);
    });
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    ResultModel* model = main->iGrid->resultModel();

    // What the view holds, looked at every 10 ms while the search runs.
    QList<int> shownCounts;
    QStringList emptyRowsSeen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (g_WaitLevel == 0)
            return;
        const int shown = main->iGrid->model()->rowCount();
        if (main->iGrid->verticalHeader()->count() != shown)
            emptyRowsSeen << QStringLiteral("view has %1 rows, model %2").arg(main->iGrid->verticalHeader()->count()).arg(shown);
        for (int r = 1; r <= shown; ++r)
            if (model->row(r).a.ArticleNo.isEmpty())
                emptyRowsSeen << QStringLiteral("row %1 of %2").arg(r).arg(shown);
        if (shownCounts.isEmpty() || shownCounts.last() != shown)
            shownCounts << shown;
    });
    watch.start();
    main->searchPanel->ComboSearchText->setEditText(QStringLiteral("alles"));
    main->searchPanel->imgSearch->click();
    watch.stop();

    EXPECT_EQ(server.requestsFor(kFindingPath).size(), 3);
    EXPECT_TRUE(emptyRowsSeen.isEmpty()) << emptyRowsSeen.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    // The first page, then the second, each shown while the next was still on its way.
    QStringList counts;
    for (const int n : shownCounts)
        counts << QString::number(n);
    EXPECT_TRUE(shownCounts.contains(100)) << counts.join(u' ').toStdString();
    EXPECT_TRUE(shownCounts.contains(200));
    for (int i = 1; i < shownCounts.size(); ++i)
        EXPECT_GT(shownCounts[i], shownCounts[i - 1]);
    EXPECT_EQ(model->rowCount(), 250);
    EXPECT_EQ(model->rowCountAll(), 250);
    EXPECT_EQ(main->iGrid->verticalHeader()->count(), 250);
}

TEST_F(WindowSearch, ADoubleClickOnAnArticleTheDesktopCannotOpenShowsTheBoxNamingIt)
{
    // The desktop's opener is there, but no browser: it says so and exits with 3.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile fake(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n"
               "echo 'xdg-open: no method available for opening' \"$1\" >&2\nexit 3\n");
    fake.close();
    fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    main->show();
    main->searchPanel->ComboSearchText->setEditText(QStringLiteral("lego"));
    main->searchPanel->imgSearch->click();
    ResultModel* model = main->iGrid->resultModel();
    ASSERT_GT(model->rowCount(), 0);
    const QString articleNo = model->row(1).a.ArticleNo;
    const QRect cell = main->iGrid->visualRect(model->index(0, g_ColArticleName - 1));
    // The user clicks the row, then double-clicks it.
    QTest::mouseClick(main->iGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(main->iGrid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const bool told = pumpUntil([&] { return !m_boxes.boxes.isEmpty(); }, 20000);
    qputenv("PATH", path);
    ASSERT_TRUE(told);

    QFile opened(bin.filePath(QStringLiteral("opened")));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const QString address = QString::fromUtf8(opened.readAll());
    EXPECT_TRUE(address.contains(articleNo)) << address.toStdString();
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.startsWith(QStringLiteral("Die Verknüpfung zur Datei '") + address
                                                   + QStringLiteral("' konnte nicht geöffnet werden")))
        << m_boxes.boxes[0].prompt.toStdString();
    EXPECT_EQ(m_boxes.boxes[0].title, QStringLiteral("Verknüpfung kann nicht geöffnet werden"));
}
