/*
 * Tests the language module from end to end. f_BuildSMFromSource writes the module text from a
 * plain source, f_ReadSM loads that text into global tables, and f_IsValidSMText checks its check
 * sum and body marker. Further tests cover header parameter lookup, the once-per-run update, the
 * alarm dialog and the install of the shipped module. The fixture points the data path at a
 * temporary folder, clears the version globals and the key, currency, country and site pools, and
 * swaps in a page fetcher that logs each requested URL and hands out queued pages in order. Tests
 * install text by writing its cp1252 bytes to the module file, then inspect the globals and pools.
 */
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"
#include "buildinfo.h"
#include "common/cp1252.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "frame/languagemoduledownload.h"
#include "core/languagemodulewriter.h"
#include "common/cipher.h"
#include "common/clsSearchmask.h"
#include "common/crc32.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/recipetext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The writer's source format. Lines before [body] are header parameters, and # lines are comments.
// List entries are split by " ~ " and their fields by commas. A key line holds
// number=command^parameter steps, where "\^" is a literal caret. The @PROGRAM_…@ placeholders
// become version numbers. Key 12 has an empty definition, and key 15 has two steps.
const QString kTestSource = QStringLiteral(
    "# a small module for the tests\n"
    "sm_version=5\n"
    "program_version=<major>@PROGRAM_MAJOR@</major><minor>@PROGRAM_MINOR@</minor><revision>@PROGRAM_REVISION@</revision>\n"
    "[body]\n"
    "currency_list=3,Euro,EUR,&euro;,EUR,EUR,1,77 ~ 4,US-Dollar,US $,US&nbsp;$,USD,USD,0.92,0\n"
    "country_list=1,Deutschland,DE,eu ~ 2,Österreich,AT,eu ~ 99,Weltweit,WORLDWIDE,\n"
    "siteid_list=Germany,77,eBay Deutschland,DE,https://www.ebay.de,3,true,EBAY-DE ~ US,0,eBay USA,US,https://www.ebay.com,4,false,EBAY-US\n"
    "\n"
    "# keys\n"
    "2=26^https://www.kobrinta.invalid/lang/kobsm4.lng\n"
    "6=26^https://www.ebay.de/itm/%%article_no%%\n"
    "15=26^a\\^b^15^a|x\n"
    "12=\n");

// A smVersion of -1 keeps the source's own sm_version (5 here), and an empty rebase leaves
// addresses alone. On failure the test is marked failed with the writer's error, but the empty
// text is still returned.
QString build(const QString& source, qint32 smVersion = -1, const QString& rebase = QString())
{
    SMWriterOptions options;
    options.smVersion = smVersion;
    options.rebaseUrl = rebase;
    QString error;
    const QString text = f_BuildSMFromSource(source, options, &error);
    EXPECT_FALSE(text.isEmpty()) << error.toStdString();
    return text;
}

// A module made by hand, for lines the writer would never produce.
QString handMade(const QString& head, const QStringList& plainBody)
{
    // Builds a module by hand so tests can feed lines the writer never produces. The head stays
    // plain, and each body line is encrypted with kSMCipherKey and ends in CRLF.
    QString text = head;
    for (const QString& line : plainBody)
        text += f_Encrypt(line, kSMCipherKey) + QStringLiteral("\r\n");
    // The check sum covers everything before it and is written as upper-case hex without leading
    // zeros, followed by CRLF.
    return text + QString::number(quint32(f_CRC32String(text)), 16).toUpper() + QStringLiteral("\r\n");
}

// The same shape the program_version line has once its placeholders are replaced.
QString versionElements()
{
    return QStringLiteral("<major>%1</major><minor>%2</minor><revision>%3</revision>")
        .arg(KOB_VERSION_MAJOR)
        .arg(KOB_VERSION_MINOR)
        .arg(KOB_VERSION_REVISION);
}

QString sourceDir()
{
    return QStringLiteral(KOB_SOURCE_DIR);
}

// Relative to the test executable. The build places the shipped module there, as the test of the
// shipped module checks.
QString builtAppDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/");
}

class LanguageModule : public ::testing::Test {
protected:
    // Every global is reset so no test sees the module an earlier test loaded. g_SMCheckPending
    // starts true so that an update is allowed.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_SMFile = g_DataPath + QStringLiteral("kobsm4.lng");
        g_AppPath = builtAppDir();
        g_SMLoaded = false;
        g_SMVersion = 0;
        g_SMProgramVersion.clear();
        g_SMCheckPending = true;
        g_HTMLKeyPool->Reset();
        (*g_CurrencyPool).Reset();
        (*g_CountryPool).Reset();
        (*g_SiteIDPool).Reset();
        // Records each URL and reports no error text. Once the queue is empty it returns an empty
        // page, which the update tests treat as a failed download.
        setSMPageFetcher([this](const QString& url, QString& errorText) {
            requested << url;
            errorText.clear();
            return pages.isEmpty() ? QString() : pages.takeFirst();
        });
    }
    // Removes the fetcher so later tests cannot reach this fixture after it is gone.
    void TearDown() override { setSMPageFetcher(nullptr); }

    // Writes the text as cp1252 bytes, the same encoding the shipped file is compared in.
    void install(const QString& moduleText) { writeBytes(g_SMFile, cp1252::encode(moduleText)); }

    QTemporaryDir dir;
    // Every URL the fetcher was asked for, in order.
    QStringList requested;
    // Pages the fetcher hands out, first in first out.
    QStringList pages;
};

