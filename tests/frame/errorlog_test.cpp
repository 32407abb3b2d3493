/*
 * Tests the event log window and the maintenance check. The window opens only when the pool holds
 * entries, and it lists them in order with id, type word, icon key, message, article and time.
 * Each opening writes the report file, and the report button is enabled only when a report was
 * requested. After errors, a warning built from HTML key 4 is added once per action. The window
 * can end by button, by close box or by program end, and a double-click shows the entry. The
 * report button either warns of a security product or opens the send dialog. The tests drive the
 * modal window through whenShown callbacks and record message boxes instead of showing them.
 */
#include "common/datetime.h"
#include "common/files.h"
#include "core/clsErrorPool.h"
#include "core/clsHTMLKeyPool.h"
#include "frame/frmErrorLog.h"
#include "frame/frmPostDebugReport.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "platform/GridTable.h"
#include "platform/clock.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// HTML key 4, the maintenance window, as the language module would give it.
void setMaintenanceKey(const QString& value)
{
    // The pool is reset every time. A null value leaves key 4 absent, while an empty string is
    // still added as a value.
    g_HTMLKeyPool->Reset();
    if (value.isNull())
        return;
    g_HTMLKeyPool->Add(4, 0, 26, value);
    g_HTMLKeyPool->Add(4, 1, clsHTMLKeyPool::kEndMark, QString());
}

// eBay time is German time; in December that is UTC + 1.
void setEbayTime(int day, int hour, int minute = 0)
{
    // German time in winter is UTC + 1, so setEbayTime(8, 3) fixes the clock at 02:00 UTC on day
    // 8.
    Clock::setFixedUtc(QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::UTC).addSecs(-3600));
}

int countWindows(const QString& name)
{
    int n = 0;
    // Windows are counted by object name among all top-level widgets, hidden ones included, so
    // callers flush deferred deletes before counting.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            ++n;
    return n;
}

class ErrorLogWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + QStringLiteral("/");
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool.resetForTests();
        g_HTMLKeyPool.resetForTests();
        g_PCTimeDiff = 0;
        g_SMCheckPending = false;
        g_Closing = false;
        setEbayTime(8, 10);  // a Tuesday
    }
    void TearDown() override
    {
        flushDeferredDeletes();
        Clock::clearFixed();
        g_ErrorPool.resetForTests();
        g_HTMLKeyPool.resetForTests();
    }

    struct Seen {
        bool shown = false;
        QString title;
        QString caption;
        bool buttonEnabled = false;
        QStringList rows;  // "id|typ|icon|msg|article|date"
    };

    // Opens the window, notes what it shows, and closes it with "&Schließen".
    Seen showAndClose()
    {
        Seen seen;
        whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [&seen](frmErrorLog* w) {
            seen.shown = true;
            seen.title = w->lblTitle->text();
            seen.caption = w->windowTitle();
            seen.buttonEnabled = w->cmdDebugReport->isEnabled();
            // The cells are read through the grid model, which gives the icon key of the type
            // column as well as its text.
            const GridModel* g = w->Grid->grid();
            for (int r = 0; r < g->rowCount2(); ++r)
                seen.rows << QStringList{g->cellText(r, QStringLiteral("id")), g->cellText(r, QStringLiteral("typ")),
                                         g->cellIconKey(r, g->colIndex(QStringLiteral("typ"))),
                                         g->cellText(r, QStringLiteral("msg")), g->cellText(r, QStringLiteral("article")),
                                         g->cellText(r, QStringLiteral("date"))}
                                 .join(QLatin1Char('|'));
            // Closing with the button returns control from the static show call below.
            w->cmdCancel->click();
        });
        frmErrorLog::s_ShowErrorLog(nullptr);
        return seen;
    }

    QTemporaryDir dir;
    RecordingMessageService boxes;
    RecordingOpener opened;
};

