// The category update against the loopback server standing in for eBay's Trading API: the
// requests it sends, the file it writes, and that every failure leaves the file as it was and
// nothing queued behind it.
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/DataFile.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "model/categoryupdate.h"
#include "platform/clock.h"
#include "support/ChannelPoolFixture.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"
#include "support/UnreadableFile.h"
#include "transfer/clsDLbuffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const QByteArray kApiPath = "/api.ebay.com/ws/api.dll";

QByteArray answer(const QByteArray& inner, const QByteArray& ack = "Success")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetCategoriesResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
           "<Timestamp>2026-12-12T09:00:00.000Z</Timestamp><Ack>" +
           ack + "</Ack><Version>1193</Version><Build>E1193_CORE</Build>" + inner + "</GetCategoriesResponse>";
}

QByteArray versionAnswer(const QByteArray& version)
{
    return answer("<CategoryVersion>" + version + "</CategoryVersion><UpdateTime>2026-11-30T10:00:00.000Z</UpdateTime>");
}

struct Cat {
    QByteArray id;
    QByteArray parent;
    QByteArray name; // as it stands in the XML
};

QByteArray categoriesAnswer(const QList<Cat>& cats, const QByteArray& count)
{
    QByteArray b = "<CategoryArray>";
    for (const Cat& c : cats)
        b += "<Category><BestOfferEnabled>true</BestOfferEnabled><CategoryID>" + c.id +
             "</CategoryID><CategoryLevel>1</CategoryLevel><CategoryName>" + c.name +
             "</CategoryName><CategoryParentID>" + c.parent + "</CategoryParentID></Category>";
    b += "</CategoryArray>";
    if (!count.isNull())
        b += "<CategoryCount>" + count + "</CategoryCount>";
    return answer(b + "<CategoryVersion>123457</CategoryVersion>");
}

// Two main categories, answered in this order; their subtrees, each headed by the main
// category itself (eBay gives it itself as parent).
const QByteArray kMains = categoriesAnswer({{"11116", "11116", "Auto &amp; Motorrad"},
                                            {"353", "353", "Antiquit\xc3\xa4ten &amp; Kunst"}},
                                           "2");
const QByteArray kAutoTree = categoriesAnswer({{"11116", "11116", "Auto &amp; Motorrad"},
                                               {"9801", "11116", "Autoteile"},
                                               {"131090", "9801", "Bremsen &amp;quot;Sport&amp;quot;"},
                                               {"9802", "11116", "Werkzeug"}},
                                              "4");
const QByteArray kArtTree =
    categoriesAnswer({{"353", "353", "Antiquit\xc3\xa4ten &amp; Kunst"}, {"1000", "353", "Bilder"}}, "2");

// The file that run writes on 12.12.2026.
const QByteArray kWritten = "123457;12.12.2026\r\n"
                            "2B57;0;Auto & Motorrad\r\n"
                            "15A;0;Antiquit\xe4ten & Kunst\r\n"
                            "2672;2B6C;Autoteile\r\n"
                            "20029;2649;Bremsen \"Sport\"\r\n"
                            "2671;2B6C;Werkzeug\r\n"
                            "3D3;161;Bilder\r\n";

const QByteArray kOldFile = "1;01.01.2020\r\n2B57;0;Auto & Motorrad\r\n";

const QString kSite = QStringLiteral("<CategorySiteID>77</CategorySiteID>");

QString subtreeBody(const char* parent)
{
    return kSite + QStringLiteral("<CategoryParent>") + QLatin1String(parent) +
           QStringLiteral("</CategoryParent><DetailLevel>ReturnAll</DetailLevel><ViewAllNodes>true</ViewAllNodes>");
}