TEST_F(LanguageModule, WriterOutputReadsBackExactly)
{
    const QString text = build(kTestSource);
    // The writer ends header lines with CRLF and has already replaced the version placeholders.
    EXPECT_TRUE(text.startsWith(QStringLiteral("sm_version=5\r\nprogram_version=") + versionElements() +
                                QStringLiteral("\r\n[body]\r\n")));
    install(text);
    ASSERT_TRUE(f_ReadSM());
    EXPECT_TRUE(g_SMLoaded);
    EXPECT_EQ(g_SMVersion, 5);
    EXPECT_EQ(g_SMProgramVersion, versionElements());

    // Pool indexes start at 1.
    ASSERT_EQ((*g_CurrencyPool).GetCount(), 2);
    const clsCurrencyItem* eur = (*g_CurrencyPool).GetItemByIndex(1);
    EXPECT_EQ(eur->ID(), 3);
    EXPECT_EQ(eur->Name(), QStringLiteral("Euro"));
    EXPECT_EQ(eur->HTMLCode(), QStringLiteral("&euro;"));
    EXPECT_EQ(eur->DefaultSiteID(), 77);
    EXPECT_DOUBLE_EQ((*g_CurrencyPool).GetItemByIndex(2)->ExchangeRate(), 0.92);
    EXPECT_EQ((*g_CurrencyPool).GetItemByIndex(2)->TextCode(), QStringLiteral("US $"));
    EXPECT_EQ((*g_CurrencyPool).GLOB_CURRENCY_GERMANY(), 3);

    ASSERT_EQ((*g_CountryPool).GetCount(), 3);
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(2)->Name(), QStringLiteral("Österreich"));
    // A group code is stored wrapped in plus signs, so "eu" becomes "+eu+", and an empty group
    // stays empty.
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(2)->GroupCode(), QStringLiteral("+eu+"));
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(3)->GroupCode(), QString());
    // The DE and WORLDWIDE ids are taken from the entries' codes, 1 and 99.
    EXPECT_EQ((*g_CountryPool).COUNTRYID_DE(), 1);
    EXPECT_EQ((*g_CountryPool).COUNTRYID_WORLDWIDE(), 99);

    ASSERT_EQ((*g_SiteIDPool).GetCount(), 2);
    const clsSiteIDitem* de = (*g_SiteIDPool).GetItemByIndex(1);
    EXPECT_EQ(de->SiteCode(), QStringLiteral("Germany"));
    EXPECT_EQ(de->URL(), QStringLiteral("https://www.ebay.de"));
    EXPECT_EQ(de->CurrencyID(), 3);
    EXPECT_TRUE(de->SupportedByMarketData());
    EXPECT_EQ(de->GlobalID(), QStringLiteral("EBAY-DE"));
    EXPECT_FALSE((*g_SiteIDPool).GetItemByIndex(2)->SupportedByMarketData());
    EXPECT_EQ((*g_SiteIDPool).GLOB_SITE_GERMANY(), 77);

    EXPECT_EQ(f_GetHTMLkeyResult(2, QString()), QStringLiteral("https://www.kobrinta.invalid/lang/kobsm4.lng"));
    EXPECT_EQ(f_GetHTMLkeyResult(6, QString()), QStringLiteral("https://www.ebay.de/itm/%%article_no%%"));
    // "\^" is a plain caret, the bare one separates the steps.
    EXPECT_EQ(g_HTMLKeyPool->GetParameter(15, 0), QStringLiteral("a^b"));
    EXPECT_EQ(f_GetHTMLkeyResult(15, QString()), QStringLiteral("x^b"));
    // An empty key definition holds only its end mark, so step 0 already reads -99 and the result
    // is empty.
    EXPECT_EQ(g_HTMLKeyPool->GetBefehl(12, 0), -99);
    EXPECT_EQ(f_GetHTMLkeyResult(12, QString()), QString());
}

TEST_F(LanguageModule, WriterRebasesAddressesAndSetsTheVersion)
{
    install(build(kTestSource, 9, QStringLiteral("http://127.0.0.1:4711")));
    ASSERT_TRUE(f_ReadSM());
    EXPECT_EQ(g_SMVersion, 9);
    EXPECT_EQ(f_GetHTMLkeyResult(2, QString()), QStringLiteral("http://127.0.0.1:4711/www.kobrinta.invalid/lang/kobsm4.lng"));
    EXPECT_EQ(f_GetHTMLkeyResult(6, QString()), QStringLiteral("http://127.0.0.1:4711/www.ebay.de/itm/%%article_no%%"));
    EXPECT_EQ((*g_SiteIDPool).GetItemByIndex(1)->URL(), QStringLiteral("http://127.0.0.1:4711/www.ebay.de"));
}

