// The article actions on a real result grid: pages opened, the note dialog, find in list, the
// clipboard, and the online refresh against the loopback server.
#include "common/files.h"
#include "common/shell.h"
#include "core/clsErrorPool.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "frame/frmErrorLog.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/articleactions.h"
#include "mainwindow/frmInputNote.h"
#include "mainwindow/frmTextSearch.h"
#include "model/ResultModel.h"
#include "model/listactions.h"
#include "model/itemrefresh.h"
#include "platform/messagebox.h"

#include "support/ChannelPoolFixture.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void setKey(qint32 keyNo, const QString& text)
{
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    pool.Add(keyNo, 0, 26, text);
    pool.Add(keyNo, 1, clsHTMLKeyPool::kEndMark, QString());
}

void fillGrid(ResultGrid& grid, int rows, const std::function<void(tArticle&, int)>& adjust = nullptr)
{
    ResultModel* model = grid.resultModel();
    model->setRowCount(rows);
    for (int r = 1; r <= rows; ++r) {
        tArticle a;
        a.ArticleNo = QString::number(1000 + r);
        a.ArticleName = QStringLiteral("Artikel ") + a.ArticleNo;
        a.AuctionType = 1;
        a.CurrencyID = 3;
        if (adjust)
            adjust(a, r);
        model->s_DisplayArticleDataInGrid(r, a);
    }
}

void selectRows(ResultGrid& grid, int first, int last)
{
    ResultModel* model = grid.resultModel();
    grid.selectionModel()->select(
        QItemSelection(model->index(first - 1, 0), model->index(last - 1, model->columnCount() - 1)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void setCurrent(ResultGrid& grid, int row)
{
    grid.selectionModel()->setCurrentIndex(grid.resultModel()->index(row - 1, 0), QItemSelectionModel::NoUpdate);
}

// Runs action once the note dialog is up (the entry function waits meanwhile).
void whenNoteDialog(const std::function<void(frmInputNote*)>& action)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (frmInputNote* dlg = frmInputNote::current(); dlg && dlg->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(dlg);
        }
    });
    poll->start();
}

class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobalObjectsForTests();
        g_Watch.resetForTests();
        g_BrowserIE = false;
        installPageHooks();
        owner.show();
        grid.show();
    }
    void TearDown() override
    {
        setStartBrowserHook(nullptr);
        setHelpPageHook(nullptr);
        if (frmTextSearch* f = frmTextSearch::instance())
            f->close();
        flushDeferredDeletes();
        g_BrowserIE = false;
        g_Watch.resetForTests();
        resetGlobalObjectsForTests();
    }
    QWidget owner;
    ResultGrid grid;
    RecordingOpener opener;
    RecordingMessageService boxes;
};

} // namespace

TEST_F(Actions, OnlyHttpAndHttpsAddressesAreOpenedAlsoForTheLowerLayers)
{
    s_StartBrowser("https://www.ebay.de/itm/1");
    s_RequestBrowser("http://www.ebay.de/itm/2");
    for (const char* bad : {"mailto:a@b.de", "file:///etc/passwd", "/usr/bin/xterm", "javascript:x"})
        s_RequestBrowser(QString::fromLatin1(bad));
    EXPECT_EQ(opener.urls, (QStringList{"https://www.ebay.de/itm/1", "http://www.ebay.de/itm/2"}));
    EXPECT_TRUE(opener.paths.isEmpty());
    EXPECT_TRUE(opener.starts.isEmpty());
    EXPECT_EQ(boxes.boxes.size(), 4);

    setKey(5, "https://www.kobrinta.invalid/hilfe");
    s_RequestHelpPage();
    EXPECT_EQ(opener.urls.last(), "https://www.kobrinta.invalid/hilfe");
}

