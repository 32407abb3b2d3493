// The demo eBay (tools/kobdemoserver) asked through the program's own transfer engine and
// module addresses: its answers pass the Finding and Trading answer checks.
#include "common/xmlgetters.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "support/ChannelPoolFixture.h"
#include "support/DemoCatalogue.h"
#include "transfer/answerchecks.h"
#include "transfer/transferkinds.h"
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Each test runs against the fixture's loopback server with the demo catalogue installed, and the
// global error pool is emptied before and after, so the Count() checks see only the entries that
// test produced.
class DemoThroughTheEngine : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        // The catalogue takes the server's own address as its base before it is installed on that
        // server.
        catalogue.setBaseUrl(server.url(QString()));
        catalogue.installOn(server);
        g_ErrorPool->Clear();
    }
    void TearDown() override
    {
        g_ErrorPool->Clear();
        ChannelPoolFixture::TearDown();
    }
    // Text of the first element matching a slash path such as "Item/Title", read through
    // f_GetXMLListItemText at index 0.
    static QString text(const XmlDocument& doc, const char* path)
    {
        return f_GetXMLListItemText(doc.getElementsByTagName(QString::fromLatin1(path)), QString(), 0);
    }

    // Built once per test from the current UTC time.
    DemoCatalogue catalogue{QDateTime::currentDateTimeUtc()};
};

TEST_F(DemoThroughTheEngine, AFindingPagePassesTheFindingCheck)
{
    // Empty keywords, 100 entries a page, page 3: the demo answers with that page of four, holding
    // a full 100 items.
    const QString key = f_FINDINGAPIrequest(
        QStringLiteral("&keywords=&outputSelector(0)=SellerInfo&sortOrder=EndTimeSoonest"
                       "&paginationInput.entriesPerPage=100&paginationInput.pageNumber=3"),
        QStringLiteral("findItemsAdvanced"), 77, 0, QString(), QString(), 0, 0);
    ASSERT_FALSE(key.isEmpty());
    XmlDocument doc;
    qint16 status = -1;
    QString articleNo, command;
    s_WaitForFINDINGAPIresponse(key, doc, status, -1, articleNo, command);
    EXPECT_EQ(status, WAIT_OK);
    EXPECT_EQ(text(doc, "paginationOutput/pageNumber"), QStringLiteral("3"));
    EXPECT_EQ(text(doc, "paginationOutput/totalPages"), QStringLiteral("4"));
    EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("searchResult/item")).length(), 100);
    EXPECT_EQ(g_ErrorPool->Count(), 0);
}

TEST_F(DemoThroughTheEngine, GetItemAnswersTheArticleAskedFor)
{
    const DemoArticle& a = catalogue.articles()[42];
    const QString key = f_APIrequest(QStringLiteral("<ItemID>") + a.itemId +
                                         QStringLiteral("</ItemID><IncludeItemSpecifics>true</IncludeItemSpecifics>"
                                                        "<DetailLevel>ItemReturnAttributes</DetailLevel>"),
                                     QStringLiteral("GetItem"), 77, 1193, a.itemId, QString(), 0);
    ASSERT_FALSE(key.isEmpty());
    XmlDocument doc;
    qint16 status = -1;
    QString articleNo, command;
    s_WaitForAPIresponse(key, doc, status, -1, articleNo, command);
    EXPECT_EQ(status, WAIT_OK);
    EXPECT_EQ(text(doc, "Item/ItemID"), a.itemId);
    EXPECT_EQ(text(doc, "Item/Title"), a.title);
    EXPECT_EQ(g_ErrorPool->Count(), 0);
}

TEST_F(DemoThroughTheEngine, ASocketErrorInTheEventLogIsGerman)
{
    // The program loads Qt's German texts at start; the system's words the component adds to
    // a transfer error then are German too.
    QTranslator* german = installQtGermanTranslations();
    ASSERT_NE(german, nullptr) << "qtbase_de is missing (package qt6-translations-l10n)";
    // With the server stopped, the transfer finds its port closed, which produces the
    // refused-connection text checked below.
    server.stop();  // nobody listens on its port any more
    // No retries, so the single refused transfer settles the wait's status.
    g_MaxRetries = 0;
    const QString key = f_FINDINGAPIrequest(
        QStringLiteral("&keywords=lego&paginationInput.entriesPerPage=100&paginationInput.pageNumber=1"),
        QStringLiteral("findItemsAdvanced"), 77, 0, QString(), QString(), 0, 0);
    ASSERT_FALSE(key.isEmpty());
    XmlDocument doc;
    qint16 status = -1;
    QString articleNo, command;
    s_WaitForFINDINGAPIresponse(key, doc, status, -1, articleNo, command);
    // The translator is taken off and freed right after the wait and before any EXPECT, so later
    // tests see untranslated texts even when a check here fails.
    QCoreApplication::removeTranslator(german);
    delete german;
    EXPECT_EQ(status, WAIT_ERROR);
    QStringList log;
    // The pool's items are numbered from 1 to Count(); all messages are joined with '|' so one
    // search covers every entry.
    for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i)
        log << g_ErrorPool->Item(i)->ErrorMsg();
    EXPECT_TRUE(log.join(u'|').contains(QStringLiteral("Verbindung abgelehnt (Verbindung verweigert)")))
        << log.join(u'|').toStdString();
    EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("Connection refused")));
}

} // namespace
