/*
 * Tests the about box that the static show call builds for an owner window. The tests cover the
 * version line, the maker lines and the disclosure text, and check that every child widget sits on
 * the picture label. They also check that the owner is disabled while the box is up and enabled
 * again however the box goes, that a picture that fails to load is reported as a runtime error
 * with no box left behind, and that a logo click opens the URL from HTML key 10. The fixture pins
 * the clock and the version globals and shows a named widget to act as the owner.
 */
#include "core/clsHTMLKeyPool.h"
#include "frame/frmAbout.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "platform/clock.h"
#include "support/EventPump.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The label's fifth line is compared with this text character for character, so any change in
// wording must be made here as well.
const QString kDisclosure = QStringLiteral(
    "Wenn Sie innerhalb der Software Kobrinta auf Links zu verschiedenen Händlern klicken und einen Kauf tätigen, kann "
    "dies dazu führen, dass der Betreiber dieser Software eine Provision erhält. Zu den Partnerprogrammen und "
    "Zugehörigkeiten gehört unter anderem das eBay Partner Network.");

class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global pools and keys are rebuilt for each test so that entries added by one test cannot
        // reach the next.
        resetGlobalObjectsForTests();
        // A fixed clock makes the year known; the second maker line is expected to contain it.
        Clock::setFixedUtc(QDateTime(QDate(2031, 3, 4), QTime(12, 0), Qt::UTC));
        // The product name line is built from this version string and the module number: "v" +
        // version + " (Sprachmodul #" + number + ")".
        g_VersionString = QStringLiteral("4.1.0 FINAL");
        g_SMVersion = 17;
        main.setObjectName("frmMain");
        // The owner must be shown, since the tests read its enabled state before and after the
        // box.
        main.show();
    }
    void TearDown() override
    {
        // The picture source hook is cleared so that the throwing loader from the failure test
        // cannot affect later tests.
        frmAbout::setPictureSource(nullptr);
        Clock::clearFixed();
        // Boxes closed with deferred deletion are destroyed here, while the global objects still
        // exist.
        flushDeferredDeletes();
        resetGlobalObjectsForTests();
    }
    QWidget main;
    // Records message boxes instead of showing them; the load failure test reads its list.
    RecordingMessageService boxes;
};

TEST_F(About, ShowsVersionsMakerLinesAndTheDisclosure)
{
    frmAbout* box = frmAbout::s_ShowAbout(&main);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Kobrinta");
    EXPECT_EQ(box->findChild<QLabel*>("lblProductName")->text(), "Kobrinta v4.1.0 FINAL (Sprachmodul #17)");
    const QString coop = box->findChild<QLabel*>("lblTextCoop")->text();
    const QStringList lines = coop.split("\r\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_TRUE(lines[1].contains("2031"));
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], kDisclosure);
    EXPECT_EQ(coop, frmAbout::makerLines(2031) + "\r\n" + kDisclosure);

    // Everything lies on the picture, the button centred under it, nothing outside.
    const QLabel* picture = box->findChild<QLabel*>("Picture1");
    // The picture at (4,4) and a box 8 pixels larger in each direction leave a margin of 4 pixels
    // on every side.
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(4, 4));
    EXPECT_EQ(box->size(), picture->size() + QSize(8, 8));
    const QPushButton* ok = box->findChild<QPushButton*>("cmdOK");
    // A tolerance of 2 pixels allows for rounding when the button is centred by integer
    // arithmetic.
    EXPECT_LE(qAbs(ok->geometry().center().x() - picture->width() / 2), 2);
    for (const char* name : {"lblProductName", "lblTextCoop", "Image1", "imgKobrintaLogo", "cmdOK"}) {
        const QWidget* w = box->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(picture->rect().contains(w->geometry())) << name;
    }
    const QLabel* coopLabel = box->findChild<QLabel*>("lblTextCoop");
    // The label must be at least as tall as its wrapped text needs at its width, so that no line
    // is cut off.
    EXPECT_GE(coopLabel->height(), coopLabel->heightForWidth(coopLabel->width()));
    box->close();
}

TEST_F(About, TheMainWindowIsEnabledAgainHoweverTheBoxGoes)
{
    enum How { OkButton, CloseBox, Deleted };
    for (const How how : {OkButton, CloseBox, Deleted}) {
        SCOPED_TRACE(how);
        frmAbout* box = frmAbout::s_ShowAbout(&main);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(box->isEnabled());
        switch (how) {
        case OkButton: box->findChild<QPushButton*>("cmdOK")->click(); break;
        case CloseBox: box->close(); break;
        // A plain delete sends no close event, yet the owner must still be enabled again
        // afterwards.
        case Deleted: delete box; break;
        }
        EXPECT_TRUE(main.isEnabled());
        // The closed box is destroyed before the next way is tried, so only one box exists at a
        // time.
        flushDeferredDeletes();
    }
}

TEST_F(About, ABoxThatFailsToLoadIsReportedAndReleasesTheMainWindow)
{
    // Every picture request throws, so building the box fails. The show call must catch the
    // failure, return null and report it with the module name.
    frmAbout::setPictureSource([](const QString& name, const QSize&) -> QPixmap {
        throw std::runtime_error("Bild " + name.toStdString() + " fehlt");
    });
    EXPECT_EQ(frmAbout::s_ShowAbout(&main), nullptr);
    EXPECT_TRUE(main.isEnabled());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Kobrinta Laufzeitfehler");
    EXPECT_TRUE(boxes.boxes[0].prompt.contains("Modul: frmAbout"));
    // No half-built box may stay visible after the failure.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "frmAbout" && w->isVisible());
}

TEST_F(About, TheLogoOpensTheHomePage)
{
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    // Key 10 gets one value followed by the end mark; the logo click is expected to open exactly
    // that value.
    ASSERT_TRUE(pool.Add(10, 0, 26, QStringLiteral("https://www.kobrinta.invalid/")));
    ASSERT_TRUE(pool.Add(10, 1, clsHTMLKeyPool::kEndMark, QString()));
    RecordingOpener browser;
    frmAbout* box = frmAbout::s_ShowAbout(&main);
    ASSERT_NE(box, nullptr);
    QLabel* logo = box->findChild<QLabel*>("imgKobrintaLogo");
    const QPointF at(5, 5);
    // A click is made of a press and a release at the same point inside the logo; sending only one
    // of them would not count as a click.
    QMouseEvent press(QEvent::MouseButtonPress, at, logo->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, logo->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(logo, &press);
    QApplication::sendEvent(logo, &release);
    EXPECT_EQ(browser.urls, QStringList{"https://www.kobrinta.invalid/"});
    box->close();
}

} // namespace