TEST_F(ErrorLogWindow, AnEmptyLogOpensNothingAndWritesNoReport)
{
    bool shown = false;
    whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [&shown](frmErrorLog* w) {
        shown = true;
        w->cmdCancel->click();
    }, 200);
    frmErrorLog::s_ShowErrorLog(nullptr);
    pumpFor(250);
    EXPECT_FALSE(shown);
    EXPECT_EQ(countWindows(QStringLiteral("frmErrorLog")), 0);
    EXPECT_FALSE(f_FileExists(g_DataPath + QStringLiteral("debug.txt")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ErrorLogWindow, ListsTheEntriesInOrderWithTitleCountAndButtonState)
{
    struct Case {
        const char* what;
        QList<qint32> types;
        bool requestReport;
        QString title;
        bool button;
    };
    // The title count follows the number of entries. The button follows only whether a report was
    // requested, whatever the types, and the pending check flag follows the button.
    const QList<Case> cases = {
        {"notices only", {1, 2}, false, QStringLiteral("Während des Vorgangs wurden Ereignisse (2) protokolliert:"), false},
        {"notices with a request", {1, 2}, true, QStringLiteral("Während des Vorgangs wurden Ereignisse (2) protokolliert:"), true},
        {"errors, no request", {3, 1, 3}, false, QStringLiteral("Während des Vorgangs wurden Ereignisse (3) protokolliert:"), false},
        {"one error with a request", {3}, true, QStringLiteral("Während des Vorgangs wurden Ereignisse (1) protokolliert:"), true},
    };
    // With no key 4 no maintenance warning is added, so the row count equals the number of entries
    // added.
    setMaintenanceKey(QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ErrorPool->Clear();
        g_SMCheckPending = false;
        int n = 0;
        for (qint32 t : c.types) {
            ++n;
            // Only entry 1 carries an article number, which the article column is expected to
            // show.
            g_ErrorPool->Add(QStringLiteral("Meldung %1").arg(n), t, n == 1 ? QStringLiteral("123456789") : QString(), 0);
        }
        if (c.requestReport)
            g_ErrorPool->RequestDebugReport(QStringLiteral("<answer/>"), QString(), QString(), 0);

        const Seen seen = showAndClose();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.caption, QStringLiteral("Ereignisprotokoll"));
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.buttonEnabled, c.button);
        EXPECT_EQ(g_SMCheckPending, c.button);
        ASSERT_EQ(seen.rows.size(), c.types.size());
        for (int i = 0; i < c.types.size(); ++i) {
            const QStringList cells = seen.rows[i].split(QLatin1Char('|'));
            EXPECT_EQ(cells[0], QString::number(i + 1));
            EXPECT_EQ(cells[1], f_ErrorTypeWord(c.types[i]));
            // The icon key is "msg_" followed by the type number.
            EXPECT_EQ(cells[2], QStringLiteral("msg_%1").arg(c.types[i]));
            EXPECT_EQ(cells[3], QStringLiteral("Meldung %1").arg(i + 1));
            EXPECT_EQ(cells[4], i == 0 ? QStringLiteral("123456789") : QString());
            // The clock is fixed at 10:00 German time, so every entry has the same time.
            EXPECT_EQ(cells[5], QStringLiteral("08.12.2026 10:00:00"));
        }
        // The report file is written every time the window opens with entries.
        EXPECT_TRUE(f_FileExists(g_DataPath + QStringLiteral("debug.txt")));
        flushDeferredDeletes();
        EXPECT_EQ(countWindows(QStringLiteral("frmErrorLog")), 0);
    }
}

TEST_F(ErrorLogWindow, MaintenanceWindowOfHtmlKey4)
{
    struct Case {
        const char* key;
        int day;  // December 2026: 7 is a Monday, 13 a Sunday
        int hour;
        int minute;
        bool expected;
        const char* text;
    };
    // "mo,2,6" covers Monday from 2:00 up to 5:59; 6:00 is outside. The key must have exactly
    // three comma parts: a two-letter day code matched without regard to case, then two hours that
    // must be numbers not below zero. The text shows the day code with a capital letter.
    const Case cases[] = {
        {"so,0,24", 13, 0, 0, true, "So 0-24 Uhr"},
        {"so,0,24", 13, 23, 59, true, "So 0-24 Uhr"},
        {"so,0,24", 7, 12, 0, false, ""},
        {"mo,2,6", 7, 6, 0, false, ""},   // the end hour is excluded
        {"mo,2,6", 7, 2, 0, true, "Mo 2-6 Uhr"},
        {"mo,2,6", 7, 5, 59, true, "Mo 2-6 Uhr"},
        {"mo,2,6", 7, 1, 59, false, ""},
        {"MO,2,6", 7, 3, 0, true, "Mo 2-6 Uhr"},
        {"di,2,6", 8, 3, 0, true, "Di 2-6 Uhr"},
        {"mi,2,6", 9, 3, 0, true, "Mi 2-6 Uhr"},
        {"do,2,6", 10, 3, 0, true, "Do 2-6 Uhr"},
        {"fr,2,6", 11, 3, 0, true, "Fr 2-6 Uhr"},
        {"sa,2,6", 12, 3, 0, true, "Sa 2-6 Uhr"},
        {"di,2,6", 7, 3, 0, false, ""},   // another day
        // Only the seven day codes count, never a pair that straddles two of them.
        {"od,2,6", 8, 3, 0, false, ""},
        {"im,2,6", 8, 3, 0, false, ""},
        {"id,2,6", 8, 3, 0, false, ""},
        {"oc,2,6", 8, 3, 0, false, ""},
        {"mo,2", 7, 3, 0, false, ""},
        {"mo,2,6,8", 7, 3, 0, false, ""},
        {"m,2,6", 7, 3, 0, false, ""},
        {"mon,2,6", 7, 3, 0, false, ""},
        {"mo,zwei,6", 7, 3, 0, false, ""},
        {"mo,2,x", 7, 3, 0, false, ""},
        {"mo,-1,6", 7, 3, 0, false, ""},
        {"", 7, 3, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " day " + std::to_string(c.day) + " " + std::to_string(c.hour));
        setMaintenanceKey(QString::fromLatin1(c.key));
        setEbayTime(c.day, c.hour, c.minute);
        // The text is preset and is compared only when a window is expected, so its state after a
        // false result is not checked.
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(f_IseBayMaintenance(text), c.expected);
        if (c.expected) {
            EXPECT_EQ(text, QString::fromLatin1(c.text));
        }
    }
}

