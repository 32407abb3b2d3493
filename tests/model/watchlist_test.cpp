/*
 * Tests the watch list kept in the global g_Watch. s_AddItemRecordsetByAD turns an article into a
 * record of named fields, and s_SaveWatchDB writes every record to g_WatchFile as one line.
 * ReadText or lifecycle::s_WatchReadText, followed by s_ReadItemDataFromWatchDB, bring articles
 * back after g_Watch is reset, as at a new start. Further tests cover number and time text, faulty
 * fields, duplicate adds, the automatic-save limit, failed writes, marking grid rows through
 * WatchToggleGrid callbacks, listing into the grid, texts outside the file's code page and records
 * without an article number.
 */
#include "common/clsWatch.h"
#include "common/datetime.h"
#include "common/errorhook.h"
#include "common/files.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "frame/lifecyclecalls.h"
#include "model/ResultModel.h"
#include "model/watchlist.h"

#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

// Every field gets a non-default value, including negative numbers, a fraction below one, and a
// separator and a line break inside texts. The round trip below therefore exercises the writing
// and reading of each field.
tArticle sampleArticle()
{
    tArticle a;
    a.ArticleNo = QStringLiteral("110012345678");
    a.ArticleName = QStringLiteral("Lampe | Messing");
    a.CurrencyID = 2;
    a.BuyItNowPrice = 0.5;
    a.Price = 12.25;
    a.ShippingCost = -2;
    a.BidCount = 3;
    a.StartTime = datevalue::make(2026, 12, 1, 8, 5, 9);
    a.EndTime = datevalue::make(2026, 12, 13, 21, 0, 0);
    a.PictureKind = 2;
    a.AuctionType = 1;
    a.CountryID = 33;
    a.ConditionCode = 12;
    a.PayPal = true;
    a.PostalCode = QStringLiteral("10115");
    a.FeedbackScore = -4;
    a.PosFeedbackPercent = 99.5;
    a.Category1ID = 45678;
    a.Category2ID = 999;  // not stored
    a.FeeIndex = 358;
    a.SiteID = 0;
    a.BestOffer = false;
    a.Watched = true;     // not stored: the record's presence says it
    a.ThumbURL = QStringLiteral("https://i.example/x.jpg");
    a.ThumbData = QByteArray("\x00\x01\xAB\xFF", 4);
    a.HasThumbData = true;
    a.Memo = QStringLiteral("Nachbar fragen\r\nvor Ende");
    a.Remind = true;
    a.BuyItNowEnabled = true;
    a.ExchangeRate = 0.75;
    a.Seller = QStringLiteral("verkäufer");
    a.PromoItem = false;
    return a;
}

// One record exactly as saved: fields in fixed order, each led by '|', booleans as -1 or 0, reals
// without a leading zero, times as 14 digits, thumbnail bytes as upper-case hex, and CR LF at the
// end. category_2 and the watched flag are absent. Texts holding the separator or a line break
// appear escaped, so the record stays on one line.
const QByteArray kSampleLine =
    "|article_no=110012345678|article_name=Lampe \x1B" "7C Messing|subtitle=|currency=2|buyitnow_price=.5"
    "|price=12.25|shipping_cost=-2|bid_count=3|start=20261201080509|ends=20261213210000|picture=2|auctiontype=1"
    "|country=33|condition=12|paypal=-1|plz=10115|feedback_score=-4|pos_feedback_percent=99.5|category_1=45678"
    "|fee_index=358|site=0|bestoffer=0|thumb=https://i.example/x.jpg|memo=Nachbar fragen\x1B" "0D\x1B" "0Avor Ende"
    "|remind=-1|bin_enabled=-1|exchange_rate=.75|seller=verk\xE4ufer|promo_item=0|thumbhex=0001ABFF|\r\n";