TEST_F(Actions, AddressesWithBlanksOpenEncodedAndLeftoverPlaceholdersAreNamed)
{
    const struct {
        qint32 key;
        const char* recipe;
        const char* opened;      // nullptr: refused
        const char* placeholder; // named in the refusal
    } cases[] = {
        {5, "https://www.kobrinta.invalid/hilfe seite", "https://www.kobrinta.invalid/hilfe%20seite", nullptr},
        {5, " https://www.kobrinta.invalid/a b c ", "https://www.kobrinta.invalid/a%20b%20c", nullptr},
        {5, "https://www.kobrinta.invalid/%%version%%/hilfe", nullptr, "%%version%%"},
        {23, "https://www.kobrinta.invalid/check?user=%%seller%%&art=%%article_no%%", nullptr, "%%article_no%%"},
    };
    fillGrid(grid, 1, [](tArticle& a, int) { a.Seller = QStringLiteral("lego_sammler77"); });
    selectRows(grid, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        g_HTMLKeyPool->Reset();
        setKey(c.key, QString::fromUtf8(c.recipe));
        opener.urls.clear();
        boxes.boxes.clear();
        if (c.key == 5)
            s_RequestHelpPage();
        else
            s_GoTool(&grid, 6);
        if (c.opened) {
            EXPECT_EQ(opener.urls, QStringList{QString::fromUtf8(c.opened)});
            EXPECT_TRUE(boxes.boxes.isEmpty());
            continue;
        }
        EXPECT_TRUE(opener.urls.isEmpty());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Der Platzhalter ") + QString::fromUtf8(c.placeholder)
                                                   + QStringLiteral(" darin wurde nicht ersetzt.")))
            << boxes.boxes[0].prompt.toStdString();
    }
}

TEST_F(Actions, SelectedArticlesWithAndWithoutTheQuestion)
{
    setKey(6, "https://www.ebay.de/itm/%%article_no%%");
    fillGrid(grid, 5);
    setCurrent(grid, 4);
    selectRows(grid, 2, 4);
    s_OpenSelectedArcticleInBrowser(&grid);
    EXPECT_EQ(opener.urls, QStringList{"https://www.ebay.de/itm/1004?"});
    EXPECT_TRUE(boxes.boxes.isEmpty());

    g_BrowserIE = true;  // no automation here: the question is asked, the desktop opens
    opener.urls.clear();
    boxes.answers = {vbYes};
    s_OpenSelectedArcticleInBrowser(&grid);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Mehrere Browser-Fenster öffnen");
    EXPECT_EQ(boxes.boxes[0].style, vbYesNoCancel | vbQuestion);
    EXPECT_EQ(opener.urls, (QStringList{"https://www.ebay.de/itm/1002?", "https://www.ebay.de/itm/1003?",
                                        "https://www.ebay.de/itm/1004?"}));

    opener.urls.clear();
    boxes.answers = {vbCancel};
    s_OpenSelectedArcticleInBrowser(&grid);
    EXPECT_TRUE(opener.urls.isEmpty());

    // Tools and seller links want one article.
    boxes.boxes.clear();
    s_GoTool(&grid, 2);
    s_GoEBAY(&grid, 3);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].title, "Tools");
    EXPECT_EQ(boxes.boxes[1].title, "eBay Links");
    EXPECT_TRUE(opener.urls.isEmpty());
}

TEST_F(Actions, CopyPutsTheNumbersInRowOrderOnTheClipboard)
{
    fillGrid(grid, 5);
    QGuiApplication::clipboard()->setText("vorher");
    s_CopyArticleNoToClipboard(&grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "vorher");  // nothing selected
    selectRows(grid, 4, 4);
    selectRows(grid, 1, 2);
    s_CopyArticleNoToClipboard(&grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1001, 1002, 1004");
}

TEST_F(Actions, NoteDialogAnswers)
{
    const struct {
        const char* name;
        std::function<void(frmInputNote*)> act;
        QString expected;
    } cases[] = {
        {"ok with an emptied text",
         [](frmInputNote* d) {
             d->txtText->clear();
             d->cmdOK->click();
         },
         QString()},
        {"ok keeps line breaks",
         [](frmInputNote* d) {
             d->txtText->setPlainText("eins\nzwei");
             d->cmdOK->click();
         },
         QStringLiteral("eins\r\nzwei")},
        {"cancel", [](frmInputNote* d) { d->cmdCancel->click(); }, kNoteCancelMark},
        {"esc",
         [](frmInputNote* d) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d->txtText, &press);
             QApplication::sendEvent(d->txtText, &release);
             if (d->result() == OwnedDialog::Waiting)
                 d->cmdOK->click();  // Esc did not cancel: the text comes back and the case fails
         },
         kNoteCancelMark},
        {"close box", [](frmInputNote* d) { d->close(); }, kNoteCancelMark},
    };
    for (const auto& c : cases) {
        whenNoteDialog(c.act);
        const QString text = frmInputNote::f_InputMultilineText(&owner, "alt\r\nnotiz");
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_TRUE(owner.isEnabled()) << c.name;
        flushDeferredDeletes();
    }
}