TEST_F(ErrorLogWindow, MaintenanceWarningIsAddedOncePerActionAndOnlyAfterErrors)
{
    // Tuesday 03:00 German time lies inside "di,2,6".
    setMaintenanceKey(QStringLiteral("di,2,6"));
    setEbayTime(8, 3);
    const QString warning = QStringLiteral("Während der eBay Wartungsarbeiten (Di 2-6 Uhr) kann es zu Störungen kommen!");

    // Notices and warnings alone do not ask for the maintenance window.
    g_ErrorPool->Add(QStringLiteral("Zu viele Treffer"), 1, QString(), 0);
    g_ErrorPool->Add(QStringLiteral("Achtung"), 2, QString(), 0);
    showAndClose();
    // The count stays at 2: no warning is added without an error entry.
    EXPECT_EQ(g_ErrorPool->Count(), 2);

    g_ErrorPool->Clear();
    g_ErrorPool->Add(QStringLiteral("Leere Seite empfangen"), 3, QString(), 0);
    Seen seen = showAndClose();
    ASSERT_EQ(seen.rows.size(), 2);
    EXPECT_EQ(seen.title, QStringLiteral("Während des Vorgangs wurden Ereignisse (2) protokolliert:"));
    // The added warning is row 2, with type 2, no article, and the current time of 03:00:00.
    EXPECT_EQ(seen.rows[1], QStringLiteral("2|Warnung|msg_2|") + warning + QStringLiteral("||08.12.2026 03:00:00"));
    // The added warning has folder -1.
    EXPECT_EQ(g_ErrorPool->Item(2)->ErrorFolder(), -1);

    // The same action shown again keeps its one warning.
    seen = showAndClose();
    // The count stays at 2 when the same action is shown again, so the warning is not added twice.
    EXPECT_EQ(g_ErrorPool->Count(), 2);
    EXPECT_EQ(seen.title, QStringLiteral("Während des Vorgangs wurden Ereignisse (2) protokolliert:"));

    // The next action gets its own.
    g_ErrorPool->Clear();
    g_ErrorPool->Add(QStringLiteral("Fehler"), 3, QString(), 0);
    seen = showAndClose();
    ASSERT_EQ(g_ErrorPool->Count(), 2);
    EXPECT_EQ(g_ErrorPool->Item(2)->ErrorMsg(), warning);
}

TEST_F(ErrorLogWindow, CloseBoxClosesLikeTheButton)
{
    g_ErrorPool->Add(QStringLiteral("Fehler"), 3, QString(), 0);
    bool closedOnce = false;
    whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [&closedOnce](frmErrorLog* w) {
        // The close box's first request is refused, and ends the caller's wait.
        closedOnce = !w->close();
    });
    frmErrorLog::s_ShowErrorLog(nullptr);
    EXPECT_TRUE(closedOnce);
    flushDeferredDeletes();
    EXPECT_EQ(countWindows(QStringLiteral("frmErrorLog")), 0);
}

TEST_F(ErrorLogWindow, EndsWhenTheProgramCloses)
{
    g_ErrorPool->Add(QStringLiteral("Fehler"), 3, QString(), 0);
    // Setting the closing flag while the window is up makes the show call return.
    whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [](frmErrorLog*) { g_Closing = true; });
    frmErrorLog::s_ShowErrorLog(nullptr);
    // The flag is reset so that later tests do not run as if the program were closing.
    g_Closing = false;
    flushDeferredDeletes();
    EXPECT_EQ(countWindows(QStringLiteral("frmErrorLog")), 0);
}