class CategoryUpdate : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        g_SMCheckPending = false;
        g_ErrorPool->Clear();
        s_ClearCategoryTree();
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC));
        ui.showState = [this](const QString& text) {
            states << text;
            if (onState)
                onState(text);
        };
        ui.fillCombo = [this](qint32 id) { comboFills << id; };
    }
    void TearDown() override
    {
        s_ClearCategoryTree();
        ChannelPoolFixture::TearDown();
    }

    void answerWith(const QList<QByteArray>& bodies)
    {
        QList<LoopbackResponse> attempts;
        for (const QByteArray& b : bodies)
            attempts << LoopbackResponse::ok(b, "text/xml;charset=UTF-8");
        server.script(kApiPath, attempts);
    }
    // What each request asked for: the part of its body inside the envelope.
    QStringList requestInputs() const
    {
        QStringList inputs;
        for (const LoopbackRequest& r : server.requestsFor(kApiPath)) {
            const QString body = QString::fromUtf8(r.body);
            const qsizetype from = body.indexOf(QStringLiteral("</RequesterCredentials>"));
            const qsizetype to = body.lastIndexOf(QStringLiteral("</GetCategoriesRequest>"));
            inputs << (from < 0 || to < 0 ? body : body.mid(from + 23, to - from - 23));
            EXPECT_EQ(r.header("X-EBAY-API-CALL-NAME"), "GetCategories");
            EXPECT_EQ(r.header("X-EBAY-API-SITEID"), "77");
        }
        return inputs;
    }
    QStringList logTexts() const
    {
        QStringList texts;
        for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i)
            texts << g_ErrorPool->Item(i)->ErrorMsg();
        return texts;
    }
    // Nothing of the run is left: no transfer queued or running, no answer waiting.
    void expectNothingLeftBehind()
    {
        pumpFor(100);
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
        EXPECT_TRUE(pool->busyKeys().isEmpty());
    }

    CatUpdateUi ui;
    QStringList states;
    QList<qint32> comboFills;
    std::function<void(const QString&)> onState;
    RecordingMessageService boxes;
};

TEST_F(CategoryUpdate, CurrentFileNeedsOneRequestAndIsNotWritten)
{
    const QByteArray current = "123457;30.11.2026\r\n2B57;0;Auto & Motorrad\r\n";
    writeBytes(g_CatFile, current);
    answerWith({versionAnswer("123457")});

    EXPECT_FALSE(s_UpdateCategorysAPI(0, 0, ui));

    EXPECT_EQ(requestInputs(), QStringList{kSite});
    EXPECT_EQ(readBytes(g_CatFile), current);
    EXPECT_EQ(states, (QStringList{QStringLiteral("Überprüfe, ob neue Daten vorliegen ..."),
                                   QStringLiteral("Kategoriestruktur ist aktuell, kein Update erforderlich.")}));
    EXPECT_TRUE(comboFills.isEmpty());
    EXPECT_FALSE(f_CategoryTreeHasNodes());
}

TEST_F(CategoryUpdate, NewerVersionFetchesEveryMainCategorysSubtreeAndWritesTheFile)
{
    // No file yet: its version counts as 0.
    answerWith({versionAnswer("123457"), kMains, kAutoTree, kArtTree});
    QList<qint32> shownTree;
    setCategoryTreeView([&shownTree](qint32 id) { shownTree << id; });

    EXPECT_TRUE(s_UpdateCategorysAPI(353, 9801, ui));
    setCategoryTreeView({});

    EXPECT_EQ(requestInputs(),
              (QStringList{kSite,
                           kSite + QStringLiteral("<DetailLevel>ReturnAll</DetailLevel><LevelLimit>1</LevelLimit>"),
                           subtreeBody("11116"), subtreeBody("353")}));
    EXPECT_EQ(readBytes(g_CatFile), kWritten);
    EXPECT_EQ(states, (QStringList{QStringLiteral("Überprüfe, ob neue Daten vorliegen ..."),
                                   QStringLiteral("Lese Hauptkategorien ..."), QStringLiteral("Lese 4 Kategorien ..."),
                                   QStringLiteral("Lese Kategorie \"Auto & Motorrad\" (1 von 2)"),
                                   QStringLiteral("Lese 2 Kategorien ..."),
                                   QStringLiteral("Lese Kategorie \"Antiquitäten & Kunst\" (2 von 2)"),
                                   QStringLiteral("Speichere Kategorien ..."),
                                   QStringLiteral("Lese Kategorien in Speicher ..."),
                                   QStringLiteral("Kategorienupdate erfolgreich ausgeführt.")}));
    // The tree and then the combo come from the new file, the earlier choices selected.
    EXPECT_EQ(shownTree, QList<qint32>{9801});
    EXPECT_EQ(comboFills, QList<qint32>{353});
    EXPECT_EQ(f_GetFullCatPathByID(131090), QStringLiteral("Auto & Motorrad / Autoteile / Bremsen \"Sport\""));
    EXPECT_TRUE(logTexts().isEmpty());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    expectNothingLeftBehind();
}