class WatchList : public ::testing::Test {
protected:
    // Each test writes to its own temporary watch.dat. The global list and the error pool are
    // emptied before and after, so records and logged errors do not carry over.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        g_WatchFile = m_dir.path() + QStringLiteral("/watch.dat");
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
    }
    void TearDown() override
    {
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
    }
    // Adds one record per number in the inclusive range, with article number 100000+i and nothing
    // else set.
    void addNumbered(qint32 first, qint32 last)
    {
        for (qint32 i = first; i <= last; ++i) {
            tArticle a;
            a.ArticleNo = QString::number(100000 + i);
            s_AddItemRecordsetByAD(a);
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(WatchList, StoresTheFieldSetInOrderAndReadsItBack)
{
    const tArticle a = sampleArticle();
    s_AddItemRecordsetByAD(a);
    ASSERT_TRUE(s_SaveWatchDB(false));
    EXPECT_EQ(readBytes(g_WatchFile), kSampleLine);

    // As at the next start: the file read into a fresh list.
    g_Watch.resetForTests();
    g_Watch->ReadText(f_ReadFile(g_WatchFile));
    tArticle back;
    back.ArticleNo = a.ArticleNo;
    // Preset so the test can see that the read sets this unstored field to 0 rather than leaving
    // it.
    back.Category2ID = 5;
    s_ReadItemDataFromWatchDB(back);

    tArticle expected = a;
    expected.Category2ID = 0;
    expected.Watched = true;
    EXPECT_EQ(back.ArticleName, expected.ArticleName);
    EXPECT_EQ(back.SubTitle, expected.SubTitle);
    EXPECT_EQ(back.CurrencyID, expected.CurrencyID);
    EXPECT_EQ(back.BuyItNowPrice, expected.BuyItNowPrice);
    EXPECT_EQ(back.Price, expected.Price);
    EXPECT_EQ(back.ShippingCost, expected.ShippingCost);
    EXPECT_EQ(back.BidCount, expected.BidCount);
    // The times are compared through their 14-digit text form.
    ASSERT_TRUE(back.StartTime && back.EndTime);
    EXPECT_EQ(f_WatchDateText(back.StartTime), QStringLiteral("20261201080509"));
    EXPECT_EQ(f_WatchDateText(back.EndTime), QStringLiteral("20261213210000"));
    EXPECT_EQ(back.PictureKind, expected.PictureKind);
    EXPECT_EQ(back.AuctionType, expected.AuctionType);
    EXPECT_EQ(back.CountryID, expected.CountryID);
    EXPECT_EQ(back.ConditionCode, expected.ConditionCode);
    EXPECT_EQ(back.PayPal, expected.PayPal);
    EXPECT_EQ(back.PostalCode, expected.PostalCode);
    EXPECT_EQ(back.FeedbackScore, expected.FeedbackScore);
    EXPECT_EQ(back.PosFeedbackPercent, expected.PosFeedbackPercent);
    EXPECT_EQ(back.Category1ID, expected.Category1ID);
    EXPECT_EQ(back.Category2ID, 0);
    EXPECT_EQ(back.FeeIndex, expected.FeeIndex);
    EXPECT_EQ(back.SiteID, expected.SiteID);
    EXPECT_EQ(back.BestOffer, expected.BestOffer);
    EXPECT_TRUE(back.Watched);
    EXPECT_EQ(back.ThumbURL, expected.ThumbURL);
    EXPECT_EQ(back.ThumbData, expected.ThumbData);
    EXPECT_TRUE(back.HasThumbData);
    EXPECT_EQ(back.Memo, expected.Memo);
    EXPECT_EQ(back.Remind, expected.Remind);
    EXPECT_EQ(back.BuyItNowEnabled, expected.BuyItNowEnabled);
    EXPECT_EQ(back.ExchangeRate, expected.ExchangeRate);
    EXPECT_EQ(back.Seller, expected.Seller);
    EXPECT_EQ(back.PromoItem, expected.PromoItem);
}

TEST_F(WatchList, RealNumbersWithoutLeadingZeroAndReadWithADecimalPoint)
{
    // Reals are written with no leading zero and exponents with a sign and two digits: 0.5 gives
    // ".5" and 1e-5 gives "1E-05". Each text must read back to the exact value.
    const std::pair<double, const char*> written[] = {
        {0.5, ".5"}, {-0.25, "-.25"}, {0, "0"}, {12.25, "12.25"}, {-1, "-1"}, {-2, "-2"},
        {1e16, "1E+16"}, {1e-5, "1E-05"}, {-1e-5, "-1E-05"}, {1234567.5, "1234567.5"},
    };
    for (const auto& [value, text] : written) {
        SCOPED_TRACE(text);
        EXPECT_EQ(f_WatchRealText(value).toStdString(), text);
        EXPECT_EQ(f_WatchRealValue(QString::fromLatin1(text)), value);
    }
    // Reading takes the leading number with '.' as the decimal point and ignores what follows. So
    // "12,5" gives 12, " 7.5x" gives 7.5, and no number at all gives 0.
    const std::pair<const char*, double> read[] = {
        {"", 0}, {"abc", 0}, {"12,5", 12}, {"100.0", 100}, {" 7.5x", 7.5}, {"-.5", -0.5}, {"1E+16", 1e16},
    };
    for (const auto& [text, value] : read) {
        SCOPED_TRACE(text);
        EXPECT_EQ(f_WatchRealValue(QString::fromLatin1(text)), value);
    }
}

TEST_F(WatchList, FaultyOrMissingFieldsReadAsEmptyValues)
{
    // Holds a bad time, words where times and booleans belong, and text where numbers belong;
    // article_name, thumbhex and the remaining fields are missing.
    g_Watch->ReadText(QStringLiteral(
        "|article_no=42|ends=20261301120000|start=gestern|paypal=ja|remind=x|price=abc|bid_count=7.5|\r\n"));
    tArticle a;
    a.ArticleNo = QStringLiteral("42");
    s_ReadItemDataFromWatchDB(a);
    EXPECT_TRUE(a.Watched);
    EXPECT_FALSE(a.EndTime);    // month 13
    EXPECT_FALSE(a.StartTime);
    EXPECT_TRUE(a.PayPal);
    EXPECT_FALSE(a.Remind);
    EXPECT_EQ(a.Price, 0);
    EXPECT_EQ(a.ArticleName, QString());
    EXPECT_FALSE(a.HasThumbData);
    EXPECT_TRUE(a.ThumbData.isEmpty());

    // An article that is not watched is reset, its number kept.
    tArticle other = sampleArticle();
    other.ArticleNo = QStringLiteral("43");
    s_ReadItemDataFromWatchDB(other);
    EXPECT_EQ(other.ArticleNo, QStringLiteral("43"));
    EXPECT_FALSE(other.Watched);
    EXPECT_EQ(other.Memo, QString());
    EXPECT_EQ(other.Price, 0);
    EXPECT_FALSE(other.HasThumbData);
    EXPECT_FALSE(other.EndTime);
}

TEST_F(WatchList, AnArticleAlreadyHeldIsReportedAndTheOldRecordStays)
{
    QStringList reported;
    // Records each runtime error as procedure name and number while the duplicate is added.
    setRuntimeErrorHandler([&](const QString& proc, const QString&, const RuntimeError& e) {
        reported << proc + QLatin1Char(' ') + QString::number(e.number);
    });
    tArticle a = sampleArticle();
    s_AddItemRecordsetByAD(a);
    a.Memo = QStringLiteral("neu");
    // Adding the same article number again is an error. The first record, with the old memo, is
    // kept, and the list still holds one item.
    s_AddItemRecordsetByAD(a);
    installRuntimeErrorHandler();

    EXPECT_EQ(reported, QStringList{QStringLiteral("s_AddItemRecordsetByAD 457")});
    EXPECT_EQ(g_Watch->ItemCount(), 1);
    EXPECT_EQ(g_Watch->ColValueByArticleNo(a.ArticleNo, QStringLiteral("memo")), sampleArticle().Memo);
    // The failed record does not linger into the next one.
    tArticle b;
    b.ArticleNo = QStringLiteral("7");
    s_AddItemRecordsetByAD(b);
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("7"), QStringLiteral("memo")), QString());
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("7"), QStringLiteral("thumbhex")), QString());
}