TEST_F(ErrorLogWindow, DoubleClickShowsTheEntry)
{
    struct Case {
        qint32 type;
        QString article;
        int style;
        QString title;
        QString text;
    };
    // The type chooses the icon style and the title, and the article line is appended only when an
    // article is given.
    const QList<Case> cases = {
        {1, QString(), vbOKOnly | vbInformation, QStringLiteral("Information"),
         QStringLiteral("Eintrag #1:\r\n\r\n08.12.2026 10:00:00\r\n\r\nText")},
        {2, QStringLiteral("42"), vbOKOnly | vbExclamation, QStringLiteral("Warnung"),
         QStringLiteral("Eintrag #1:\r\n\r\n08.12.2026 10:00:00\r\n\r\nText\r\n\r\nArtikelnummer: 42")},
        {3, QString(), vbOKOnly | vbCritical, QStringLiteral("Fehler"),
         QStringLiteral("Eintrag #1:\r\n\r\n08.12.2026 10:00:00\r\n\r\nText")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g_ErrorPool->Clear();
        g_ErrorPool->Add(QStringLiteral("Text"), c.type, c.article, 0);
        boxes.boxes.clear();
        whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [](frmErrorLog* w) {
            // The signal is emitted directly for row 0 rather than by simulating a mouse
            // double-click.
            emit w->Grid->rowDoubleClicked(0);
            w->cmdCancel->click();
        });
        frmErrorLog::s_ShowErrorLog(nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, c.text);
        EXPECT_EQ(boxes.boxes[0].style, c.style);
        EXPECT_EQ(boxes.boxes[0].title, c.title);
    }
}

TEST_F(ErrorLogWindow, ProblemHandlingWarnsOfTheSecurityProductOnlyAfterALineFeed)
{
    const QString nisText =
        QStringLiteral("Kobrinta kann die empfangenen Daten nicht korrekt auswerten!\r\n\r\nDie Ursache für diese Probleme ist "
                       "höchstwahrscheinlich die Software Norton Internet Security (NIS), welche auf diesem PC installiert "
                       "ist. NIS verändert die empfangenen Daten, so daß Kobrinta die eBay Seiten nicht mehr korrekt "
                       "interpretieren kann.\r\n\r\nDer in NIS enthaltene Werbeblocker kann Abbrüche beim Empfang großer "
                       "Internetseiten verursachen! Bitte versuche es mit deaktiviertem Werbeblocker noch einmal.\r\n\r\n"
                       "Weitere Informationen findest Du in der Programmhilfe.");
    struct Case {
        QString site;
        bool warning;
    };
    // The warning comes only when "function SymError" follows a line feed in the raw data, with
    // exact case; without the line feed, in lower case, or absent, the send dialog opens.
    const QList<Case> cases = {
        {QStringLiteral("<html>\nfunction SymError() {}"), true},
        {QStringLiteral("function SymError() {}"), false},
        {QStringLiteral("<html>\nfunction symerror() {}"), false},
        {QStringLiteral("<ok/>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.toStdString());
        g_ErrorPool->Clear();
        g_ErrorPool->Add(QStringLiteral("Fehler"), 3, QString(), 0);
        g_ErrorPool->RequestDebugReport(c.site, QString(), QString(), 0);
        boxes.boxes.clear();
        bool dialogShown = false;
        bool ownerDisabled = false;
        bool ownerEnabledAfter = false;
        whenShown<frmErrorLog>([] { return frmErrorLog::instance(); }, [&](frmErrorLog* w) {
            // Only where the dialog is due: a driver left waiting would act in the next case.
            if (!c.warning)
                whenShown<frmPostDebugReport>([] { return frmPostDebugReport::instance(); }, [&](frmPostDebugReport* d) {
                    dialogShown = true;
                    ownerDisabled = !w->isEnabled();
                    d->cmdClose->click();
                });
            w->cmdDebugReport->click();
            ownerEnabledAfter = w->isEnabled();
            w->cmdCancel->click();
        });
        frmErrorLog::s_ShowErrorLog(nullptr);
        EXPECT_EQ(dialogShown, !c.warning);
        // No send dialog instance may remain after either outcome.
        EXPECT_EQ(frmPostDebugReport::instance(), nullptr);
        if (c.warning) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, nisText);
            EXPECT_EQ(boxes.boxes[0].style, vbExclamation | vbOKOnly);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Warnung zur Verwendung von Norton Internet Security"));
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_TRUE(ownerDisabled);
            EXPECT_TRUE(ownerEnabledAfter);
        }
        flushDeferredDeletes();
    }
}

} // namespace