// A file that cannot be read holds nothing of the user's: the update the user asked for
// replaces it by the complete new tree, whatever version it may have held, and reads it.
TEST_F(CategoryUpdate, AFileThatCannotBeReadIsToldAndReplacedByTheUpdate)
{
    s_ForgetDataFiles();
    writeBytes(g_CatFile, "999999;01.01.2030\r\n2B57;0;Auto & Motorrad\r\n");
    answerWith({versionAnswer("123457"), kMains, kAutoTree, kArtTree});
    {
        UnreadableFile locked(g_CatFile);
        EXPECT_TRUE(s_UpdateCategorysAPI(0, 0, ui));
        EXPECT_EQ(f_GetFullCatPathByID(131090), QStringLiteral("Auto & Motorrad / Autoteile / Bremsen \"Sport\""));
        // The new file does not keep the old one's refusal of its owner's reading.
        EXPECT_TRUE(QFile::permissions(g_CatFile) & QFileDevice::ReadOwner);
    }
    EXPECT_EQ(readBytes(g_CatFile), kWritten);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(f_FileNotReadText(g_CatFile, QString()))) << boxes.boxes[0].prompt.toStdString();
    EXPECT_FALSE(g_CatData.unreadable());
    expectNothingLeftBehind();
}

// What is no file in the file's place is never replaced: the box at reading names it and says
// that it must be moved away, and the update fails at once, saying why, without a request.
TEST_F(CategoryUpdate, WhatIsNoFileInTheFilesPlaceIsNamedAndNeverReplaced)
{
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::function<bool()> stillThere;
    };
    const QString catFile = g_CatFile;
    const QByteArray native = QFile::encodeName(catFile);
    const Case cases[] = {
        {"ein Ordner", [&] { return QDir().mkpath(catFile + QStringLiteral("/innen")); },
         [&] { return QFileInfo(catFile + QStringLiteral("/innen")).isDir(); }},
        {"eine Verknüpfung ins Leere",
         [&] { return QFile::link(catFile + QStringLiteral(".nirgends"), catFile); },
         [&] { return QFileInfo(catFile).isSymLink() && !QFileInfo::exists(catFile + QStringLiteral(".nirgends")); }},
        {"eine benannte Pipe", [&] { return ::mkfifo(native.constData(), 0600) == 0; },
         [&] {
             struct stat at {};
             return ::lstat(native.constData(), &at) == 0 && S_ISFIFO(at.st_mode);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_ForgetDataFiles();
        boxes.boxes.clear();
        server.reset();
        QFile::remove(catFile);
        ASSERT_TRUE(c.make());
        answerWith({versionAnswer("123457"), kMains, kAutoTree, kArtTree});
        EXPECT_FALSE(f_ReadMainCategories().has_value());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt,
                  f_FileNotReadText(catFile, QString()) + QStringLiteral("\r\n\r\nAn ihrer Stelle steht ")
                      + QString::fromUtf8(c.what)
                      + QStringLiteral(". Die Kategorien fehlen, bis dieser Eintrag verschoben oder umbenannt ist; "
                                       "eine Aktualisierung der Kategorien ersetzt nur eine gewöhnliche Datei."));

        EXPECT_FALSE(s_UpdateCategorysAPI(0, 0, ui));
        EXPECT_TRUE(server.requestsFor(kApiPath).isEmpty());
        ASSERT_FALSE(states.isEmpty());
        EXPECT_EQ(states.last(), QStringLiteral("Kategorien-Update gescheitert"));
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[1].prompt,
                  QStringLiteral("An der Stelle der Datei ") + catFile + QStringLiteral(" steht ")
                      + QString::fromUtf8(c.what)
                      + QStringLiteral(". Kobrinta ersetzt nur eine gewöhnliche Datei: Bitte verschieben oder "
                                       "benennen Sie diesen Eintrag um und aktualisieren Sie die Kategorien dann "
                                       "erneut."));
        EXPECT_TRUE(c.stillThere());
        if (QFileInfo(catFile).isDir() && !QFileInfo(catFile).isSymLink())
            ASSERT_TRUE(QDir(catFile).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(catFile));
    }
    s_ForgetDataFiles();
}