TEST_F(LanguageModule, WriterRefusesWhatTheModuleCannotCarry)
{
    const char* bad[] = {
        "sm_version=1\n",                                  // no body
        "sm_version=1\n[body]\n7=26^a^16\n",               // a step without parameter
        "sm_version=1\n[body]\n7=x^a\n",                   // a code that is no number
        "sm_version=1\n[body]\nlist=\xC3\xBF\n",           // code 255 does not survive the cipher
        "sm_version=1\n[body]\nlist=\xE4\xB8\xAD\n",       // no cp1252 code
    };
    // Each bad source must give empty text together with a non-empty error.
    for (const char* source : bad) {
        QString error;
        EXPECT_TRUE(f_BuildSMFromSource(QString::fromUtf8(source), SMWriterOptions(), &error).isEmpty()) << source;
        EXPECT_FALSE(error.isEmpty()) << source;
    }
}

// Builds the shipped source and checks that the result matches, byte for byte, the module the
// build put beside the executable. It then reads the module and checks the fixed key addresses,
// the empty keys and the pool ids.
TEST_F(LanguageModule, ShippedModuleHasTheDefaultContents)
{
    QFile sourceFile(sourceDir() + QStringLiteral("/data/language-module.txt"));
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QString text = build(QString::fromUtf8(sourceFile.readAll()));
    // The build wrote the same module beside the executable.
    EXPECT_EQ(readBytes(builtAppDir() + QStringLiteral("kobsm4.lng")), cp1252::encode(text));

    install(text);
    ASSERT_TRUE(f_ReadSM());
    EXPECT_GE(g_SMVersion, 1);
    EXPECT_EQ(g_SMProgramVersion, versionElements());
    EXPECT_EQ(f_GetHTMLkeyResult(3, QString()), versionElements());
    EXPECT_EQ((*g_SiteIDPool).GLOB_SITE_GERMANY(), 77);
    EXPECT_EQ((*g_SiteIDPool).GetIDByCode(QStringLiteral("Germany")), 77);
    EXPECT_GE((*g_SiteIDPool).GetCount(), 20);
    EXPECT_NE((*g_CurrencyPool).GLOB_CURRENCY_GERMANY(), 0);
    EXPECT_NE((*g_CountryPool).COUNTRYID_DE(), 0);
    EXPECT_NE((*g_CountryPool).COUNTRYID_WORLDWIDE(), 0);

    struct Key {
        int no;
        const char* value;
    };
    const Key keys[] = {
        {1, "https://www.kobrinta.invalid/debug/report.php"},
        {2, "https://www.kobrinta.invalid/lang/kobsm4.lng"},
        {21, "https://www.kobrinta.invalid/rabatt/suche.php"},
        {6, "https://www.ebay.de/itm/%%article_no%%"},
        {16, "https://api.ebay.com/ws/api.dll"},
        {19, "https://svcs.ebay.com/services/search/FindingService/v1"},
        {26, "https://www.ebay.de/sch/i.html?_ssn=%%seller%%"},
        {11, ""}, {12, ""}, {15, ""}, {18, ""}, {4, ""},
    };
    // Each key in the table must yield exactly the listed text, empty for the keys listed with an
    // empty value.
    for (const Key& k : keys)
        EXPECT_EQ(f_GetHTMLkeyResult(k.no, QString()), QString::fromUtf8(k.value)) << k.no;
    EXPECT_TRUE(f_GetHTMLkeyResult(7, QString()).contains(QStringLiteral("%%mkrid%%")));
    EXPECT_TRUE(f_GetHTMLkeyResult(7, QString()).contains(QStringLiteral("%%siteid%%")));
    // The fixed address used when no module is loaded, checked by its ending.
    EXPECT_TRUE(f_SMFallbackURL().endsWith(QStringLiteral(".invalid/lang/kobsm4.lng")));
}