TEST_F(Actions, FindAndNoteDialogsAskForTitleAndCloseBoxOnly)
{
    fillGrid(grid, 1, [](tArticle&, int) {});
    Qt::WindowFlags noteFlags;
    whenNoteDialog([&](frmInputNote* d) {
        noteFlags = d->windowFlags();
        d->cmdCancel->click();
    });
    frmInputNote::f_InputMultilineText(&owner, QString());
    frmTextSearch* find = frmTextSearch::s_OpenTextSearchWindow(&grid, &owner);
    ASSERT_NE(find, nullptr);
    const Qt::WindowFlags findFlags = find->windowFlags();
    find->close();
    flushDeferredDeletes();
    for (const Qt::WindowFlags flags : {noteFlags, findFlags}) {
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        // Without the customise hint the window system picks the buttons itself.
        EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
}

TEST_F(Actions, EditMemoCancelLeavesNotesOkWritesAllSelectedRows)
{
    fillGrid(grid, 3, [](tArticle& a, int r) { a.Memo = QStringLiteral("n") + QString::number(r); });
    selectRows(grid, 1, 2);
    QString shown = "?";
    whenNoteDialog([&](frmInputNote* d) {
        shown = d->txtText->toPlainText();
        d->cmdCancel->click();
    });
    s_EditMemo(&grid, &owner);
    EXPECT_EQ(shown, "");  // several rows start empty
    EXPECT_EQ(grid.resultModel()->row(1).a.Memo, "n1");
    EXPECT_EQ(grid.resultModel()->row(2).a.Memo, "n2");

    whenNoteDialog([](frmInputNote* d) {
        d->txtText->setPlainText("neu");
        d->cmdOK->click();
    });
    s_EditMemo(&grid, &owner);
    EXPECT_EQ(grid.resultModel()->row(1).a.Memo, "neu");
    EXPECT_EQ(grid.resultModel()->row(2).a.Memo, "neu");
    EXPECT_EQ(grid.resultModel()->row(3).a.Memo, "n3");
}

TEST_F(Actions, FindWindowStepsThroughTheHitsAndRemembersItsState)
{
    g_INIFile = QDir::temp().filePath("kob_textsearch_test.ini");
    QFile::remove(g_INIFile);
    fillGrid(grid, 4, [](tArticle& a, int r) {
        if (r == 2 || r == 4)
            a.ArticleName = QStringLiteral("LEGO Technik ") + QString::number(r);
    });
    setCurrent(grid, 4);
    frmTextSearch* f = frmTextSearch::s_OpenTextSearchWindow(&grid, &owner);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Textsuche in Artikelliste");
    EXPECT_FALSE(f->cmdSearch->isEnabled());
    f->txtSearchText->setText("Lego");
    EXPECT_TRUE(f->cmdSearch->isEnabled());
    f->cmdSearch->click();
    EXPECT_EQ(grid.currentIndex().row() + 1, 2);
    f->cmdSearch->click();
    EXPECT_EQ(grid.currentIndex().row() + 1, 4);
    f->chkUpperLowerCase->setChecked(true);
    f->cmdSearch->click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, "Keine Übereinstimmung gefunden.");
    EXPECT_EQ(boxes.boxes[0].title, "Textsuche");
    f->close();
    flushDeferredDeletes();
    EXPECT_EQ(f_ReadINIValue(g_INIFile, "textsearch", "searchtext"), "Lego");
    EXPECT_EQ(f_ReadINIValue(g_INIFile, "textsearch", "upperlower"), "1");

    // A position far off every screen is brought back onto it.
    f_WriteINIValue("textsearch", "form_top", "9999999", g_INIFile);
    f_WriteINIValue("textsearch", "form_left", "-9999999", g_INIFile);
    f = frmTextSearch::s_OpenTextSearchWindow(&grid, &owner);
    ASSERT_NE(f, nullptr);
    const QRect area = f->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(f->frameGeometry().topLeft())) << f->frameGeometry().x() << "," << f->frameGeometry().y();
    EXPECT_TRUE(f->chkUpperLowerCase->isChecked());
    f->close();
    flushDeferredDeletes();
    QFile::remove(g_INIFile);
}

