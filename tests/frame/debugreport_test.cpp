/*
 * Tests the debug report. Creation writes the event log, the run parameters and the raw data of a
 * pending request into a cp1252 file. Upload posts that file as one percent-encoded form field,
 * with the entered address in place of the placeholder, and only an answer containing RESULT=OK
 * marks the report as sent for the current action. The first fixture answers through scripted fake
 * channels and records each posted record. The second sends through the real channel pool to a
 * loopback server. Every send is preceded by s_CreateDebugReport, because the upload reads the
 * file that call writes.
 */
#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/shell.h"
#include "common/text.h"
#include "core/clsErrorPool.h"
#include "core/clsHTMLKeyPool.h"
#include "frame/debugreport.h"
#include "frame/frmPostDebugReport.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "support/ChannelPoolFixture.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"
#include "support/TransferFixture.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// The tests compare the recorded upload URL with this value, which HTML key 1 holds in the first
// fixture.
const QString kEndpoint = QStringLiteral("http://127.0.0.1:9/report.php");

// An action's event log with a pending debug request whose raw data has an umlaut.
void fillSampleLog()
{
    // The types map to words in the file: 1 is "(Info)", 3 is "(Fehler)" and 2 is "(Warnung)".
    // Only the second entry carries the article number that the request also uses.
    g_ErrorPool->Add(QStringLiteral("Zu viele Treffer"), 1, QString(), 0);
    g_ErrorPool->Add(QStringLiteral("Leere Seite empfangen"), 3, QStringLiteral("123456789"), 0);
    // The raw data contains a CRLF and an umlaut, so both must survive the cp1252 file and the
    // percent-encoding unchanged.
    g_ErrorPool->RequestDebugReport(QStringLiteral("<answer>\r\nUngültig</answer>"), QString(),
                                    QStringLiteral("123456789"), 0);
    g_ErrorPool->Add(QStringLiteral("Ungültige Antwort"), 2, QString(), 0);
}

class DebugReport : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // The settings file is placed under the data path; the dialog test reads the stored
        // address back from it.
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool.resetForTests();
        g_HTMLKeyPool.resetForTests();
        g_HTMLKeyPool->Add(1, 0, 26, kEndpoint);
        g_HTMLKeyPool->Add(1, 1, clsHTMLKeyPool::kEndMark, QString());
        g_PCTimeDiff = 0;
        g_VersionString = QStringLiteral("4.1.0 FINAL");
        // These values appear in the file as "sid=7", "sm= 12" and "proxy_used= True".
        g_SponsorID = 7;
        g_SMVersion = 12;
        g_UseProxy = true;
        // 10:11:12 in Berlin, winter time.
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 8), QTime(9, 11, 12), Qt::UTC));
    }
    void TearDown() override
    {
        // Windows that were closed are destroyed before the pools they may use are reset.
        flushDeferredDeletes();
        Clock::clearFixed();
        g_ErrorPool.resetForTests();
        g_HTMLKeyPool.resetForTests();
        // The proxy flag is global and is set in SetUp, so it is reset here for later tests.
        g_UseProxy = false;
        TransferFixture::TearDown();
    }

    void fillLog() { fillSampleLog(); }

    QByteArray fileBytes() const
    {
        QFile f(f_DebugReportPath());
        // A missing file gives an empty array, so tests can compare it without a separate
        // existence check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Answers every upload with the page, and keeps what was posted.
    void answerWith(const QByteArray& page)
    {
        // The script runs once for each upload record. It keeps the form text, URL and transfer
        // mode, and answers after 5 ms, so the reply arrives through the event loop while the send
        // waits.
        channels->script = [this, page](const clsDLfile& rec) {
            posted << rec.APIXMLInput;
            urls << rec.URL;
            modes << rec.TransferMode;
            FakeTransferChannels::Answer a;
            a.body = page;
            a.delayMs = 5;
            return a;
        };
    }

    QStringList posted;
    QStringList urls;
    QList<qint32> modes;
    RecordingMessageService boxes;
    RecordingOpener opened;
};

// The prompt expected after a successful upload.
const QString kSentText = QStringLiteral("Der Fehlerreport wurde erfolgreich übertragen.\r\n\r\nVielen Dank für Deine Unterstützung!");

