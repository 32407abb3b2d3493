// The article actions on a real result grid: pages opened, the note dialog, find in list, the
// clipboard, and the online refresh against the loopback server.
#include "common/files.h"
#include "common/shell.h"
#include "core/clsErrorPool.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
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
    // eBay is busy for article 1001 at first: its call goes round again behind the other 49, so
    // its answer arrives last while the others wait finished in the queue. The user deletes
    // the row of article 1050 while its answer is already in.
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
    // Article 1001 went over the wire twice, the second time after all the others.
    const QList<LoopbackRequest> seen = server.requestsFor(path);
    ASSERT_EQ(seen.size(), 51);
    EXPECT_TRUE(seen.last().body.contains("<ItemID>1001</ItemID>"));
    EXPECT_EQ(refreshedAtFirst, QStringList{"1001"});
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