// --- the online refresh over the wire ------------------------------------------------------

namespace {

class Refresh : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        g_SMCheckPending = false;  // the module is not fetched again during the refresh
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
    }
    void TearDown() override
    {
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
        ChannelPoolFixture::TearDown();
    }
    static QByteArray itemAnswer(const QByteArray& no)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
               "<Timestamp>2026-12-12T10:00:00.000Z</Timestamp><Ack>Success</Ack><Item><ItemID>"
               + no + "</ItemID><Currency>EUR</Currency><Title>Neu " + no
               + "</Title><ListingDetails><EndTime>2026-12-24T17:00:00.000Z</EndTime></ListingDetails>"
                 "<SellingStatus><BidCount>2</BidCount><CurrentPrice>"
               + no + ".5</CurrentPrice></SellingStatus></Item></GetItemResponse>";
    }
    RecordingMessageService boxes;
};

} // namespace

TEST_F(Refresh, FiftyRowsWithAnswersOutOfOrderAndARowDeletedMeanwhile)
{
    ResultGrid grid;
    fillGrid(grid, 50);
    grid.s_SelectAllGridRows();
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    // eBay is busy for article 1001 at first: its call goes round again ahead of the calls
    // still queued, while the answers of the others keep being taken. The user deletes the
    // row of article 1050 while its answer may already be in.
    server.respond(path, [](const LoopbackRequest& r) {
        static const QRegularExpression id(QStringLiteral("<ItemID>(\\d+)</ItemID>"));
        const QByteArray no = id.match(QString::fromLatin1(r.body)).captured(1).toLatin1();
        if (no == "1001" && r.attempt == 1)
            return LoopbackResponse::ok(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                "<Ack>Failure</Ack><Errors><ShortMessage>Internal error.</ShortMessage><LongMessage>Internal error."
                "</LongMessage><ErrorCode>10007</ErrorCode><SeverityCode>Error</SeverityCode></Errors>"
                "</GetItemResponse>",
                "text/xml");
        return LoopbackResponse::ok(itemAnswer(no), "text/xml");
    });
    QStringList progress;
    QStringList refreshedAtFirst;
    bool deleted = false;
    s_OnlineRefreshSelected(&grid, nullptr, [&](const QString& text) {
        progress << text;
        if (text == "1/50" && !deleted) {
            deleted = true;
            for (int n = 1; n <= 50; ++n) {
                const int row = grid.resultModel()->f_GetRowByKey(QString::number(1000 + n));
                if (grid.resultModel()->row(row).a.ArticleName.startsWith("Neu"))
                    refreshedAtFirst << QString::number(1000 + n);
            }
            const int row = grid.resultModel()->f_GetRowByKey("1050");
            grid.resultModel()->removeGridRows(row, row);
        }
    });
    // Article 1001 went over the wire twice, the second time ahead of the calls still queued
    // (the last article's among them); 1002, which took the channel meanwhile, came first.
    const QList<LoopbackRequest> seen = server.requestsFor(path);
    ASSERT_EQ(seen.size(), 51);
    QList<int> sentFor1001;
    int sentFor1050 = -1;
    for (int i = 0; i < seen.size(); ++i) {
        if (seen.at(i).body.contains("<ItemID>1001</ItemID>"))
            sentFor1001 << i;
        if (seen.at(i).body.contains("<ItemID>1050</ItemID>"))
            sentFor1050 = i;
    }
    ASSERT_EQ(sentFor1001.size(), 2);
    EXPECT_EQ(sentFor1001.first(), 0);
    EXPECT_LT(sentFor1001.last(), sentFor1050);
    EXPECT_EQ(refreshedAtFirst, QStringList{"1002"});
    EXPECT_EQ(progress.first(), "0/50");
    EXPECT_EQ(progress.last(), "50/50");
    EXPECT_EQ(grid.resultModel()->rowCountAll(), 49);
    EXPECT_EQ(grid.resultModel()->f_GetRowByKey("1050"), 0);
    for (int n = 1; n <= 49; ++n) {
        const QString no = QString::number(1000 + n);
        const int row = grid.resultModel()->f_GetRowByKey(no);
        ASSERT_GT(row, 0) << n;
        const tArticle& a = grid.resultModel()->row(row).a;
        EXPECT_EQ(a.ArticleName, "Neu " + no);
        EXPECT_DOUBLE_EQ(a.Price, (1000 + n) + 0.5);
        EXPECT_EQ(a.BidCount, 2);
    }
    // The passing fault left no entry: only a last failed attempt counts.
    EXPECT_EQ(g_ErrorPool->Count(), 0);
    // Each request asked for its own article, with the body of a GetItem call.
    const LoopbackRequest first = server.requestsFor(path).first();
    EXPECT_EQ(first.header("X-EBAY-API-CALL-NAME"), "GetItem");
    EXPECT_EQ(first.header("X-EBAY-API-COMPATIBILITY-LEVEL"), "1193");
    EXPECT_EQ(first.header("X-EBAY-API-SITEID"), "77");
    EXPECT_TRUE(first.body.contains("<IncludeItemSpecifics>true</IncludeItemSpecifics><IncludeWatchCount>false"
                                    "</IncludeWatchCount><DetailLevel>ItemReturnAttributes</DetailLevel>"));
    EXPECT_TRUE(deleted);
}