// The failure prompt tells the user to mail debug.txt from the data path to the support address by
// hand.
QString failedText()
{
    return QStringLiteral("Der Fehlerreport konnte nicht gesendet werden. Bitte schicke die Datei ") + g_DataPath
           + QStringLiteral("debug.txt per Email an die Emailadresse ") + kSupportEMail
           + QStringLiteral(".\r\n\r\nVielen Dank für Deine Unterstützung!");
}

TEST_F(DebugReport, FileHoldsTheParametersTheLogAndTheRawData)
{
    fillLog();
    s_CreateDebugReport();
    // now_system and now_error use the default date-time format, so they are computed; now_format
    // and now_ebayde have a fixed layout.
    const QString now = f_DefaultDateTimeText(datevalue::make(2026, 12, 8, 10, 11, 12));
    const QString expected =
        QStringLiteral("<!--\r\n"
                       "* Debug Parameters\r\n"
                       "email= %%email%%\r\n"
                       "now_system=")
        + now + QStringLiteral("\r\nnow_format=08.12.2026 10:11:12\r\nnow_error= ") + now
        + QStringLiteral("\r\nnow_ebayde= 08.12.2026 10:11:12\r\nos= ") + f_GetOSName()
        + QStringLiteral("\r\nurl= \r\n"
                         "app_ver= Kobrinta v4.1.0 FINAL sid=7\r\n"
                         "sm= 12\r\n"
                         "proxy_used= True\r\n"
                         "wodhttp_ver: ")
        + f_GetHTTPComponentVersion()
        + QStringLiteral("\r\nmsxml3_ver: 1.13.0.0\r\n"
                         "article_no= 123456789\r\n"
                         "-->\r\n"
                         "\r\n"
                         "<!--\r\n"
                         "* Error Log\r\n"
                         "1. 08.12.2026 10:11:12 (Info) Zu viele Treffer\r\n"
                         "!2. 08.12.2026 10:11:12 (Fehler) Leere Seite empfangen [123456789]\r\n"
                         "3. 08.12.2026 10:11:12 (Warnung) Ungültige Antwort\r\n"
                         "-->\r\n"
                         "\r\n"
                         "<!-- Debug File Begin -->\r\n"
                         "<answer>\r\nUngültig</answer>\r\n"
                         "<!-- Debug File End -->");
    // A byte-for-byte comparison with the cp1252 encoding of the expected text, which checks both
    // the content and the one-byte character code.
    EXPECT_EQ(fileBytes(), cp1252::encode(expected));
    // One byte per character: the u-umlaut is 0xFC.
    EXPECT_TRUE(fileBytes().contains("Ung\xFCltige Antwort"));
}

TEST_F(DebugReport, WithoutARequestEveryLineIsStillWritten)
{
    g_ErrorPool->Add(QStringLiteral("Zu viele Treffer"), 1, QString(), 0);
    s_CreateDebugReport();
    const QStringList lines = cp1252::decode(fileBytes()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[8], QStringLiteral("url= "));
    EXPECT_EQ(lines[14], QStringLiteral("article_no= "));
    EXPECT_EQ(lines[19], QStringLiteral("1. 08.12.2026 10:11:12 (Info) Zu viele Treffer"));
    EXPECT_EQ(lines[23], QString());
    EXPECT_EQ(lines[24], QStringLiteral("<!-- Debug File End -->"));
}