TEST_F(WatchList, AutomaticSaveOnlyUpToAHundredArticles)
{
    // A file with other content shows that the automatic save really rewrote it.
    writeBytes(g_WatchFile, "old");
    addNumbered(1, 100);
    // s_SaveWatchDB(true) is the automatic save, and at 100 records it writes all 100 lines.
    ASSERT_TRUE(s_SaveWatchDB(true));
    const QByteArray hundred = readBytes(g_WatchFile);
    EXPECT_EQ(hundred.count('\n'), 100);

    addNumbered(101, 101);
    ASSERT_EQ(g_Watch->ItemCount(), 101);
    // With 101 records, the automatic save reports success but leaves the 100-line file as it was.
    // Only the save with false writes the 101st line.
    EXPECT_TRUE(s_SaveWatchDB(true));
    EXPECT_EQ(readBytes(g_WatchFile), hundred);
    EXPECT_TRUE(s_SaveWatchDB(false));
    EXPECT_EQ(readBytes(g_WatchFile).count('\n'), 101);
}

TEST_F(WatchList, FailedWriteKeepsTheOldFileAndIsLogged)
{
    writeBytes(g_WatchFile, "|article_no=1|\r\n");
    // Five records with 200 thumbnail bytes each give a file far over the 64-byte limit set below.
    for (qint32 i = 0; i < 5; ++i) {
        tArticle a = sampleArticle();
        a.ArticleNo = QString::number(i);
        a.ThumbData = QByteArray(200, 'x');
        s_AddItemRecordsetByAD(a);
    }
    // A file-size limit makes the write fail half-way, whoever runs the test.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that overrunning the limit makes the write fail rather than end the
    // process. The limit and handler are restored right after the save, before any ASSERT can
    // leave the test early.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = s_SaveWatchDB(false);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The failed save leaves the old file unchanged byte for byte and logs one error entry with
    // the save-failed text. All five records stay in memory.
    EXPECT_FALSE(ok);
    EXPECT_EQ(readBytes(g_WatchFile), QByteArray("|article_no=1|\r\n"));
    ASSERT_EQ(g_ErrorPool->Count(), 1);
    EXPECT_EQ(g_ErrorPool->Item(1)->ErrorType(), MSGTYPE_ERROR);
    EXPECT_EQ(g_ErrorPool->Item(1)->ErrorMsg(), f_WatchSaveFailedText(g_WatchFile));
    EXPECT_EQ(g_Watch->ItemCount(), 5);

    // The next save writes what memory holds.
    EXPECT_TRUE(s_SaveWatchDB(false));
    EXPECT_EQ(readBytes(g_WatchFile).count('\n'), 5);
}

