// The main window put back from maximised by the user (a double click on its title bar) lies
// with its frame within the screen's free area, also the first time after a start that showed
// it maximised (ctest runs this once more under icewm at 200 %, where a fresh start shows the
// window maximised on the program's 683 x 384 pixels).
#include "desktop/DesktopProgram.h"

#include <QElapsedTimer>
#include <QScreen>

namespace {

class Unmaximise : public DesktopProgram {
protected:
    bool maximised(std::uint32_t w) { return x.atomNames(w, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")); }
};

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

} // namespace

TEST_F(Unmaximise, TheFirstUnmaximiseLeavesTheFrameWithinTheFreeArea)
{
    frmMain* main = start();
    ASSERT_NE(main, nullptr);
    const std::uint32_t w = XDesktop::windowOf(main);
    if (!main->isMaximized())
        main->showMaximized();
    // The window manager has laid the maximised window out over the free area's width.
    const qreal ratio = main->screen()->devicePixelRatio();
    const QRect free = main->screen()->availableGeometry();
    const QRect area(QPointF(QPointF(free.topLeft()) * ratio).toPoint(), QSizeF(QSizeF(free.size()) * ratio).toSize());
    ASSERT_TRUE(pumpUntil(
        [&] {
            const QMargins frame = x.frameExtents(w);
            return maximised(w) && !frame.isNull()
                   && x.screenRect(w).width() + frame.left() + frame.right() >= area.width() - 2 * ratio;
        },
        kDesktopWaitMs));

    // A double click on the title bar, where it shows on the screen; again after a while, as a
    // user double-clicks once more when a busy machine took the two clicks for two single ones.
    QElapsedTimer clicked;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!maximised(w))
                return true;
            if (!clicked.isValid() || clicked.hasExpired(3000)) {
                const QRect client = x.screenRect(w);
                const QMargins frame = x.frameExtents(w);
                // The hand comes from elsewhere: a pointer already on the spot makes no move.
                XDesktop::moveMouse(client.center());
                XDesktop::click(QPoint(client.left() + client.width() / 4, qMax(client.top() - frame.top() / 2, 2)), 1, 2, 80);
                clicked.start();
            }
            return false;
        },
        kDesktopWaitMs))
        << "not put back";

    // The window system's pixels (the program's times the scale): the program may place the
    // window put back once more after the window manager did, so the frame is waited for
    // within the free area, with a limit.
    const auto outer = [&] { return x.screenRect(w).marginsAdded(x.frameExtents(w)); };
    EXPECT_TRUE(pumpUntil([&] { return area.contains(outer()) && x.shownNormally(w); }, kDesktopWaitMs))
        << "frame " << text(outer()) << " in " << text(area);
    EXPECT_TRUE(x.shownNormally(w));
}