TEST_F(DebugReport, UploadPostsTheFieldTextInCp1252PercentEncoding)
{
    fillLog();
    s_CreateDebugReport();
    answerWith("<html>RESULT=OK</html>");
    // The address passed here replaces the placeholder in the posted text only.
    s_POSTdebugReport(QStringLiteral("kunde@beispiel.de"));

    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(urls[0], kEndpoint);
    EXPECT_EQ(modes[0], TM_UPLOAD);
    const QString body = posted[0];
    ASSERT_TRUE(body.startsWith(QStringLiteral("text=")));
    // By cp1252 code, never UTF-8: the u-umlaut is %FC, blanks are "+".
    EXPECT_TRUE(body.startsWith(QStringLiteral(
        "text=%3C%21%2D%2D%0D%0A%2A+Debug+Parameters%0D%0Aemail%3D+kunde%40beispiel%2Ede%0D%0Anow%5Fsystem%3D")))
        << body.left(120).toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Ung%FCltige+Antwort")));
    EXPECT_FALSE(body.contains(QStringLiteral("%C3%BC")));
    // Decoded it is the file with the address in place of the placeholder.
    const QByteArray raw = QByteArray::fromPercentEncoding(body.mid(5).replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
    QString file = cp1252::decode(fileBytes());
    file.replace(QStringLiteral("%%email%%"), QStringLiteral("kunde@beispiel.de"));
    EXPECT_EQ(cp1252::decode(raw), file);
    // The file itself keeps the placeholder.
    EXPECT_TRUE(fileBytes().contains("email= %%email%%\r\n"));
}

TEST_F(DebugReport, OnlyResultOkMarksTheReportSent)
{
    // RESULT=OK must appear in upper case anywhere in the page. A transfer error code makes the
    // upload fail even when the body holds RESULT=OK.
    struct Case {
        const char* what;
        QByteArray page;
        qint32 errorCode;
        bool sent;
    };
    const Case cases[] = {
        {"result in the middle", "<p>Danke</p>RESULT=OK<p>bis bald</p>", 0, true},
        {"result alone", "RESULT=OK", 0, true},
        {"lower case", "result=ok", 0, false},
        {"other answer", "RESULT=ERROR", 0, false},
        {"empty answer", "", 0, false},
        {"transfer failed", "RESULT=OK", 10060, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the pool starts a new action, so the sent flag from the previous case cannot
        // carry over; the file is then written again.
        g_ErrorPool->Clear();
        fillLog();
        s_CreateDebugReport();
        boxes.boxes.clear();
        // The lambda captures the case by reference; this is valid because the send finishes
        // before the loop moves on.
        channels->script = [&c](const clsDLfile&) {
            FakeTransferChannels::Answer a;
            a.body = c.page;
            a.errorCode = c.errorCode;
            a.errorText = QStringLiteral("Zeitüberschreitung");
            a.delayMs = 5;
            return a;
        };
        s_POSTdebugReport(QString());
        EXPECT_EQ(g_ErrorPool->DebugAlreadySent(), c.sent);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, c.sent ? kSentText : failedText());
        EXPECT_EQ(boxes.boxes[0].style, c.sent ? vbInformation : vbExclamation);
        // The record is gone either way.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    }
}

TEST_F(DebugReport, ARecordThatVanishesDuringTheWaitIsAFailedUpload)
{
    fillLog();
    s_CreateDebugReport();
    // A hanging answer never arrives, so the send's wait can end only through the timed removal
    // below.
    channels->script = [](const clsDLfile&) {
        FakeTransferChannels::Answer a;
        a.hang = true;
        return a;
    };
    struct Case {
        const char* what;
        std::function<void()> takeAway;
    };
    const Case cases[] = {
        {"removed by someone else", [] { g_DLbuffer->Remove(g_DLbuffer->Keys().value(0)); }},
        {"stop of all transfers", [] { s_STOPAllInetTranfer(false); }},
        {"queue cleared", [] { g_DLbuffer->Clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        // The removal fires 30 ms into the send's wait and takes the record away in one of three
        // ways; each must end as a failed upload.
        QTimer::singleShot(30, c.takeAway);
        s_POSTdebugReport(QString());
        // Cleared after each case so that no case leaves the flag set for the next one.
        g_UserCancel = false;
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, failedText());
        EXPECT_FALSE(g_ErrorPool->DebugAlreadySent());
    }
}

TEST_F(DebugReport, AfterASuccessfulSendTheFileStaysAndASecondSendIsRefused)
{
    fillLog();
    s_CreateDebugReport();
    answerWith("RESULT=OK");
    s_POSTdebugReport(QString());
    ASSERT_TRUE(g_ErrorPool->DebugAlreadySent());
    const QByteArray sentFile = fileBytes();

    // A second opening of the event log in the same action leaves the file as sent.
    Clock::advanceSeconds(60);
    g_ErrorPool->Add(QStringLiteral("Noch ein Fehler"), 3, QString(), 0);
    s_CreateDebugReport();
    EXPECT_EQ(fileBytes(), sentFile);

    boxes.boxes.clear();
    // The driver acts once the dialog instance exists, while the static show call below blocks
    // until the dialog closes.
    whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [](frmPostDebugReport* d) {
        d->cmdSend->click();
        d->cmdClose->click();
    });
    frmPostDebugReport::s_ShowPostReport(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Dieser Fehlerreport wurde bereits erfolgreich verschickt.\r\n\r\nVielen Dank für Deine Unterstützung!"));
    EXPECT_EQ(boxes.boxes[0].style, vbInformation);
    // The refused send posts nothing; the only recorded upload is the earlier one.
    EXPECT_EQ(posted.size(), 1);

    // The next action starts over.
    g_ErrorPool->Clear();
    g_ErrorPool->Add(QStringLiteral("Neu"), 3, QString(), 0);
    s_CreateDebugReport();
    EXPECT_NE(fileBytes(), sentFile);
}

TEST_F(DebugReport, DialogChecksStoresAndSendsTheAddress)
{
    struct Case {
        const char* what;
        QString typed;
        bool refused;
        QByteArray storedLine;  // the raw line in the settings file
        QString sentLine;       // the e-mail line of the uploaded report
    };
    // Blanks around an address are stored raw in the settings but trimmed in the sent line. An
    // empty field is accepted, while a field of blanks only is refused, as are a missing "@" and a
    // second "@".
    const QList<Case> cases = {
        {"empty", QString(), false, "email=\r\n", QStringLiteral("email= \r\n")},
        {"plain", QStringLiteral("kunde@beispiel.de"), false, "email=kunde@beispiel.de\r\n",
         QStringLiteral("email= kunde@beispiel.de\r\n")},
        {"with blanks", QStringLiteral("  kunde@beispiel.de "), false, "email=  kunde@beispiel.de \r\n",
         QStringLiteral("email= kunde@beispiel.de\r\n")},
        {"no at sign", QStringLiteral("kunde.beispiel.de"), true, "", QString()},
        {"two at signs", QStringLiteral("a@b@beispiel.de"), true, "", QString()},
        {"only blanks", QStringLiteral("   "), true, "", QString()},
    };
    answerWith("RESULT=OK");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings file is removed first, so that any email line found afterwards was written
        // by this case.
        QFile::remove(g_INIFile);
        g_ErrorPool->Clear();
        fillLog();
        s_CreateDebugReport();
        posted.clear();
        boxes.boxes.clear();
        bool stayedOpen = false;
        whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [&](frmPostDebugReport* d) {
            d->txtEmail->setText(c.typed);
            d->cmdSend->click();
            // The dialog stayed open if it is still the instance and has no result after Send.
            stayedOpen = frmPostDebugReport::instance() == d && d->result() == 0;
            if (stayedOpen)
                d->cmdClose->click();
        });
        frmPostDebugReport::s_ShowPostReport(nullptr);
        QFile ini(g_INIFile);
        const QByteArray iniBytes = ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
        if (c.refused) {
            EXPECT_TRUE(stayedOpen);
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Bitte eine gültige Emailadresse eingeben"));
            EXPECT_EQ(boxes.boxes[0].style, vbOKOnly);
            EXPECT_TRUE(posted.isEmpty());
            // A refused address is never stored.
            EXPECT_FALSE(iniBytes.contains("email"));
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(iniBytes.contains("[user]\r\n" + c.storedLine)) << iniBytes.toStdString();
            ASSERT_EQ(posted.size(), 1);
            const QByteArray raw =
                QByteArray::fromPercentEncoding(posted[0].mid(5).replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
            EXPECT_TRUE(cp1252::decode(raw).contains(QStringLiteral("\r\n") + c.sentLine));
        }
    }
}

TEST_F(DebugReport, DialogShowsItsTextsAndTheStoredAddress)
{
    f_WriteINIValue(QStringLiteral("user"), QStringLiteral("email"), QStringLiteral("alt@beispiel.de"), g_INIFile);
    QString caption, title, thanks, address, explanation, optional, mailLabel;
    whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [&](frmPostDebugReport* d) {
        caption = d->windowTitle();
        title = d->lbl0->text();
        explanation = d->lbl1->text();
        optional = d->lbl2->text();
        thanks = d->lblDanke->text();
        mailLabel = d->Label1->text();
        address = d->txtEmail->text();
        d->close();  // the close box cancels
    });
    frmPostDebugReport::s_ShowPostReport(nullptr);
    EXPECT_EQ(caption, QStringLiteral("Fehlerreport senden"));
    EXPECT_EQ(title, QStringLiteral("Kobrinta konnte die empfangenen Daten nicht korrekt auswerten!"));
    EXPECT_EQ(thanks, QStringLiteral("Vielen Dank im Voraus für Deine Unterstützung!"));
    EXPECT_EQ(mailLabel, QStringLiteral("Deine E-Mail-Adresse:"));
    EXPECT_EQ(address, QStringLiteral("alt@beispiel.de"));
    EXPECT_TRUE(explanation.startsWith(QStringLiteral(
        "Bitte stelle sicher, daß keine anderen Programme wie Werbeblocker, Popupkiller, Firewalls o.ä. den "
        "Internetempfang stören.\r\n\r\nKobrinta ist abhängig vom Drittanbieter eBay.")));
    EXPECT_TRUE(explanation.endsWith(QStringLiteral(
        "\r\n\r\nDie für die Meldung zusammengestellten Informationen liegen in der Datei 'debug.txt' und können mit dem "
        "Button [Fehlerbericht anzeigen] eingesehen werden. Andere Daten werden nicht übertragen!")));
    EXPECT_TRUE(optional.startsWith(QStringLiteral("Die Eingabe Deiner E-Mail-Adresse ist optional. Du kannst")));
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(DebugReport, MissingFileIsReportedBySendAndShow)
{
    // Both Send and Show report the missing file with this text, before the file has been created.
    const QString notFound = QStringLiteral("Datei '") + f_DebugReportPath() + QStringLiteral("' nicht gefunden.");
    whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [](frmPostDebugReport* d) {
        d->cmdSend->click();
        d->cmdShow->click();
        d->cmdClose->click();
    });
    frmPostDebugReport::s_ShowPostReport(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 2);
    for (const auto& b : boxes.boxes) {
        EXPECT_EQ(b.prompt, notFound);
        EXPECT_EQ(b.style, vbExclamation);
    }
    // With no file, Show opens nothing.
    EXPECT_TRUE(opened.paths.isEmpty());

    g_ErrorPool->Add(QStringLiteral("x"), 3, QString(), 0);
    s_CreateDebugReport();
    boxes.boxes.clear();
    whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [](frmPostDebugReport* d) {
        d->cmdShow->click();
        d->cmdClose->click();
    });
    frmPostDebugReport::s_ShowPostReport(nullptr);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // Once the file exists, Show opens its path through the opener and shows no message box.
    EXPECT_EQ(opened.paths, QStringList{f_DebugReportPath()});
}

