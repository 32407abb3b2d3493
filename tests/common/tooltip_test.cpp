/*
 * Checks CTooltip, which stores tooltip settings and builds a TooltipBalloon window for a tool
 * widget when Create is called. Style and times reach an existing window only through the next
 * Create. Text and colours change a live window at once. Title and icon go live together once an
 * icon is set. Timing tests send synthetic enter and move events to the tool and pump the event
 * loop until the window shows or hides. The last tests grab a drawn window and measure its ink and
 * position.
 */
#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "support/EventPump.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

int tipWindows()
{
    // Deferred deletions are flushed first, so windows already ended no longer count as top-level
    // widgets.
    flushDeferredDeletes();
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TooltipBalloon*>(w))
            ++n;
    return n;
}

void hover(QWidget* tool, QPoint local)
{
    // The enter event carries the point in tool, window and screen coordinates, and a move
    // follows. Both are sent synchronously, so the tool has reacted before hover returns.
    QEnterEvent enter(local, tool->mapTo(tool->window(), local), tool->mapToGlobal(local));
    QCoreApplication::sendEvent(tool, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(tool->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(tool, &move);
}

TEST(Tooltip, FreshObject)
{
    CTooltip t;
    // By default the delay is 500 and the visible time 5000. Style, icon and colours are 0, there
    // is no title and no window.
    EXPECT_EQ(t.DelayTime(), 500);
    EXPECT_EQ(t.VisibleTime(), 5000);
    EXPECT_EQ(t.Style(), 0);
    EXPECT_FALSE(t.Centered());
    EXPECT_EQ(t.Icon(), 0);
    EXPECT_EQ(t.ForeColor(), 0);
    EXPECT_EQ(t.BackColor(), 0);
    EXPECT_EQ(t.Title(), QString());
    EXPECT_EQ(t.tipWindow(), nullptr);
    t.Destroy();  // without a window: nothing happens
    EXPECT_EQ(t.tipWindow(), nullptr);
}

TEST(Tooltip, CreateTakesTheStoredSettings)
{
    struct Case {
        qint32 style;
        bool balloon;
    };
    // Style 1 gives a balloon; 0, 2 and -1 all give the plain window.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.style);
        QWidget tool;
        CTooltip t;
        t.setStyle(c.style);
        t.setTipText(QStringLiteral("Vorher gesetzt"));
        t.setDelayTime(120);
        t.setVisibleTime(3000);
        // Create copies the stored text, style and times into a new window and records the tool as
        // parentWindow.
        t.Create(&tool);
        ASSERT_NE(t.tipWindow(), nullptr);
        EXPECT_EQ(t.tipWindow()->isBalloon(), c.balloon);
        EXPECT_EQ(t.tipWindow()->text(), QStringLiteral("Vorher gesetzt"));
        EXPECT_EQ(t.liveDelayTime(), 120);
        EXPECT_EQ(t.liveVisibleTime(), 3000);
        EXPECT_EQ(t.parentWindow(), &tool);
        // Style and times wait for the next Create.
        t.setStyle(c.balloon ? 0 : 1);
        t.setDelayTime(50);
        EXPECT_EQ(t.tipWindow()->isBalloon(), c.balloon);
        EXPECT_EQ(t.liveDelayTime(), 120);
        t.Create(&tool);
        EXPECT_EQ(t.tipWindow()->isBalloon(), !c.balloon);
        EXPECT_EQ(t.liveDelayTime(), 50);
    }
}

TEST(Tooltip, CreateTwiceLeavesOneWindowAndDestroyEndsIt)
{
    QWidget tool;
    {
        CTooltip t;
        t.Create(&tool);
        t.Create(&tool);
        // A second Create replaces the first window rather than adding another.
        EXPECT_EQ(tipWindows(), 1);
        t.Destroy();
        EXPECT_EQ(t.tipWindow(), nullptr);
        EXPECT_EQ(tipWindows(), 0);
        // Without a window the text is only stored and read back through TipText.
        t.setTipText(QStringLiteral("nur gespeichert"));
        EXPECT_EQ(t.TipText(), QStringLiteral("nur gespeichert"));
        t.Create(&tool);
        EXPECT_EQ(tipWindows(), 1);
    }
    // The destructor ends the window too.
    EXPECT_EQ(tipWindows(), 0);
}

TEST(Tooltip, LiveChangesReachTheWindow)
{
    QWidget tool;
    CTooltip t;
    t.setForeColor(0x0000FF);  // red as a Windows colour value (0x00BBGGRR)
    t.setBackColor(0xFF0000);  // blue
    t.Create(&tool);
    TooltipBalloon* w = t.tipWindow();
    // Create converts the stored colour values, so 0x0000FF shows as red text and 0xFF0000 as a
    // blue background.
    EXPECT_EQ(w->textColor(), QColor(255, 0, 0));
    EXPECT_EQ(w->backColor(), QColor(0, 0, 255));

    t.setTipText(QStringLiteral("Neuer Text"));
    EXPECT_EQ(w->text(), QStringLiteral("Neuer Text"));

    // Title and icon reach a live tip only together.
    t.setTitle(QStringLiteral("Titel"));
    // A title alone is only stored. setIcon then sends title and icon together, and after that
    // each title change goes live at once.
    EXPECT_EQ(w->title(), QString());
    EXPECT_EQ(t.Title(), QStringLiteral("Titel"));
    t.setIcon(TTI_WARNING);
    EXPECT_EQ(w->title(), QStringLiteral("Titel"));
    EXPECT_EQ(w->icon(), TTI_WARNING);
    t.setTitle(QStringLiteral("Zweiter"));
    EXPECT_EQ(w->title(), QStringLiteral("Zweiter"));
    // Clearing the icon and then the title on a live tip leaves both as they were shown.
    t.setIcon(TTI_NONE);
    t.setTitle(QString());
    EXPECT_EQ(w->title(), QStringLiteral("Zweiter"));
    EXPECT_EQ(w->icon(), TTI_WARNING);

    // 0 means the system's colour also on a live tip, never black.
    t.setForeColor(0);
    t.setBackColor(0);
    EXPECT_EQ(w->textColor(), QToolTip::palette().color(QPalette::ToolTipText));
    EXPECT_EQ(w->backColor(), QToolTip::palette().color(QPalette::ToolTipBase));
    // The stored value stays 0; only the window shows the palette colour.
    EXPECT_EQ(t.ForeColor(), 0);
}

TEST(Tooltip, TitleWithoutIconWaitsForTheNextCreate)
{
    QWidget tool;
    CTooltip t;
    t.Create(&tool);
    // Create applies a stored title without an icon, and an icon without a title. The setters
    // alone do neither on a live tip.
    t.setTitle(QStringLiteral("Nur Titel"));
    EXPECT_EQ(t.tipWindow()->title(), QString());
    t.Create(&tool);
    EXPECT_EQ(t.tipWindow()->title(), QStringLiteral("Nur Titel"));
    EXPECT_EQ(t.tipWindow()->icon(), TTI_NONE);

    // An icon alone is shown by Create as well.
    t.setTitle(QString());
    t.setIcon(TTI_ERROR);
    EXPECT_EQ(t.tipWindow()->icon(), TTI_NONE);
    t.Create(&tool);
    EXPECT_EQ(t.tipWindow()->icon(), TTI_ERROR);
    EXPECT_EQ(t.tipWindow()->title(), QString());
}

TEST(Tooltip, ShowsAfterTheDelayAndHidesAfterTheVisibleTime)
{
    QWidget tool;
    tool.resize(200, 100);
    tool.show();
    CTooltip t;
    t.setStyle(1);
    t.setTitle(QStringLiteral("Artikel"));
    t.setIcon(TTI_INFO);
    t.setTipText(QStringLiteral("Restzeit: 2 Tage"));
    t.setDelayTime(30);
    t.setVisibleTime(150);
    t.Create(&tool);
    TooltipBalloon* w = t.tipWindow();
    // Right after hovering, the tip is still hidden because the delay has not run out. It must
    // show within 1000 and hide again after its visible time.
    hover(&tool, QPoint(20, 20));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(pumpUntil([w] { return w->isVisible(); }, 1000));
    EXPECT_EQ(w->text(), QStringLiteral("Restzeit: 2 Tage"));
    EXPECT_EQ(w->title(), QStringLiteral("Artikel"));
    EXPECT_TRUE(pumpUntil([w] { return !w->isVisible(); }, 2000));

    // Leaving the tool hides a shown tip at once.
    hover(&tool, QPoint(30, 30));
    ASSERT_TRUE(pumpUntil([w] { return w->isVisible(); }, 1000));
    // A Leave event hides a shown tip synchronously, without any event pumping.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&tool, &leave);
    EXPECT_FALSE(w->isVisible());

    // An empty text shows nothing.
    t.setTipText(QString());
    hover(&tool, QPoint(30, 30));
    // Pumping well past the delay of 30 still shows nothing when the text is empty.
    pumpFor(100);
    EXPECT_FALSE(w->isVisible());
}

TEST(Tooltip, ATextOfOneLineIsShownWhole)
{
    // The window is sized for the text; the text must then fit the room it is drawn in, or
    // its last word wraps into a line below that the window cuts off.
    const QString text = QStringLiteral("LEGO Creator Expert 10270 Buchhandlung gebraucht");
    for (const bool balloon : {false, true}) {
        TooltipBalloon w(balloon);
        w.setText(text);
        w.showAt(QPoint(50, 50), false);
        const QImage shown = w.grab().toImage();
        // Gray level of the background; pixels that differ from it by more than 80 count as ink.
        const int back = qGray(w.backColor().rgb());
        // The rightmost pixel of ink, inside the outline.
        int rightmost = -1;
        // A 3-pixel margin skips the outline, and for the balloon the scan also skips the top 15
        // rows.
        for (int x = 3; x < shown.width() - 3; ++x)
            for (int y = balloon ? 15 : 3; y < shown.height() - 3; ++y)
                if (qAbs(qGray(shown.pixel(x, y)) - back) > 80)
                    rightmost = qMax(rightmost, x);
        // Drawn whole, the ink ends within the last letter of the text's width.
        const QFontMetrics fm(w.font());
        // textEnd takes the text as starting 8 pixels in. Ink must reach past the start of the
        // final "ht", which shows the last word was not wrapped away.
        const int textEnd = 8 + fm.horizontalAdvance(text);
        EXPECT_GT(rightmost, textEnd - fm.horizontalAdvance(QStringLiteral("ht"))) << (balloon ? "balloon" : "plain");
        w.hide();
    }
}

TEST(Tooltip, CenteredTipSitsBelowTheMiddleOfTheTool)
{
    QWidget tool;
    tool.setGeometry(100, 100, 300, 80);
    tool.show();
    CTooltip t;
    t.setCentered(true);
    t.setTipText(QStringLiteral("Mitte"));
    t.setDelayTime(10);
    t.Create(&tool);
    // Hovering near the top-left corner shows that a centred tip does not follow the mouse
    // position.
    hover(&tool, QPoint(5, 5));
    TooltipBalloon* w = t.tipWindow();
    ASSERT_TRUE(pumpUntil([w] { return w->isVisible(); }, 1000));
    // Local (150, 80) is the middle of the tool's bottom edge. The tip's centre must lie within
    // one pixel of it horizontally, and its top at or below that edge.
    const QPoint bottomMiddle = tool.mapToGlobal(QPoint(150, 80));
    EXPECT_NEAR(w->geometry().center().x(), bottomMiddle.x(), 1);
    EXPECT_GE(w->y(), bottomMiddle.y());
}

} // namespace
