// The main window put back from maximised by the user (a double click on its title bar) lies
// with its frame within the screen's free area, also the first time after a start that showed
// it maximised (ctest runs this once more under icewm at 200 %, where a fresh start shows the
// window maximised on the program's 683 x 384 pixels).
#include "desktop/DesktopProgram.h"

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
    ASSERT_TRUE(pumpUntil([&] { return maximised(w) && !x.frameExtents(w).isNull(); }, kDesktopWaitMs));
    pumpFor(500);

    // A double click on the title bar, where it shows on the screen.
    const QRect client = x.screenRect(w);
    const QMargins frame = x.frameExtents(w);
    const QPoint title(client.left() + client.width() / 4, qMax(client.top() - frame.top() / 2, 2));
    ASSERT_TRUE(XDesktop::click(title, 1, 2, 80));
    ASSERT_TRUE(pumpUntil([&] { return !maximised(w); }, kDesktopWaitMs)) << "not put back";
    pumpFor(1000);

    // The window system's pixels: the program's times the scale.
    const qreal ratio = main->screen()->devicePixelRatio();
    const QRect free = main->screen()->availableGeometry();
    const QRect area(QPointF(QPointF(free.topLeft()) * ratio).toPoint(), QSizeF(QSizeF(free.size()) * ratio).toSize());
    const QRect outer = x.screenRect(w).marginsAdded(x.frameExtents(w));
    EXPECT_TRUE(area.contains(outer)) << "frame " << text(outer) << " in " << text(area);
    EXPECT_TRUE(x.shownNormally(w));
}