// A grid of a few rows, enough for marking.
struct FakeRows {
    // One grid row: its article, plus the watch and remind flags that the marking reads and sets.
    struct Row {
        tArticle article;
        bool watch = false;
        bool remind = false;
    };
    std::map<qint32, Row> rows;
    QList<qint32> selected;
    QStringList calls;

    // Wires each WatchToggleGrid callback to the map. rows.at throws on a row number that is not
    // in it, and the callbacks hold this, so the FakeRows must outlive any use of the returned
    // grid.
    WatchToggleGrid grid()
    {
        WatchToggleGrid g;
        g.selectedRows = [this] { return selected; };
        g.isRowWatched = [this](qint32 r) { return rows.at(r).watch; };
        g.rowArticleNo = [this](qint32 r) { return rows.at(r).article.ArticleNo; };
        g.readRow = [this](qint32 r) {
            tArticle a = rows.at(r).article;
            a.Remind = rows.at(r).remind;
            return a;
        };
        g.setRowRemind = [this](qint32 r, bool on) { rows.at(r).remind = on; };
        g.setRowWatched = [this](qint32 r, bool on) { rows.at(r).watch = on; };
        g.begin = [this](const QString& s) { calls << QStringLiteral("begin ") + s; };
        g.end = [this](const QString& s) { calls << QStringLiteral("end ") + s; };
        return g;
    }
};