// Decides, case by case, which texts both f_IsValidSMText and f_ReadSM accept, and checks that the
// two agree each time.
TEST_F(LanguageModule, CheckSumAndMarkerDecide)
{
    const QString good = build(kTestSource);
    // 8 is the length of "[body]\r\n", so bodyAt is the first character of the body.
    const qsizetype bodyAt = good.indexOf(QStringLiteral("[body]\r\n")) + 8;
    // The search starts before the final CRLF, so for "…\r\n1A2B\r\n" it finds the CRLF before the
    // sum, and the +2 lands on '1'.
    const qsizetype sumAt = good.lastIndexOf(QStringLiteral("\r\n"), good.size() - 3) + 2;
    auto flip = [&](qsizetype at) {
        QString t = good;
        // Picks a replacement that always differs from the current character, so the text is
        // changed in every case.
        t[at] = t[at] == u'A' ? u'B' : (t[at] == u'0' ? u'1' : u'A');
        return t;
    };
    QString lower = good;
    // Lower-cases only the check-sum line.
    lower.replace(sumAt, good.size() - sumAt, good.mid(sumAt).toLower());
    QString brokenBreak = good;
    // Replaces the '\n' that ends the line before the check sum.
    brokenBreak[sumAt - 1] = u'x';
    const QString noMarker = QStringLiteral("sm_version=1\r\n");

    struct Case {
        const char* what;
        QString text;
        bool valid;
    };
    // Accepted: a missing final CRLF, lower-case hex and an upper-case marker. Rejected: any
    // changed byte, a missing or displaced sum line, and an extra CRLF. A text without a marker is
    // rejected even though its check sum is right.
    const Case cases[] = {
        {"as written", good, true},
        {"without a line break after the check sum", good.chopped(2), true},
        {"lower-case check sum", lower, true},
        {"upper-case marker", handMade(QStringLiteral("sm_version=3\r\n[BODY]\r\n"), {QStringLiteral("7=x")}), true},
        {"byte of the head", flip(3), false},
        {"byte of the body", flip(bodyAt + 5), false},
        {"byte of the check sum", flip(sumAt + 1), false},
        {"line break before the check sum", brokenBreak, false},
        {"no check-sum line", good.left(sumAt), false},
        {"two line breaks after the check sum", good + QStringLiteral("\r\n"), false},
        {"no marker", noMarker + QString::number(quint32(f_CRC32String(noMarker)), 16) + QStringLiteral("\r\n"), false},
        {"empty file", QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_IsValidSMText(c.text), c.valid) << c.what;
        install(c.text);
        EXPECT_EQ(f_ReadSM(), c.valid) << c.what;
    }
}

// A failed read sets g_SMVersion to 0 but keeps the pools and keys of the last good read. A
// missing file also fails.
TEST_F(LanguageModule, FailedReadKeepsTheTablesAndClearsTheVersion)
{
    install(build(kTestSource));
    ASSERT_TRUE(f_ReadSM());
    QString bad = build(kTestSource, 8);
    // Changing a head character makes the check sum fail.
    bad[2] = u'X';
    install(bad);
    EXPECT_FALSE(f_ReadSM());
    EXPECT_EQ(g_SMVersion, 0);
    EXPECT_EQ((*g_CurrencyPool).GetCount(), 2);
    EXPECT_EQ((*g_SiteIDPool).GetCount(), 2);
    EXPECT_EQ(f_GetHTMLkeyResult(6, QString()), QStringLiteral("https://www.ebay.de/itm/%%article_no%%"));

    QFile::remove(g_SMFile);
    EXPECT_FALSE(f_ReadSM());
}

// Character 1 separates the command from the parameter in the read format.
TEST_F(LanguageModule, KeyLinesAsWritten)
{
    const QChar one(1);
    // Lines without a numeric key, "=5" and "x3=…", add nothing, as the final count shows.
    install(handMade(QStringLiteral("sm_version=2\r\n[body]\r\n"),
                     {QStringLiteral("7=26") + one + QStringLiteral("abc"),
                      QStringLiteral("8="),
                      QStringLiteral("9=26") + one + QStringLiteral("a") + one + QStringLiteral("16"),
                      QStringLiteral("10=x") + one + QStringLiteral("a") + one + QStringLiteral("26") + one + QStringLiteral("b"),
                      QStringLiteral("11=26") + one + QStringLiteral("first"),
                      QStringLiteral("11=26") + one + QStringLiteral("second"),
                      QStringLiteral("=5"), QStringLiteral("x3=26") + one + QStringLiteral("no")}));
    ASSERT_TRUE(f_ReadSM());
    const clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    EXPECT_EQ(pool.GetBefehl(7, 0), 26);
    EXPECT_EQ(pool.GetParameter(7, 0), QStringLiteral("abc"));
    EXPECT_EQ(pool.GetBefehl(7, 1), -99);
    EXPECT_EQ(pool.GetBefehl(8, 0), -99);
    EXPECT_EQ(f_GetHTMLkeyResult(9, QString()), QStringLiteral("a"));  // the lone 16 has no parameter
    // A command that is not a number is stored as -99, and the steps after it are still read.
    EXPECT_EQ(pool.GetBefehl(10, 0), -99);                             // "x" is no command
    EXPECT_EQ(pool.GetBefehl(10, 1), 26);
    // A second definition of a key is refused, and the first one stays.
    EXPECT_EQ(f_GetHTMLkeyResult(11, QString()), QStringLiteral("first"));
    // 7: two steps; 8: end mark; 9: one step and the end mark at 2; 10: one step and the end
    // mark; 11: the first definition's two steps.
    EXPECT_EQ(pool.GetCount(), 2 + 1 + 2 + 2 + 2);
}