namespace {

// Pages the Trading wait takes for passing faults, each sent back for another attempt.
const QByteArray kBusy10007 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
    "<Ack>Failure</Ack><Errors><ShortMessage>Internal error.</ShortMessage><LongMessage>Internal error.</LongMessage>"
    "<ErrorCode>10007</ErrorCode><SeverityCode>Error</SeverityCode></Errors></GetItemResponse>";
const QByteArray kBusy931 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
    "<Ack>Failure</Ack><Errors><ShortMessage>Auth token invalid.</ShortMessage><ErrorCode>931</ErrorCode>"
    "<SeverityCode>Error</SeverityCode></Errors></GetItemResponse>";
const QByteArray kHtmlPage = "<html><body><h1>Http/1.1 Service Unavailable</h1></body></html>";
const QByteArray kCutPage = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBL";
const QByteArray kNotXml = "<GetItemResponse><Ack>Success</Ack><Item></GetItemResponse>";

// eBay takes its time to answer. An answer that is there at once lets a single pass of the
// event loop run one transfer after the other, dozens of them, before the refresh gets to
// take any.
constexpr int kServiceLatencyMs = 3;

// Answers GetItem calls; an article listed in faults gets its faulty pages first, one per
// attempt, and the good answer after them. Counts the attempts per article.
LoopbackServer::Responder itemAnswers(const QHash<QByteArray, QList<QByteArray>>& faults,
                                      std::shared_ptr<QHash<QByteArray, int>> attempts,
                                      const std::function<QByteArray(const QByteArray&)>& good)
{
    return [faults, attempts, good](const LoopbackRequest& r) {
        static const QRegularExpression id(QStringLiteral("<ItemID>(\\d+)</ItemID>"));
        const QByteArray no = id.match(QString::fromLatin1(r.body)).captured(1).toLatin1();
        const int attempt = ++(*attempts)[no];
        const QList<QByteArray> bad = faults.value(no);
        return LoopbackResponse::ok(attempt <= bad.size() ? bad.at(attempt - 1) : good(no), "text/xml")
            .delay(kServiceLatencyMs);
    };
}

} // namespace