TEST_F(WatchList, MarkingSwapsEachSelectedRowAndSaves)
{
    FakeRows fake;
    tArticle watched = sampleArticle();
    s_AddItemRecordsetByAD(watched);
    fake.rows[1] = {watched, true, true};
    tArticle fresh;
    fresh.ArticleNo = QStringLiteral("220");
    fresh.Price = 3.5;
    fake.rows[2] = {fresh, false, false};
    fake.rows[3] = {tArticle{}, false, false};
    // Rows are selected out of order, and row 3 is present but not selected.
    fake.selected = {2, 1};

    // Each selected row is flipped. Watched row 1 loses its flag, its remind and its record, while
    // new row 2 gains them, with a record holding its price. The list is saved between one begin
    // message and one end message.
    s_ToggleWatchFlag(fake.grid());

    EXPECT_FALSE(fake.rows[1].watch);
    EXPECT_FALSE(fake.rows[1].remind);
    EXPECT_FALSE(g_Watch->IsArticleWatched(watched.ArticleNo));
    EXPECT_TRUE(fake.rows[2].watch);
    EXPECT_TRUE(fake.rows[2].remind);
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("220"), QStringLiteral("remind")), QStringLiteral("-1"));
    EXPECT_EQ(g_Watch->ColValueByArticleNo(QStringLiteral("220"), QStringLiteral("price")), QStringLiteral("3.5"));
    // The saved file equals the list's own text, so the save came after the last change.
    EXPECT_EQ(readBytes(g_WatchFile), QByteArray(g_Watch->WriteText().toLatin1()));
    EXPECT_EQ(fake.calls, (QStringList{QStringLiteral("begin Markiere selektierte Artikel ..."),
                                       QStringLiteral("end Vorgang abgeschlossen.")}));

    // No selection: nothing at all, not even a save.
    s_KillFile(g_WatchFile);
    fake.selected.clear();
    fake.calls.clear();
    s_ToggleWatchFlag(fake.grid());
    EXPECT_TRUE(fake.calls.isEmpty());
    // The file was deleted first, so its absence shows that no save took place.
    EXPECT_FALSE(f_FileExists(g_WatchFile));
}

TEST_F(WatchList, ListingHandsTheArticlesInListOrderToTheGrid)
{
    // Captures message boxes for as long as it lives, in place of showing them.
    RecordingMessageService boxes;
    bool shown = false;
    // An empty list opens one information box and never calls the grid callback.
    s_ListWatchedItems([&](const std::vector<tArticle>&, bool) { shown = true; });
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Es befinden sich keine Artikel in der Merkliste.\r\n\r\nUm Artikel zu merken, wähle einen "
                             "oder mehrere Artikel in der Liste aus und klicke anschließend den Button 'Merken' (den "
                             "mit dem roten Pin)."));
    EXPECT_EQ(boxes.boxes[0].style, vbInformation);

    tArticle first = sampleArticle();
    tArticle promo;
    promo.ArticleNo = QStringLiteral("55");
    promo.PromoItem = true;
    s_AddItemRecordsetByAD(first);
    s_AddItemRecordsetByAD(promo);
    g_Watch->ModifyItem(first.ArticleNo, QStringLiteral("memo"), QStringLiteral("zuletzt geändert"));

    std::vector<tArticle> listed;
    bool anyPromo = false;
    s_ListWatchedItems([&](const std::vector<tArticle>& articles, bool promoSeen) {
        listed = articles;
        anyPromo = promoSeen;
    });
    ASSERT_EQ(listed.size(), 2u);
    // Article 55, added second, is listed first. The sample article comes second and carries the
    // memo changed through ModifyItem.
    EXPECT_EQ(listed[0].ArticleNo, QStringLiteral("55"));
    EXPECT_EQ(listed[1].ArticleNo, first.ArticleNo);
    EXPECT_EQ(listed[1].Memo, QStringLiteral("zuletzt geändert"));
    EXPECT_TRUE(listed[1].HasThumbData);
    EXPECT_TRUE(listed[0].Watched && listed[1].Watched);
    // promoSeen is true because one listed article is a promo item, and no second box appeared.
    EXPECT_TRUE(anyPromo);
    EXPECT_EQ(boxes.boxes.size(), 1);
}