// Character 8 separates list entries in the read format.
TEST_F(LanguageModule, ListConversions)
{
    const QChar sep(8);
    install(handMade(QStringLiteral("sm_version=2\r\n[body]\r\n"),
                     {QStringLiteral("currency_list=3,Euro,EUR-T,&euro;,EUR-E,EUR,1.5,77") + sep +
                          QStringLiteral("4,Dollar,US $,&#36;,USD,usd,1x,") + sep,
                      QStringLiteral("country_list=5,Österreich,at, EU+efta ") + sep + QStringLiteral("-2,Nirgendwo,xx,") + sep +
                          QStringLiteral("1,Deutschland,de,+eu") + sep + QStringLiteral("99,Weltweit,worldwide"),
                      QStringLiteral("siteid_list=Germany,77,eBay Deutschland,de,https://www.ebay.de,3,ja,EBAY-DE") + sep +
                          QStringLiteral("US,abc,eBay USA,us,https://www.ebay.com,-4,,EBAY-US")}));
    ASSERT_TRUE(f_ReadSM());

    // The trailing separator adds a third, empty currency entry.
    ASSERT_EQ((*g_CurrencyPool).GetCount(), 3);
    const clsCurrencyItem* c1 = (*g_CurrencyPool).GetItemByIndex(1);
    EXPECT_EQ(c1->ID(), 3);
    EXPECT_EQ(c1->TextCode(), QStringLiteral("EUR-T"));
    EXPECT_EQ(c1->HTMLCode(), QStringLiteral("&euro;"));
    EXPECT_EQ(c1->EBAYCode(), QStringLiteral("EUR-E"));
    EXPECT_EQ(c1->ISOCode(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(c1->ExchangeRate(), 1.5);
    EXPECT_EQ(c1->DefaultSiteID(), 77);
    const clsCurrencyItem* c2 = (*g_CurrencyPool).GetItemByIndex(2);
    // A currency's ISO code keeps its case, unlike the country and site codes below.
    EXPECT_EQ(c2->ISOCode(), QStringLiteral("usd"));
    // A rate that is not a number ("1x") reads as 0, and an empty site id reads as -1.
    EXPECT_DOUBLE_EQ(c2->ExchangeRate(), 0.0);
    EXPECT_EQ(c2->DefaultSiteID(), -1);
    const clsCurrencyItem* empty = (*g_CurrencyPool).GetItemByIndex(3);  // after the trailing separator
    EXPECT_EQ(empty->ID(), 0);
    EXPECT_EQ(empty->Name(), QString());
    EXPECT_EQ(empty->DefaultSiteID(), -1);
    EXPECT_EQ((*g_CurrencyPool).GLOB_CURRENCY_GERMANY(), 3);

    ASSERT_EQ((*g_CountryPool).GetCount(), 4);
    // Country codes are upper-cased. The group " EU+efta " is trimmed, lower-cased and wrapped to
    // "+eu+efta+".
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(1)->ISOCode(), QStringLiteral("AT"));
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(1)->GroupCode(), QStringLiteral("+eu+efta+"));
    // Negative ids are kept, and "+eu" gets only the missing closing plus.
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(2)->ID(), -2);
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(2)->GroupCode(), QString());
    EXPECT_EQ((*g_CountryPool).GetItemByIndex(3)->GroupCode(), QStringLiteral("+eu+"));
    EXPECT_EQ((*g_CountryPool).COUNTRYID_DE(), 1);
    // The lower-case code "worldwide" still sets the WORLDWIDE id.
    EXPECT_EQ((*g_CountryPool).COUNTRYID_WORLDWIDE(), 99);

    ASSERT_EQ((*g_SiteIDPool).GetCount(), 2);
    const clsSiteIDitem* s1 = (*g_SiteIDPool).GetItemByIndex(1);
    EXPECT_EQ(s1->ISOCode(), QStringLiteral("DE"));
    // "ja" counts as supported and an empty field as not. A site id of "abc" and a currency of -4
    // both read as 0.
    EXPECT_TRUE(s1->SupportedByMarketData());
    EXPECT_EQ(s1->CurrencyID(), 3);
    const clsSiteIDitem* s2 = (*g_SiteIDPool).GetItemByIndex(2);
    EXPECT_EQ(s2->ID(), 0);
    EXPECT_EQ(s2->CurrencyID(), 0);
    EXPECT_EQ(s2->ISOCode(), QStringLiteral("US"));
    EXPECT_FALSE(s2->SupportedByMarketData());
    EXPECT_EQ((*g_SiteIDPool).GLOB_SITE_GERMANY(), 77);
}