// A line break in a category name must not start a line of its own in the file: no false main
// category reaches the combo or the tree, no line is cut, the tree reads without a complaint.
TEST_F(CategoryUpdate, LineBreaksInANameStayInItsLine)
{
    struct Case {
        const char* name; // as it stands in the XML
        QString kept;
    };
    const Case cases[] = {
        {"Kunst&#13;&#10;2B57;0;Eingeschleust", QStringLiteral("Kunst 2B57;0;Eingeschleust")},
        {"Kunst&#13;Bilder", QStringLiteral("Kunst Bilder")},
        {"Kunst&#10;Bilder", QStringLiteral("Kunst Bilder")},
        {"Kunst&#10;&#10;Bilder&#13;", QStringLiteral("Kunst  Bilder ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(g_CatFile);
        s_ClearCategoryTree();
        server.reset();
        const QByteArray artTree =
            categoriesAnswer({{"353", "353", "Antiquit\xc3\xa4ten &amp; Kunst"}, {"1000", "353", c.name}}, "2");
        answerWith({versionAnswer("123457"), kMains, kAutoTree, artTree});

        EXPECT_TRUE(s_UpdateCategorysAPI(0, 0, ui));

        const QByteArray file = readBytes(g_CatFile);
        EXPECT_EQ(file.count("\r\n"), kWritten.count("\r\n"));
        EXPECT_EQ(file.count('\r'), file.count('\n'));
        QStringList mains;
        for (const CatEntry& m : f_ReadMainCategories().value_or(QList<CatEntry>()))
            mains << m.name;
        EXPECT_EQ(mains, (QStringList{QStringLiteral("Auto & Motorrad"), QStringLiteral("Antiquitäten & Kunst")}));
        EXPECT_EQ(f_SearchCatNameByID(1000), c.kept);
        EXPECT_EQ(f_GetFullCatPathByID(1000), QStringLiteral("Antiquitäten & Kunst / ") + c.kept);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_TRUE(logTexts().isEmpty());
    }
}

// A passing fault of one subtree call (an empty page) sends that call again; the other
// subtree's answer is read meanwhile, so its main category comes first in the file.
TEST_F(CategoryUpdate, SubtreeCallThatFailsOnceIsSentAgain)
{
    answerWith({versionAnswer("123457"), kMains, QByteArray(), kArtTree, kAutoTree});

    EXPECT_TRUE(s_UpdateCategorysAPI(0, 0, ui));

    EXPECT_EQ(requestInputs().mid(2), (QStringList{subtreeBody("11116"), subtreeBody("353"), subtreeBody("11116")}));
    EXPECT_EQ(readBytes(g_CatFile), "123457;12.12.2026\r\n"
                                    "15A;0;Antiquit\xe4ten & Kunst\r\n"
                                    "2B57;0;Auto & Motorrad\r\n"
                                    "3D3;161;Bilder\r\n"
                                    "2672;2B6C;Autoteile\r\n"
                                    "20029;2649;Bremsen \"Sport\"\r\n"
                                    "2671;2B6C;Werkzeug\r\n");
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Leere Seite empfangen")});
    expectNothingLeftBehind();
}

// Each failure ends the run with "gescheitert", an event-log entry, the old file untouched and
// no transfer left.
TEST_F(CategoryUpdate, FailuresLeaveTheFileAsItWas)
{
    const QByteArray failure86 =
        answer("<Errors><ShortMessage>Kategorie.</ShortMessage><LongMessage>Category not found.</LongMessage>"
               "<ErrorCode>86</ErrorCode><SeverityCode>Error</SeverityCode></Errors>",
               "Failure");
    const struct {
        const char* name;
        QList<QByteArray> answers;
        int requests;
        const char* entry;
    } cases[] = {
        {"version missing", {answer("<UpdateTime>2026-11-30T10:00:00.000Z</UpdateTime>")}, 1,
         "API: Kategorieversion nicht gefunden"},
        {"main count missing",
         {versionAnswer("123457"), categoriesAnswer({{"11116", "11116", "Auto"}}, QByteArray())}, 2,
         "API: Anzahl Hauptkategorien nicht gefunden"},
        {"main count differs from the categories sent",
         {versionAnswer("123457"), categoriesAnswer({{"11116", "11116", "Auto"}, {"353", "353", "Kunst"}}, "3")}, 2,
         "API: Anzahl Hauptkategorien inkonsistent"},
        {"no main categories", {versionAnswer("123457"), categoriesAnswer({}, "0")}, 2,
         "API: Keine Hauptkategorien empfangen"},
        {"error in a subtree", {versionAnswer("123457"), kMains, kAutoTree, failure86}, 4,
         "Die ausgewählte Kategorie existiert nicht. Bitte führe ein Kategorienupdate aus."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        states.clear();
        g_ErrorPool->Clear();
        writeBytes(g_CatFile, kOldFile);
        answerWith(c.answers);

        EXPECT_FALSE(s_UpdateCategorysAPI(0, 0, ui));

        EXPECT_EQ(readBytes(g_CatFile), kOldFile);
        EXPECT_EQ(server.requestsFor(kApiPath).size(), c.requests);
        ASSERT_FALSE(states.isEmpty());
        EXPECT_EQ(states.last(), QStringLiteral("Kategorien-Update gescheitert"));
        EXPECT_TRUE(logTexts().contains(QString::fromUtf8(c.entry))) << logTexts().join(u'|').toStdString();
        EXPECT_TRUE(comboFills.isEmpty());
        EXPECT_FALSE(f_CategoryTreeHasNodes());
        expectNothingLeftBehind();
    }
}

TEST_F(CategoryUpdate, CancelWhileSubtreesAreReadStopsEverything)
{
    writeBytes(g_CatFile, kOldFile);
    // The second subtree would come only after a long time: it must not be waited for.
    QList<LoopbackResponse> attempts;
    for (const QByteArray& b : {versionAnswer("123457"), kMains, kAutoTree})
        attempts << LoopbackResponse::ok(b, "text/xml;charset=UTF-8");
    attempts << LoopbackResponse::ok(kArtTree, "text/xml;charset=UTF-8").delay(5000);
    server.script(kApiPath, attempts);
    onState = [](const QString& text) {
        if (text.startsWith(QStringLiteral("Lese Kategorie \"")))
            g_UserCancel = true;
    };

    EXPECT_FALSE(s_UpdateCategorysAPI(0, 0, ui));

    EXPECT_EQ(states.last(), QStringLiteral("Kategorien-Update abgebrochen"));
    EXPECT_EQ(readBytes(g_CatFile), kOldFile);
    EXPECT_TRUE(comboFills.isEmpty());
    EXPECT_TRUE(logTexts().isEmpty());
    expectNothingLeftBehind();
}

// More main categories than answers may wait in the queue, the first subtree calls and some
// in the middle meeting passing faults: each faulty call goes round again ahead of the calls
// still queued while the other subtrees keep being read, and the update ends with every
// subtree in the file. (A retried subtree once waited alone while the others piled up unread,
// until the scheduler started nothing more.)
TEST_F(CategoryUpdate, ManyMainCategoriesWithRetriedSubtreesAllArrive)
{
    constexpr int kMainCount = 60;
    const QByteArray busy = answer("<Errors><ShortMessage>Internal error.</ShortMessage><ErrorCode>10007</ErrorCode>"
                                   "<SeverityCode>Error</SeverityCode></Errors>",
                                   "Failure");
    const QList<QByteArray> kinds = {busy, QByteArray(), "<html><body>Service Unavailable</body></html>",
                                     answer("<CategoryArray>").left(120)};
    QList<Cat> mains;
    for (int i = 1; i <= kMainCount; ++i)
        mains << Cat{QByteArray::number(1000 + i), QByteArray::number(1000 + i), "Haupt " + QByteArray::number(i)};
    QHash<QByteArray, QList<QByteArray>> faults;
    int faulty = 0;
    for (int i = 1; i <= kMainCount; ++i)
        if (i <= 3 || i % 17 == 0)
            faults.insert(QByteArray::number(1000 + i), {kinds.at(faulty++ % kinds.size())});
    faults["1002"] = {busy, kinds.at(2), busy};
    int emptyPages = 0;
    for (const QList<QByteArray>& pages : std::as_const(faults))
        emptyPages += int(pages.count(QByteArray()));
    const QByteArray mainsAnswer = categoriesAnswer(mains, QByteArray::number(kMainCount));
    auto attempts = std::make_shared<QHash<QByteArray, int>>();
    server.respond(kApiPath, [=](const LoopbackRequest& r) {
        static const QRegularExpression parentOf(QStringLiteral("<CategoryParent>(\\d+)</CategoryParent>"));
        const QString body = QString::fromUtf8(r.body);
        const QByteArray parent = parentOf.match(body).captured(1).toLatin1();
        QByteArray page;
        if (parent.isEmpty()) {
            page = body.contains(QStringLiteral("<LevelLimit>1</LevelLimit>")) ? mainsAnswer : versionAnswer("123457");
        } else {
            const int attempt = ++(*attempts)[parent];
            const QList<QByteArray> bad = faults.value(parent);
            const int i = parent.toInt() - 1000;
            page = attempt <= bad.size()
                       ? bad.at(attempt - 1)
                       : categoriesAnswer({{parent, parent, "Haupt " + QByteArray::number(i)},
                                           {QByteArray::number(100000 + i), parent, "Unter " + QByteArray::number(i)}},
                                          "2");
        }
        // eBay takes its time: an answer that is there at once lets a single pass of the event
        // loop run one transfer after the other before the update reads any.
        return LoopbackResponse::ok(page, "text/xml;charset=UTF-8").delay(3);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { g_UserCancel = true; });
    guard.start(60000);

    EXPECT_TRUE(s_UpdateCategorysAPI(0, 0, ui));
    guard.stop();

    EXPECT_EQ(states.last(), QStringLiteral("Kategorienupdate erfolgreich ausgeführt."));
    for (int i = 1; i <= kMainCount; ++i) {
        const QByteArray parent = QByteArray::number(1000 + i);
        EXPECT_EQ(attempts->value(parent), 1 + faults.value(parent).size()) << i;
        EXPECT_EQ(f_GetFullCatPathByID(100000 + i), QStringLiteral("Haupt %1 / Unter %1").arg(i));
    }
    EXPECT_TRUE(readBytes(g_CatFile).startsWith("123457;12.12.2026\r\n"));
    // Only the empty pages leave entries, one per page.
    EXPECT_EQ(logTexts(), QStringList(emptyPages, QStringLiteral("Leere Seite empfangen")));
    EXPECT_FALSE(logEntries().contains(QStringLiteral("Lastausgleich: voll")));
    expectNothingLeftBehind();
}

TEST(CategoryUpdatePumpStep, AHundredthOfTheCountRoundedHalfToEven)
{
    const struct {
        qint32 count;
        qint32 step;
    } rows[] = {{250, 2}, {350, 4}, {40, 1}, {0, 1}, {-5, 1}, {149, 1}, {151, 2}, {1000, 10}, {12345, 123}};
    for (const auto& r : rows)
        EXPECT_EQ(f_CatUpdatePumpStep(r.count), r.step) << r.count;
}

} // namespace