// A refresh of many rows whose first calls, and some in the middle, meet passing faults: each
// faulty call goes round again ahead of the calls queued behind it while the others' answers
// keep being taken, so the run ends with every row refreshed and nothing left in the queue.
// (A retry queued behind the rest once waited alone while 50 answers piled up untaken, and
// the scheduler then started nothing more.)
TEST_F(Refresh, ManyRowsWithPassingFaultsAllEndRefreshed)
{
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    const QList<QByteArray> kinds = {kBusy10007, QByteArray(), kHtmlPage, kCutPage, kBusy931, kNotXml};
    for (const int rows : {51, 100, 300}) {
        SCOPED_TRACE(rows);
        server.reset();
        clearLog();
        g_ErrorPool->Clear();
        QHash<QByteArray, QList<QByteArray>> faults;
        int faulty = 0;
        for (int n = 1; n <= rows; ++n)
            if (n <= 3 || n % 17 == 0)
                faults.insert(QByteArray::number(1000 + n), {kinds.at(faulty++ % kinds.size())});
        // The third article needs all its retries.
        faults["1003"] = {kBusy10007, kHtmlPage, kBusy931};
        int emptyPages = 0;
        for (const QList<QByteArray>& pages : std::as_const(faults))
            emptyPages += int(pages.count(QByteArray()));
        auto attempts = std::make_shared<QHash<QByteArray, int>>();
        server.respond(path, itemAnswers(faults, attempts, itemAnswer));

        ResultGrid grid;
        // Above 100 rows only watched articles may be refreshed.
        fillGrid(grid, rows, [rows](tArticle& a, int) { a.Watched = rows > 100; });
        grid.s_SelectAllGridRows();
        QStringList progress;
        // A safety stop, so that a hang shows as a failure instead of holding the suite.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { g_UserCancel = true; });
        guard.start(60000);
        // The event log comes up at the end when empty pages left entries; the user closes it.
        int logShown = 0;
        QTimer closer;
        closer.setInterval(10);
        QPointer<frmErrorLog> closed;
        QObject::connect(&closer, &QTimer::timeout, [&logShown, &closed] {
            if (frmErrorLog* log = frmErrorLog::instance(); log && log->isVisible() && log != closed) {
                ++logShown;
                closed = log;
                log->cmdCancel->click();
            }
        });
        closer.start();
        s_OnlineRefreshSelected(&grid, nullptr, [&](const QString& text) { progress << text; });
        closer.stop();
        guard.stop();
        EXPECT_EQ(logShown, emptyPages > 0 ? 1 : 0);

        EXPECT_EQ(progress.first(), QStringLiteral("0/%1").arg(rows));
        EXPECT_EQ(progress.last(), QStringLiteral("%1/%1").arg(rows));
        for (int n = 1; n <= rows; ++n) {
            const QString no = QString::number(1000 + n);
            const int row = grid.resultModel()->f_GetRowByKey(no);
            ASSERT_GT(row, 0) << n;
            EXPECT_EQ(grid.resultModel()->row(row).a.ArticleName, "Neu " + no);
            EXPECT_EQ(attempts->value(no.toLatin1()), 1 + faults.value(no.toLatin1()).size()) << n;
        }
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
        EXPECT_FALSE(logEntries().contains(QStringLiteral("Lastausgleich: voll")));
        // Only the empty pages leave entries, one per page; the other faults passed unlogged.
        EXPECT_EQ(g_ErrorPool->Count(), emptyPages);
        for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i)
            EXPECT_EQ(g_ErrorPool->Item(i)->ErrorMsg(), QStringLiteral("Leere Seite empfangen"));
        EXPECT_FALSE(g_UserCancel);
    }
}