// A second entry under a present key is refused by its table; the report carries the table's
// own error and the entry, and the rest of the module stays in force.
TEST_F(LanguageModule, RefusedEntriesReportTheKeyInUseError)
{
    // Separators of the read format: 8 between list entries, 1 between key steps.
    const QChar sep(8);
    const QChar one(1);
    struct Case {
        const char* name;
        QString bodyLine;
        QString entry;
        int reports;  // one per refused add
    };
    const Case cases[] = {
        {"currency id twice", QStringLiteral("currency_list=3,Euro,EUR,&euro;,EUR,EUR,1,77") + sep +
                                  QStringLiteral("3,Nochmal,X,X,X,XXX,1,0"),
         QStringLiteral("3,Nochmal,X,X,X,XXX,1,0"), 1},
        {"country id twice", QStringLiteral("country_list=1,Deutschland,DE,eu") + sep + QStringLiteral("1,Doppelt,XX,"),
         QStringLiteral("1,Doppelt,XX,"), 1},
        {"site code twice", QStringLiteral("siteid_list=Germany,77,eBay Deutschland,DE,u,3,ja,EBAY-DE") + sep +
                                QStringLiteral("GERMANY,78,Doppelt,AT,u,3,ja,EBAY-AT"),
         QStringLiteral("GERMANY,78,Doppelt,AT,u,3,ja,EBAY-AT"), 1},
        // the step and the end mark of the second definition
        {"key defined twice", QStringLiteral("11=26") + one + QStringLiteral("second"),
         QStringLiteral("11=26") + one + QStringLiteral("second"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both report files are removed so the endsWith check sees only this case's report.
        QFile::remove(g_DataPath + QStringLiteral("runtime.txt"));
        QFile::remove(g_DataPath + QStringLiteral("runtime2.txt"));
        RecordingMessageService boxes;
        // Key 11 is defined first in every case, so the key case is a second definition of it.
        install(handMade(QStringLiteral("sm_version=2\r\n[body]\r\n"),
                         {QStringLiteral("11=26") + one + QStringLiteral("first"), c.bodyLine}));
        ASSERT_TRUE(f_ReadSM());
        ASSERT_EQ(boxes.boxes.size(), c.reports);
        // The report names f_ReadSM as the module and 457 as the code.
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("\r\nModul: f_ReadSM\r\n")));
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("\r\nCode: 457\r\n")));
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(
            QStringLiteral("Description: Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet")));
        // runtime2.txt ends with the refused entry on its own line.
        EXPECT_TRUE(f_ReadFile(g_DataPath + QStringLiteral("runtime2.txt")).endsWith(QStringLiteral("\r\n") + c.entry));
        // The rest of the module stays loaded: key 11 keeps its first definition, and the version
        // is set.
        EXPECT_EQ(f_GetHTMLkeyResult(11, QString()), QStringLiteral("first"));
        EXPECT_EQ(g_SMVersion, 2);
    }
}

// The name is matched regardless of case, and spaces around the name and the value are trimmed.
// The first fitting line wins, and the value may contain "=". A hit glued to a letter, as in
// xsm_version or sm_versionx, does not count, and neither does a name with no "=" after it.
TEST(LanguageModuleParameters, HeaderParameterLookup)
{
    struct Case {
        const char* text;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"a=1\r\n  SM_VERSION = 12 \r\nb=2", "sm_version", "12"},
        {"xsm_version=3\r\nsm_version=5\r\n", "sm_version", "5"},
        {"xsm_version=3", "sm_version", ""},
        {"foo=sm_version\r\nsm_version=4", "sm_version", "4"},
        {"a=1\r\nname=x=y\r\n", "NAME", "x=y"},
        {"v=1\r\nv=2", "v", "1"},
        {"program_version=<major>4</major>", "program_version", "<major>4</major>"},
        // A search goes on behind the previous occurrence, and the line is taken from there.
        {"x sm_version sm_version=7", "sm_version", "7"},
        {"sm_version\r\n  sm_version  = 8 \r\n", "sm_version", "8"},
        {"sm_versionx=1\r\nsm_version", "sm_version", ""},
        {"a=1\r\nsm_version", "sm_version", ""},
        {"sm_version=1", " sm_version", ""},
        {"nothing here", "sm_version", ""},
        {"", "sm_version", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_GetHTMLKEYheaderParm(QString::fromUtf8(c.text), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
            << c.text;
}

// With the once-per-run flag cleared, the update returns -1 at once: no request, and nothing
// written.
TEST_F(LanguageModule, UpdateRunsOncePerRun)
{
    g_SMCheckPending = false;
    pages << build(kTestSource, 6);
    EXPECT_EQ(f_UpdateLanguageModul(), -1);
    EXPECT_TRUE(requested.isEmpty());
    EXPECT_FALSE(f_FileExists(g_SMFile));
}

// With no module loaded, the update fetches f_SMFallbackURL, installs the page, returns 1 and
// clears the flag, so a second call returns -1.
TEST_F(LanguageModule, UpdateWithoutModuleUsesTheFixedAddress)
{
    pages << build(kTestSource);
    EXPECT_EQ(f_UpdateLanguageModul(), 1);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0], f_SMFallbackURL());
    EXPECT_EQ(g_SMVersion, 5);
    EXPECT_FALSE(g_SMCheckPending);
    EXPECT_EQ(f_UpdateLanguageModul(), -1);
}