// The upload through the real transfer engine and its channels, to the loopback server.
class DebugReportOnWire : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool.resetForTests();
        // Key 1 points at the loopback server, so the real channels post to it.
        g_HTMLKeyPool->Add(1, 0, 26, server.url(QStringLiteral("/report.php")));
        g_HTMLKeyPool->Add(1, 1, clsHTMLKeyPool::kEndMark, QString());
        ASSERT_EQ(f_GetHTMLkeyResult(1, QString()), server.url(QStringLiteral("/report.php")));
        // Each test here starts with the sample log already written to the file.
        fillSampleLog();
        s_CreateDebugReport();
    }
    void TearDown() override
    {
        flushDeferredDeletes();
        g_ErrorPool.resetForTests();
        g_UserCancel = false;
        ChannelPoolFixture::TearDown();
    }

    QByteArray fileBytes() const
    {
        QFile f(f_DebugReportPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<LoopbackRequest> uploads() const { return server.requestsFor("/report.php"); }

    RecordingMessageService boxes;
};

TEST_F(DebugReportOnWire, ServerReceivesTheFieldTextInCp1252PercentEncoding)
{
    server.script("/report.php", {LoopbackResponse::ok("<html>RESULT=OK</html>", "text/html")});
    s_POSTdebugReport(QStringLiteral("kunde@beispiel.de"));

    const QList<LoopbackRequest> got = uploads();
    ASSERT_EQ(got.size(), 1);
    const LoopbackRequest& req = got[0];
    EXPECT_EQ(req.method, QByteArray("POST"));
    EXPECT_EQ(req.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The Content-Length header must equal the size of the received body.
    EXPECT_EQ(req.header("Content-Length"), QByteArray::number(req.body.size()));
    // One form field, by cp1252 code and never UTF-8: the u-umlaut is %FC, blanks are "+".
    EXPECT_TRUE(req.body.startsWith(
        "text=%3C%21%2D%2D%0D%0A%2A+Debug+Parameters%0D%0Aemail%3D+kunde%40beispiel%2Ede%0D%0Anow%5Fsystem%3D"))
        << req.body.left(120).toStdString();
    EXPECT_TRUE(req.body.contains("Ung%FCltige+Antwort"));
    EXPECT_FALSE(req.body.contains("%C3%BC"));
    // A single field, so there is no "&" separator.
    EXPECT_FALSE(req.body.contains('&'));
    // Only plain ASCII travels.
    EXPECT_TRUE(std::all_of(req.body.begin(), req.body.end(), [](char ch) { return ch > 0x20 && ch < 0x7F; }));
    // Decoded it is the file with the address in place of the placeholder.
    QByteArray field = req.body.mid(5);
    // Blanks are restored before percent decoding, in the same order as the fake-channel test.
    field.replace('+', ' ');
    QString file = cp1252::decode(fileBytes());
    file.replace(QStringLiteral("%%email%%"), QStringLiteral("kunde@beispiel.de"));
    EXPECT_EQ(cp1252::decode(QByteArray::fromPercentEncoding(field)), file);

    EXPECT_TRUE(g_ErrorPool->DebugAlreadySent());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, kSentText);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
}

TEST_F(DebugReportOnWire, OnlyAnAnswerWithResultOkMarksTheReportSent)
{
    // Each reply breaks off after 3 bytes. The case expects four requests before the upload is
    // given up.
    LoopbackResponse cut = LoopbackResponse::ok("RESULT=OK");
    cut.truncateAt = 3;  // every attempt breaks off: the upload is given up
    struct Case {
        const char* what;
        LoopbackResponse answer;
        int attempts;
        bool sent;
    };
    const Case cases[] = {
        {"result among other text", LoopbackResponse::ok("<p>Danke</p>RESULT=OK<p>bis bald</p>", "text/html"), 1, true},
        {"lower case", LoopbackResponse::ok("result=ok"), 1, false},
        {"other answer", LoopbackResponse::ok("RESULT=ERROR"), 1, false},
        {"empty page", LoopbackResponse::ok(""), 1, false},
        {"server error page", LoopbackResponse::withStatus(500, "Interner Fehler"), 1, false},
        {"transfer failed", cut, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ErrorPool->Clear();
        fillSampleLog();
        s_CreateDebugReport();
        // Recorded requests and scripts are cleared, so the attempt count covers only this case.
        server.reset();
        server.script("/report.php", {c.answer});
        boxes.boxes.clear();
        s_POSTdebugReport(QString());
        EXPECT_EQ(g_ErrorPool->DebugAlreadySent(), c.sent);
        EXPECT_EQ(uploads().size(), c.attempts);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, c.sent ? kSentText : failedText());
        EXPECT_EQ(boxes.boxes[0].style, c.sent ? vbInformation : vbExclamation);
        // The record is gone either way, and no channel holds it.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
        // No channel may still hold the key of a finished or failed upload.
        EXPECT_TRUE(pool->busyKeys().isEmpty());
    }
}

TEST_F(DebugReportOnWire, AFailedUploadCanBeRepeatedASentOneIsRefused)
{
    // The scripted answers are served in order: the first upload gets RESULT=ERROR, the repeat
    // gets RESULT=OK.
    server.script("/report.php", {LoopbackResponse::ok("RESULT=ERROR"), LoopbackResponse::ok("RESULT=OK")});
    s_POSTdebugReport(QString());
    EXPECT_FALSE(g_ErrorPool->DebugAlreadySent());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, failedText());

    boxes.boxes.clear();
    s_POSTdebugReport(QString());
    EXPECT_TRUE(g_ErrorPool->DebugAlreadySent());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, kSentText);
    ASSERT_EQ(uploads().size(), 2);
    // The repeat posts exactly the same body as the failed attempt.
    EXPECT_EQ(uploads()[0].body, uploads()[1].body);
    const QByteArray sentFile = fileBytes();

    // The same action: the dialog refuses a second send and nothing reaches the server.
    boxes.boxes.clear();
    whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [](frmPostDebugReport* d) {
        d->cmdSend->click();
        d->cmdClose->click();
    });
    frmPostDebugReport::s_ShowPostReport(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Dieser Fehlerreport wurde bereits erfolgreich verschickt.\r\n\r\nVielen Dank für Deine Unterstützung!"));
    // Events are pumped for 100 ms so that a stray upload would reach the server before the count
    // is checked.
    pumpFor(100);
    EXPECT_EQ(uploads().size(), 2);
    EXPECT_EQ(fileBytes(), sentFile);
}

} // namespace