// What the user wrote, and titles and sellers from eBay, in characters the file's code page
// has no byte for: stored, written, read at the next start and shown in the grid as they were.
TEST_F(WatchList, TextsOutsideTheCodePageComeBackIntoTheGrid)
{
    const QString texts[] = {
        QStringLiteral("Geschenk 🎁 für Anna → bis Freitag"),
        QStringLiteral("Łódź"),
        QStringLiteral("sklep_łódź"),
        QStringLiteral("中古 カメラ | 5 € \r\n→ ok"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        g_Watch.resetForTests();
        tArticle a = sampleArticle();
        a.Memo = text;
        a.ArticleName = text + QStringLiteral(" Titel");
        a.SubTitle = text + QStringLiteral(" Untertitel");
        a.Seller = text + QStringLiteral(" Verkäufer");
        s_AddItemRecordsetByAD(a);
        ASSERT_TRUE(s_SaveWatchDB(false));
        // No '?' in the saved bytes means no character was replaced when writing to the code page.
        EXPECT_FALSE(readBytes(g_WatchFile).contains('?'));

        g_Watch.resetForTests();
        // Read as at start-up, then listed and shown in a fresh grid, where each text must equal
        // what was stored.
        lifecycle::s_WatchReadText(f_ReadFile(g_WatchFile));
        const std::vector<tArticle> listed = f_WatchedArticles(nullptr);
        ASSERT_EQ(listed.size(), 1u);
        ResultModel grid;
        grid.setRowCount(1);
        grid.s_DisplayArticleDataInGrid(1, listed[0]);
        EXPECT_EQ(grid.cellText(1, g_ColMemo), a.Memo);
        EXPECT_EQ(grid.cellText(1, g_ColArticleName), a.ArticleName);
        EXPECT_EQ(grid.cellText(1, g_ColSubtitle), a.SubTitle);
        EXPECT_EQ(grid.cellText(1, g_ColSeller), a.Seller);
        EXPECT_EQ(g_ErrorPool->Count(), 0);
    }
}

// A record without an article number is no article: the list read at start-up leaves it out
// and says so once; no empty row reaches the grid, and the next save drops it from the file.
TEST_F(WatchList, RecordsWithoutArticleNumberAreLeftOutWithOneEntry)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList articles;
        // The number of records expected to be left out, which is also the count in the warning.
        qint32 dropped;
    };
    // A record counts as having no number when the field is missing, empty or only white space,
    // and the second case has three such records. A non-numeric number such as "k0" still counts
    // as a number.
    const Case cases[] = {
        {"the record alone", "|article_name=Lampe|\r\n", {}, 1},
        {"among watched articles",
         "|article_no=1|memo=a|\r\n|article_name=Lampe|\r\n|article_no=|memo=leer|\r\n|article_no=2|\r\n"
         "|article_no= \x0C|memo=blank|\r\n",
         {"1", "2"}, 3},
        {"none missing", "|article_no=1|\r\n|article_no=k0|\r\n", {"1", "k0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Watch.resetForTests();
        g_ErrorPool->Clear();
        writeBytes(g_WatchFile, c.file);
        // Read as at start-up, then listed into a grid through the callback, one row per article.
        lifecycle::s_WatchReadText(f_ReadFile(g_WatchFile));

        ResultModel grid;
        s_ListWatchedItems([&grid](const std::vector<tArticle>& articles, bool) {
            grid.setRowCount(int(articles.size()));
            for (size_t i = 0; i < articles.size(); ++i)
                grid.s_DisplayArticleDataInGrid(int(i) + 1, articles[i]);
        });
        QStringList rows;
        for (int r = 1; r <= grid.rowCountAll(); ++r)
            rows << grid.cellText(r, g_ColArticleNo);
        EXPECT_EQ(rows, c.articles);

        // Without dropped records no entry is logged, and there is nothing to check after a save.
        if (c.dropped == 0) {
            EXPECT_EQ(g_ErrorPool->Count(), 0);
            continue;
        }
        // One warning states how many records were left out, and the next save no longer writes
        // the record without a number.
        ASSERT_EQ(g_ErrorPool->Count(), 1);
        EXPECT_EQ(g_ErrorPool->Item(1)->ErrorMsg(), lifecycle::f_WatchRecordsDroppedText(c.dropped));
        EXPECT_EQ(g_ErrorPool->Item(1)->ErrorType(), MSGTYPE_WARNING);
        ASSERT_TRUE(s_SaveWatchDB(false));
        EXPECT_FALSE(readBytes(g_WatchFile).contains("article_name=Lampe"));
    }
    // The text switches between singular and plural forms according to the count.
    EXPECT_EQ(lifecycle::f_WatchRecordsDroppedText(1), QStringLiteral("Merkliste: 1 Eintrag ohne Artikelnummer wurde übersprungen."));
    EXPECT_EQ(lifecycle::f_WatchRecordsDroppedText(2),
              QStringLiteral("Merkliste: 2 Einträge ohne Artikelnummer wurden übersprungen."));
}

} // namespace