// The page is fetched from key 2 of the loaded module. Its sm_version equals the loaded one, so
// the update returns 0 and leaves the file and keys untouched.
TEST_F(LanguageModule, UpdateSameVersionLeavesEverything)
{
    const QString current = build(kTestSource);
    install(current);
    ASSERT_TRUE(f_ReadSM());
    const QByteArray before = readBytes(g_SMFile);
    pages << build(kTestSource + QStringLiteral("99=26^other\n"));
    EXPECT_EQ(f_UpdateLanguageModul(), 0);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0], QStringLiteral("https://www.kobrinta.invalid/lang/kobsm4.lng"));  // key 2
    EXPECT_EQ(readBytes(g_SMFile), before);
    EXPECT_EQ(f_GetHTMLkeyResult(99, QString()), QString());
}

TEST_F(LanguageModule, UpdateInstallsANewerModule)
{
    install(build(kTestSource));
    ASSERT_TRUE(f_ReadSM());
    QString source = kTestSource;
    // Renaming the old siteid_list line leaves the newer module with the single Austria site.
    source.replace(QStringLiteral("siteid_list="), QStringLiteral("siteid_list=Austria,16,eBay Österreich,AT,https://www.ebay.at,3,true,EBAY-AT\nold_list="));
    const QString newer = build(source, 6);
    pages << newer;
    // Version 6 replaces the file, reloads every table and leaves no .neu file behind.
    EXPECT_EQ(f_UpdateLanguageModul(), 1);
    EXPECT_EQ(readBytes(g_SMFile), cp1252::encode(newer));
    EXPECT_EQ(g_SMVersion, 6);
    EXPECT_EQ((*g_SiteIDPool).GetCount(), 1);
    EXPECT_EQ((*g_SiteIDPool).GetItemByIndex(1)->GlobalID(), QStringLiteral("EBAY-AT"));
    EXPECT_FALSE(f_FileExists(g_SMFile + QStringLiteral(".neu")));
}

// Each failure returns 2 and leaves the installed file, its version and its tables as they were,
// with no .neu file left over.
TEST_F(LanguageModule, UpdateFailuresKeepTheModuleInUse)
{
    install(build(kTestSource));
    ASSERT_TRUE(f_ReadSM());
    const QByteArray before = readBytes(g_SMFile);
    QString damaged = build(kTestSource, 7);
    // Changes a character inside the first body line, two characters past the marker's CRLF, so
    // only the check sum catches it.
    damaged[damaged.indexOf(QStringLiteral("[body]")) + 10] = u'Z';

    struct Case {
        const char* what;
        QString page;
    };
    const Case cases[] = {
        {"empty page", QString()},
        {"no sm_version", QStringLiteral("<html>Not found</html>")},
        {"sm_version 0", build(kTestSource, 0)},
        {"sm_version not a number", QStringLiteral("sm_version=neu\r\n[body]\r\n")},
        {"bad check sum", damaged},
    };
    for (const Case& c : cases) {
        // Set again for each case because a run clears it.
        g_SMCheckPending = true;
        pages = {c.page};
        EXPECT_EQ(f_UpdateLanguageModul(), 2) << c.what;
        EXPECT_EQ(readBytes(g_SMFile), before) << c.what;
        EXPECT_EQ(g_SMVersion, 5) << c.what;
        EXPECT_EQ((*g_CurrencyPool).GetCount(), 2) << c.what;
        EXPECT_FALSE(f_FileExists(g_SMFile + QStringLiteral(".neu"))) << c.what;
    }
    // The module still on disk is still valid.
    EXPECT_TRUE(f_ReadSM());
}

// Builds the expected prompt, which contains the current path in g_SMFile.
QString alarmText()
{
    return QStringLiteral("Das Kobrinta Sprachmodul ist ungültig oder nicht vorhanden!\r\n\r\n"
                          "Entweder wurde versucht, die Datei '") +
           g_SMFile +
           QStringLiteral("' manuell zu ändern, oder ein Programm (z.B. Internet Security, PopUp-Killer, o.ä.) hat die "
                          "Datei beim Empfang modifiziert.\r\n\r\n"
                          "Bitte stelle sicher, daß keine Programme im Hintergrund die von Kobrinta empfangenen Daten "
                          "beeinflussen! Weitere Informationen dazu findest Du in der Programmhilfe.\r\n\r\n"
                          "Kobrinta muß nun das aktuelle Sprachmodul vom Kobrinta Server laden, um korrekt arbeiten zu "
                          "können (Internetverbindung wird vorausgesetzt). Wird das Sprachmodul nicht geladen, kann das "
                          "Programm nicht fortgesetzt werden.\r\n\r\n"
                          "Soll das Sprachmodul nun geladen werden (empfohlen)?");
}

// The first download returns an empty page, so the alarm asks again, and the second download loads
// the module. This runs even with the once-per-run flag cleared.
TEST_F(LanguageModule, AlarmAsksUntilTheDownloadWorks)
{
    RecordingMessageService boxes;
    g_SMCheckPending = false;
    pages << QString() << build(kTestSource);
    s_SMfileAlarm();
    ASSERT_EQ(boxes.boxes.size(), 2);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.prompt, alarmText());
        EXPECT_EQ(box.style, vbOKCancel | vbExclamation);
        EXPECT_EQ(box.title, QStringLiteral("Kobrinta Sprachmodul ungültig"));
    }
    EXPECT_EQ(requested.size(), 2);
    EXPECT_TRUE(g_SMLoaded);
    EXPECT_EQ(g_SMVersion, 5);
}