// The row just refreshed shows its first cell the other way round; when rows above it are
// deleted before the next answer comes, the mark still leaves and finds its own article, and
// at the end every row shows its own selection again.
TEST_F(Refresh, MarkFollowsItsArticleWhenRowsAboveAreDeleted)
{
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    auto attempts = std::make_shared<QHash<QByteArray, int>>();
    server.respond(path, itemAnswers({}, attempts, itemAnswer));
    ResultGrid grid;
    fillGrid(grid, 12);
    // Rows 1 to 10 are refreshed; 11 and 12 stay unselected.
    selectRows(grid, 1, 10);
    ResultModel* model = grid.resultModel();
    QItemSelectionModel* sel = grid.selectionModel();
    const auto firstCellSelected = [&](const char* no) {
        const int row = model->f_GetRowByKey(QString::fromLatin1(no));
        return row > 0 && sel->isSelected(model->index(row - 1, 0));
    };
    QStringList unmarkedAfter;
    bool deleted = false;
    s_OnlineRefreshSelected(&grid, nullptr, [&](const QString& text) {
        if (text == "4/10" && !deleted) {
            // Article 1004 carries the mark; the user deletes rows 1 and 2 above it.
            deleted = true;
            EXPECT_FALSE(firstCellSelected("1004"));
            model->removeGridRows(1, 2);
        } else if (text == "5/10") {
            // The mark moved on from 1004 to 1005, both found by their article.
            for (int n = 3; n <= 10; ++n)
                if (!firstCellSelected(QByteArray::number(1000 + n).constData()))
                    unmarkedAfter << QString::number(1000 + n);
        }
    });
    ASSERT_TRUE(deleted);
    EXPECT_EQ(unmarkedAfter, QStringList{"1005"});
    // At the end the mark is gone: the refreshed rows are selected as before, the others not.
    EXPECT_EQ(model->rowCountAll(), 10);
    for (int n = 3; n <= 10; ++n)
        EXPECT_TRUE(firstCellSelected(QByteArray::number(1000 + n).constData())) << n;
    EXPECT_FALSE(firstCellSelected("1011"));
    EXPECT_FALSE(firstCellSelected("1012"));
    EXPECT_EQ(model->row(model->f_GetRowByKey("1010")).a.ArticleName, "Neu 1010");
}

TEST_F(Refresh, LimitBoxesOnTheGrid)
{
    ResultGrid grid;
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    fillGrid(grid, 301, [](tArticle& a, int r) { a.Watched = r <= 100; });
    selectRows(grid, 1, 101);
    s_OnlineRefreshSelected(&grid, nullptr, nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith("Es wurden mehr als 100 Artikel"));
    grid.clearSelection();
    fillGrid(grid, 301, [](tArticle& a, int) { a.Watched = true; });
    grid.s_SelectAllGridRows();
    s_OnlineRefreshSelected(&grid, nullptr, nullptr);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].prompt.startsWith("Es können maximal 300 gemerkte Artikel"));
    EXPECT_EQ(server.requestsFor(path).size(), 0);
}

TEST_F(Refresh, StopEndsAfterTheAnswerInHandAndLeavesNothingQueued)
{
    ResultGrid grid;
    fillGrid(grid, 20);
    grid.s_SelectAllGridRows();
    const QByteArray path = rebased("api.ebay.com/ws/api.dll");
    server.respond(path, [](const LoopbackRequest& r) {
        static const QRegularExpression id(QStringLiteral("<ItemID>(\\d+)</ItemID>"));
        return LoopbackResponse::ok(itemAnswer(id.match(QString::fromLatin1(r.body)).captured(1).toLatin1()), "text/xml");
    });
    QStringList progress;
    s_OnlineRefreshSelected(&grid, nullptr, [&](const QString& text) {
        progress << text;
        if (text == "1/20")
            g_UserCancel = true;  // the stop button
    });
    EXPECT_EQ(progress.last(), "1/20");
    EXPECT_EQ(grid.resultModel()->row(1).a.ArticleName, "Neu 1001");
    EXPECT_EQ(grid.resultModel()->row(20).a.ArticleName, "Artikel 1020");
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    g_UserCancel = false;
}