TEST_F(LanguageModule, AlarmCancelEndsTheProgram)
{
    // The threadsafe style runs the death test in a fresh run of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingMessageService boxes;
            boxes.defaultAnswer = vbCancel;
            s_SMfileAlarm();
            std::_Exit(3);  // not reached: Cancel ends the program
        },
        ::testing::ExitedWithCode(0), "");
}

// A data folder without a module gets a byte copy of the shipped one, with no message box and no
// download.
TEST_F(LanguageModule, FreshDataFolderGetsTheShippedModule)
{
    RecordingMessageService boxes;
    ASSERT_FALSE(f_FileExists(g_SMFile));
    EXPECT_TRUE(s_InstallShippedSM());
    EXPECT_EQ(readBytes(g_SMFile), readBytes(g_AppPath + QStringLiteral("kobsm4.lng")));
    ASSERT_TRUE(f_ReadSM());  // so start-up never reaches the alarm
    EXPECT_EQ((*g_SiteIDPool).GLOB_SITE_GERMANY(), 77);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(requested.isEmpty());
}

// A valid module of its own is kept. A damaged one is replaced by the shipped copy. With no
// shipped file, nothing is written and the call returns false.
TEST_F(LanguageModule, ShippedModuleReplacesOnlyAnInvalidOne)
{
    const QString own = build(kTestSource, 12);
    install(own);
    EXPECT_FALSE(s_InstallShippedSM());
    EXPECT_EQ(readBytes(g_SMFile), cp1252::encode(own));

    QString damaged = own;
    damaged[1] = u'X';
    install(damaged);
    EXPECT_TRUE(s_InstallShippedSM());
    EXPECT_EQ(readBytes(g_SMFile), readBytes(g_AppPath + QStringLiteral("kobsm4.lng")));

    QFile::remove(g_SMFile);
    g_AppPath = g_DataPath + QStringLiteral("nowhere/");
    EXPECT_FALSE(s_InstallShippedSM());
    EXPECT_FALSE(f_FileExists(g_SMFile));
}

// The shipped module, version 20, replaces an own module of version 12 or 19 but not one of
// version 20 or 21. The folder never keeps a second kobsm4.lng* file, hidden ones included.
TEST_F(LanguageModule, ANewerShippedModuleReplacesAnOlderValidOne)
{
    g_AppPath = g_DataPath + QStringLiteral("program/");
    ASSERT_TRUE(QDir().mkpath(g_AppPath));
    const QString shipped = build(kTestSource, 20);
    writeBytes(g_AppPath + QStringLiteral("kobsm4.lng"), cp1252::encode(shipped));
    struct Case {
        qint32 own;
        bool replaced;
    };
    for (const Case c : {Case{12, true}, Case{19, true}, Case{20, false}, Case{21, false}}) {
        SCOPED_TRACE(c.own);
        const QString own = build(kTestSource, c.own);
        install(own);
        EXPECT_EQ(s_InstallShippedSM(), c.replaced);
        EXPECT_EQ(readBytes(g_SMFile), cp1252::encode(c.replaced ? shipped : own));
        EXPECT_EQ(QDir(g_DataPath).entryList(QStringList{QStringLiteral("kobsm4.lng*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("kobsm4.lng")});
    }
}

TEST_F(LanguageModule, AnInstalledProgramTakesItsModuleFromItsDataFolder)
{
    // <prefix>/bin/kobrinta and <prefix>/share/kobrinta/kobsm4.lng, as the installation lays them.
    const QString prefix = g_DataPath + QStringLiteral("prefix/");
    g_AppPath = prefix + QStringLiteral("bin/");
    ASSERT_TRUE(QDir().mkpath(g_AppPath));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("share/kobrinta")));
    const QString shipped = build(kTestSource, 20);
    writeBytes(prefix + QStringLiteral("share/kobrinta/kobsm4.lng"), cp1252::encode(shipped));
    // From an app path ending in bin/, the shipped file is looked for under the sibling share
    // folder.
    EXPECT_EQ(f_ShippedSMFile(), prefix + QStringLiteral("share/kobrinta/kobsm4.lng"));
    EXPECT_TRUE(s_InstallShippedSM());
    EXPECT_EQ(readBytes(g_SMFile), cp1252::encode(shipped));
}

// Without a shipped module the call returns false and creates no module file.
TEST_F(LanguageModule, NoShippedModuleLeavesTheFolderAlone)
{
    g_AppPath = g_DataPath + QStringLiteral("nowhere/");
    EXPECT_FALSE(s_InstallShippedSM());
    EXPECT_FALSE(f_FileExists(g_SMFile));
}

} // namespace
