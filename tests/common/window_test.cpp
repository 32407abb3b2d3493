/*
 * Checks the window helpers from common/window.h on live Qt widgets. The areas covered are focus
 * given only to controls that can take it, disabling and enabling an owner window around an owned
 * one, and placing dialogs over the main window or the screen. The work area saved in twips, the
 * taskbar strip worked out from screen and available geometry, forms counted by object name,
 * clearing a tree with drawing off, finding categories by tree key, and pictures stored as bytes
 * and drawn are covered too. Most tests show widgets, process events and compare against the
 * primary screen, so they need a running QApplication with a screen. The main window provider is
 * global state: each placement test sets it first, and the one that installs a window sets it back
 * to null at its end.
 */
#include "common/window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Full geometry of the primary screen, so the placement checks depend on which screen is primary
// where the tests run.
QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// The primary screen minus the space the desktop reserves, such as a taskbar; this is the area
// placed dialogs are expected to stay inside.
QRect availableRect()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QPoint centredOnScreen(const QSize& size)
{
    const QRect s = screenRect();
    // Integer halving, which the centring code is expected to match exactly: on a 1920 by 1080
    // screen at the origin, a 200 by 100 dialog goes to (860, 490).
    return QPoint(s.left() + (s.width() - size.width()) / 2, s.top() + (s.height() - size.height()) / 2);
}

} // namespace

// Focus only reaches a widget in the active window, so the window is shown and made active, and
// events are processed, before any focus check.
TEST(SafeSetFocus, OnlyEnabledVisibleControlsGetFocus)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* hidden = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    hidden->hide();
    disabled->setEnabled(false);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());

    // Three calls that must change nothing come first: a hidden control, a disabled one and null.
    // Had any of them moved the focus, first would have lost it.
    s_SafeSetFocus(hidden);
    s_SafeSetFocus(disabled);
    s_SafeSetFocus(nullptr);
    EXPECT_TRUE(first->hasFocus());

    // A child added after its window was shown stays hidden until shown itself, so show() is
    // needed before it can take the focus.
    auto* target = new QLineEdit(&window);
    target->show();
    s_SafeSetFocus(target);
    EXPECT_TRUE(target->hasFocus());
}

namespace {
// One row of the parameterised owner test; name is only printed with a failed check.
struct OwnerCase {
    const char* name;
    // What happens while the owner is disabled: nothing, or the user's control is hidden or
    // disabled (a search started from the owned window disables the form).
    enum { Nothing, ControlHidden, ControlDisabled } meanwhile;
    // Which control has the focus once the owner is enabled and given the focus: 0 the one the
    // user had, -1 neither control (the window itself).
    int expected;
};

// Only the untouched control gets the focus back; once it is hidden or disabled, the focus must go
// to neither control.
const OwnerCase kOwnerCases[] = {
    {"the control that had the focus gets it back", OwnerCase::Nothing, 0},
    {"a control hidden meanwhile is not given the focus", OwnerCase::ControlHidden, -1},
    {"a control disabled meanwhile is not given the focus", OwnerCase::ControlDisabled, -1},
};

// Empty fixture: the cases carry everything, and each test builds its own widgets.
class OwnerFocus : public ::testing::TestWithParam<OwnerCase> {};
} // namespace

TEST_P(OwnerFocus, EnablingTheOwnerAgainGivesTheFocusBackWhereItWas)
{
    const OwnerCase& c = GetParam();
    QWidget owner;
    auto* column = new QVBoxLayout(&owner);
    // The edits get their parent through the layout, so the owner deletes them with itself.
    QLineEdit* edits[] = {new QLineEdit, new QLineEdit};
    for (QLineEdit* e : edits)
        column->addWidget(e);
    owner.show();
    owner.activateWindow();
    QApplication::setActiveWindow(&owner);
    edits[0]->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edits[0]->hasFocus());

    // A window the owner owns opens and takes the input.
    s_DisableOwner(edits[0]);
    // s_DisableOwner is given a control, not the window, and the test expects it to disable that
    // control's whole window.
    EXPECT_FALSE(owner.isEnabled());
    if (c.meanwhile == OwnerCase::ControlHidden)
        edits[0]->hide();
    if (c.meanwhile == OwnerCase::ControlDisabled)
        edits[0]->setEnabled(false);
    // It closes.
    s_EnableOwner(&owner);
    // After enabling, the focus is asked for on the owner itself, and the checks expect it to go
    // on to the control that had it, if that control can still take it.
    s_SafeSetFocus(&owner);
    QApplication::processEvents();
    EXPECT_TRUE(owner.isEnabled());
    // For the hidden and disabled cases this only checks that edits[0] lacks the focus; the next
    // check makes sure the focus did not slide on to the other edit instead.
    EXPECT_EQ(edits[0]->hasFocus(), c.expected == 0) << c.name;
    EXPECT_FALSE(edits[1]->hasFocus()) << c.name;
}

// Tests are named by case index, 0 to 2, because gtest parameter names allow only letters, digits
// and underscores, and the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(Cases, OwnerFocus, ::testing::ValuesIn(kOwnerCases),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::to_string(info.index); });

// Each case moves the window just enough to fit the 800 by 600 area. At (700, 550) with size 200
// by 100 it overhangs by 100 and 50, so it moves to (600, 500). A window larger than the area is
// pinned at the area's top-left, so that corner stays reachable.
TEST(KeepInside, MovesButNeverResizes)
{
    const QRect area(0, 0, 800, 600);
    struct Case { QRect window; QRect expected; };
    const Case cases[] = {
        {QRect(100, 100, 200, 100), QRect(100, 100, 200, 100)},
        {QRect(700, 550, 200, 100), QRect(600, 500, 200, 100)},
        {QRect(-50, -20, 200, 100), QRect(0, 0, 200, 100)},
        {QRect(100, 100, 1000, 700), QRect(0, 0, 1000, 700)},
        {QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_KeepInside(c.window, area), c.expected);
        // Against an area on a second screen at x 1920, the size must still stay the same,
        // wherever the window ends up.
        EXPECT_EQ(f_KeepInside(c.window, QRect(1920, 40, 800, 600)).size(), c.window.size());
    }
    // The window, left of that area, moves right to its left edge at 1920. Its top at 100 already
    // lies between 40 and 640, so it stays.
    EXPECT_EQ(f_KeepInside(QRect(100, 100, 10, 10), QRect(1920, 40, 800, 600)), QRect(1920, 100, 10, 10));
}

TEST(CenterFormOnMain, WithoutMainWindowCentresOnTheScreen)
{
    // A null provider means there is no main window, so placement falls back to the primary
    // screen.
    setMainWindowProvider(nullptr);
    QWidget dialog;
    dialog.resize(200, 100);
    s_CenterFormOnMain(&dialog);
    EXPECT_EQ(dialog.pos(), centredOnScreen(QSize(200, 100)));
    EXPECT_EQ(dialog.size(), QSize(200, 100));

    // Larger than the screen: its top-left corner stays reachable.
    QWidget huge;
    // 400 and 300 pixels wider and taller than the full screen, so no centred position can show
    // all of it.
    huge.resize(screenRect().width() + 400, screenRect().height() + 300);
    s_CenterFormOnMain(&huge);
    // Pinned at the available area's top-left, not the full screen's, so the corner does not land
    // under space the desktop reserves.
    EXPECT_EQ(huge.pos(), availableRect().topLeft());
    // Null must be ignored without crashing.
    s_CenterFormOnMain(nullptr);
}

TEST(CenterFormOnMain, OverTheMainWindowAndInsideTheScreen)
{
    // The main window hides in the tray while minimised; a hidden top-level stands in for it.
    auto main = std::make_unique<QWidget>();
    // The lambda captures the unique_ptr by reference and reads it on each call, so the provider
    // always gives the current window object.
    setMainWindowProvider([&main] { return main.get(); });
    QWidget dialog;
    dialog.resize(200, 100);

    main->setGeometry(100, 100, 400, 300);
    s_CenterFormOnMain(&dialog);
    // The main window's centre is (100 + 200, 100 + 150) = (300, 250). Minus half the dialog, 100
    // and 50, that gives (200, 200).
    EXPECT_EQ(dialog.pos(), QPoint(200, 200));

    // A main window hanging over the bottom-right corner would push the dialog off screen;
    // the dialog ends at the corner with the frame the desktop will put around it.
    const QRect avail = availableRect();
    main->setGeometry(avail.right() - 100, avail.bottom() - 50, 400, 300);
    s_CenterFormOnMain(&dialog);
    // pos() of a top-level widget is where its frame starts, and size() excludes the frame.
    // Growing the size by the margins therefore gives the outer rectangle, whose bottom-right must
    // meet the available area's.
    const QMargins frame = f_WindowFrameMargins(&dialog);
    EXPECT_EQ(QRect(dialog.pos(), dialog.size().grownBy(frame)).bottomRight(), avail.bottomRight());
    EXPECT_EQ(dialog.size(), QSize(200, 100));

    // Hidden in the tray while minimised: over the place it comes back to.
    main->setGeometry(100, 100, 400, 300);
    main->setWindowState(Qt::WindowMinimized);
    // Minimising a widget that was never shown must not show it; the assertion stops the test if
    // it does, since the check below relies on the main window being off screen.
    ASSERT_FALSE(main->isVisible());
    s_CenterFormOnMain(&dialog);
    // Again (200, 200): the geometry set before minimising decides, not wherever a minimised
    // window sits.
    EXPECT_EQ(dialog.pos(), QPoint(200, 200));
    setMainWindowProvider(nullptr);
}

// A dialog is placed when it is loaded, and its texts often come after that: as it shows it
// is fitted once more, so its wrapped texts get their height and its buttons stay on the
// screen, scrolling what lies above them where the screen is too low.
TEST(CenterFormOnMain, FitsAgainAsItShowsWithTheTextsSetAfterTheLoad)
{
    setMainWindowProvider(nullptr);
    struct Case { int paragraphs; bool scrolls; };
    // Three paragraphs are expected to fit on the screen and sixty not, so only the second case
    // must get the scroll area.
    const Case cases[] = {{3, false}, {60, true}};
    for (const Case& c : cases) {
        QWidget dialog;
        auto* column = new QVBoxLayout(&dialog);
        auto* text = new QLabel;
        text->setWordWrap(true);
        column->addWidget(text);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        column->addWidget(ok);
        dialog.resize(400, 120);
        // Placed before the text is set, as when a dialog is loaded, so the fit checked below has
        // to come from showing it.
        s_CenterFormOnMain(&dialog);
        QStringList lines;
        for (int i = 0; i < c.paragraphs; ++i)
            lines << QStringLiteral("Kobrinta ist abhängig vom Drittanbieter eBay. Es kann jederzeit vorkommen, daß "
                                    "Kobrinta aufgrund von Umstellungen nicht funktioniert.");
        text->setText(lines.join(QLatin1Char('\n')));
        dialog.show();
        QApplication::processEvents();
        // The scroll area is found by the object name the window code exports; findChild gives
        // null when there is none.
        const auto* area = dialog.findChild<QScrollArea*>(QString::fromLatin1(kFitScrollAreaName));
        EXPECT_EQ(area != nullptr, c.scrolls) << c.paragraphs;
        // A word-wrapped label has room for its text only if its height reaches heightForWidth at
        // its current width. That needs a fresh layout after the text changed.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << c.paragraphs;
        // mapToGlobal of (0, 0) gives the client area's top-left on screen, so this rectangle
        // leaves out the frame.
        const QRect inside(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
        EXPECT_TRUE(availableRect().contains(inside)) << c.paragraphs;
        EXPECT_TRUE(inside.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()))) << c.paragraphs;
        // The OK button must lie outside the scrolled content, so it stays in view while the texts
        // above it scroll.
        EXPECT_FALSE(area && area->widget()->isAncestorOf(ok)) << c.paragraphs;
    }
}

TEST(WindowState, MinimisedMeansShownMinimised)
{
    QWidget w;
    EXPECT_FALSE(f_IsWindowMinimized(&w));
    w.setWindowState(Qt::WindowMinimized);
    // A minimised state counts only once the window is also shown; null gives false.
    EXPECT_FALSE(f_IsWindowMinimized(&w)); // hidden
    w.show();
    EXPECT_TRUE(f_IsWindowMinimized(&w));
    EXPECT_FALSE(f_IsWindowMinimized(nullptr));
}

// The expected left and top are the frame's, decorations included, while width and height are the
// client's 300 by 200. All four are multiplied by the twips per pixel of their axis.
TEST(WorkArea, GivesTheNormalRectangleInTwips)
{
    QWidget w;
    w.setGeometry(150, 120, 300, 200);
    w.show();
    QApplication::processEvents();
    const QRect frame = w.frameGeometry();
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();
    // A zero scale would make every expected value zero and let the checks below pass for nothing.
    ASSERT_GT(tx, 0);

    float left = -1, top = -1, width = -1, height = -1;
    s_GetWorkArea(&w, left, top, width, height);
    EXPECT_FLOAT_EQ(left, float(frame.left() * tx));
    EXPECT_FLOAT_EQ(top, float(frame.top() * ty));
    EXPECT_FLOAT_EQ(width, float(300 * tx));
    EXPECT_FLOAT_EQ(height, float(200 * ty));

    // Maximised, the saved rectangle is still the normal one.
    w.showMaximized();
    QApplication::processEvents();
    float l2 = -1, t2 = -1, w2 = -1, h2 = -1;
    s_GetWorkArea(&w, l2, t2, w2, h2);
    // After maximising, all four values must equal those taken before, so the saved rectangle
    // comes from the normal geometry, not the maximised one.
    EXPECT_FLOAT_EQ(w2, width);
    EXPECT_FLOAT_EQ(h2, height);
    EXPECT_FLOAT_EQ(l2, left);
    EXPECT_FLOAT_EQ(t2, top);
}

TEST(Taskbar, ReservedStripAndEdge)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    struct Case { QRect screen; QRect available; bool reserved; QRect bar; int edge; };
    // The bar is the strip of the screen that the available area leaves out, and its edge is the
    // side it touches. A 1920 by 1080 screen with 1920 by 1040 available leaves (0, 1040, 1920,
    // 40) at the bottom. On the second screen at x 1920, an available area starting at x 1980
    // leaves (1920, 0, 60, 1024) on the left, in global coordinates.
    const Case cases[] = {
        {screen, QRect(0, 0, 1920, 1040), true, QRect(0, 1040, 1920, 40), kTaskbarBottom},
        {screen, QRect(0, 30, 1920, 1050), true, QRect(0, 0, 1920, 30), kTaskbarTop},
        {screen, QRect(60, 0, 1860, 1080), true, QRect(0, 0, 60, 1080), kTaskbarLeft},
        {screen, QRect(0, 0, 1860, 1080), true, QRect(1860, 0, 60, 1080), kTaskbarRight},
        {second, QRect(1920, 0, 1280, 984), true, QRect(1920, 984, 1280, 40), kTaskbarBottom},
        {second, QRect(1980, 0, 1220, 1024), true, QRect(1920, 0, 60, 1024), kTaskbarLeft},
        {screen, screen, false, QRect(), -1},
    };
    for (const Case& c : cases) {
        const TaskbarInfo info = f_TaskbarFromScreen(c.screen, c.available);
        // When nothing is reserved, the rectangle and edge are not checked.
        EXPECT_EQ(info.reserved, c.reserved) << c.available.x() << "," << c.available.y();
        if (!c.reserved)
            continue;
        EXPECT_EQ(info.rect, c.bar);
        EXPECT_EQ(f_TaskbarEdgeOf(info.rect, c.screen), c.edge);
    }
    // What the screen here reports is consistent with itself.
    const int edge = f_GetTaskbarEdge();
    EXPECT_TRUE(edge >= kTaskbarLeft && edge <= kTaskbarBottom);
    if (!f_IsTaskbarAlwaysOnTop()) {
        EXPECT_EQ(f_GetTaskbarHeight(), 0);
        EXPECT_EQ(f_GetTaskbarWidth(), 0);
    }
}

// Forms are found by object name without regard to case, whether shown or not: a is never shown
// and still counts.
TEST(LoadedForms, ByNameIgnoringCase)
{
    auto a = std::make_unique<QWidget>();
    auto b = std::make_unique<QWidget>();
    a->setObjectName(QStringLiteral("frmReminder"));
    b->setObjectName(QStringLiteral("frmReminder"));
    b->show();
    EXPECT_EQ(f_CountLoadedForms(QStringLiteral("FRMREMINDER")), 2);
    EXPECT_TRUE(f_IsFormLoaded(QStringLiteral("frmreminder")));
    // Destroying a widget takes it out of the count at once, so the count follows widget lifetime.
    b.reset();
    EXPECT_EQ(f_CountLoadedForms(QStringLiteral("frmReminder")), 1);
    a.reset();
    EXPECT_FALSE(f_IsFormLoaded(QStringLiteral("frmReminder")));
    // An empty name matches nothing, not even a widget that has no name.
    EXPECT_FALSE(f_IsFormLoaded(QString()));
    QWidget unnamed;
    EXPECT_EQ(f_CountLoadedForms(QString()), 0);
}

// 200 main items with 50 children each, plus the root and a second top-level item, make 10,202
// items, enough for redrawing during the clear to matter.
TEST(KillTree, ClearsEverythingWithDrawingOff)
{
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Alle")});
    for (int i = 0; i < 200; ++i) {
        auto* main = new QTreeWidgetItem(root, QStringList{QString::number(i)});
        for (int j = 0; j < 50; ++j)
            new QTreeWidgetItem(main, QStringList{QString::number(j)});
    }
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("zweiter")});
    tree.show();

    QList<bool> drawingWhileRemoving;
    // Each removal signal records whether the tree was drawing at that moment. Whichever of a
    // reset or a row removal the clear uses, every record must be false.
    auto record = [&] { drawingWhileRemoving << tree.updatesEnabled(); };
    const QMetaObject::Connection reset =
        QObject::connect(tree.model(), &QAbstractItemModel::modelAboutToBeReset, record);
    const QMetaObject::Connection removed =
        QObject::connect(tree.model(), &QAbstractItemModel::rowsAboutToBeRemoved, record);

    s_KillTree(&tree);
    QObject::disconnect(reset);
    QObject::disconnect(removed);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // Drawing must be back on once the clear is done.
    EXPECT_TRUE(tree.updatesEnabled());
    ASSERT_FALSE(drawingWhileRemoving.isEmpty());
    EXPECT_FALSE(drawingWhileRemoving.contains(true));

    s_KillTree(&tree); // empty: just drawing off and on
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_TRUE(tree.updatesEnabled());
    // Null must be ignored.
    s_KillTree(nullptr);
}

TEST(CategoryNode, FoundByKeyInTheCategoryWindow)
{
    // No window named frmCategory exists yet, so not even the root key 0 is found.
    EXPECT_FALSE(f_CategoryNodeExists(0));
    QWidget window;
    window.setObjectName(QStringLiteral("frmCategory"));
    auto* tree = new QTreeWidget(&window);
    tree->setObjectName(QStringLiteral("Tree"));
    auto* root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Alle")});
    // Keys are stored in kTreeKeyRole as f followed by the category number; the lookups below pass
    // just the number.
    root->setData(0, kTreeKeyRole, QStringLiteral("f0"));
    auto* main = new QTreeWidgetItem(root, QStringList{QStringLiteral("Auto & Motorrad")});
    main->setData(0, kTreeKeyRole, QStringLiteral("f9800"));
    auto* leaf = new QTreeWidgetItem(main, QStringList{QStringLiteral("Teile")});
    leaf->setData(0, kTreeKeyRole, QStringLiteral("f131090"));
    tree->setCurrentItem(root);

    EXPECT_TRUE(f_CategoryNodeExists(0));
    EXPECT_TRUE(f_CategoryNodeExists(9800));
    EXPECT_TRUE(f_CategoryNodeExists(131090));
    // 13109 is a prefix of 131090 but must not match, so keys are compared whole.
    EXPECT_FALSE(f_CategoryNodeExists(13109));
    EXPECT_FALSE(f_CategoryNodeExists(-1));
    // Lookups must leave the current item where it was.
    EXPECT_EQ(tree->currentItem(), root);
}

// Pictures with alpha, without it, and in 8-bit gray must come back in the same format and with
// the same pixels, under the name they were stored with.
TEST(Pictures, RoundTripUnderTheSameName)
{
    QImage argb(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            argb.setPixel(x, y, qRgba(x * 30, y * 50, 200, 40 + x * 20));
    QImage rgb(3, 4, QImage::Format_RGB32);
    rgb.fill(QColor(10, 20, 30));
    rgb.setPixel(2, 3, qRgb(255, 0, 0));
    QImage gray(4, 2, QImage::Format_Grayscale8);
    gray.fill(77);

    for (const QImage& picture : {argb, rgb, gray}) {
        const QByteArray bytes = f_PictureToBytes(picture, QStringLiteral("Thumb"));
        ASSERT_FALSE(bytes.isEmpty());
        const QImage back = f_BytesToPicture(bytes, QStringLiteral("Thumb"));
        EXPECT_EQ(back.format(), picture.format());
        EXPECT_TRUE(back == picture);
        // A different name, half the bytes and just six bytes must each give a null image, never a
        // damaged one.
        EXPECT_TRUE(f_BytesToPicture(bytes, QStringLiteral("Other")).isNull());
        EXPECT_TRUE(f_BytesToPicture(bytes.left(bytes.size() / 2), QStringLiteral("Thumb")).isNull());
        EXPECT_TRUE(f_BytesToPicture(bytes.left(6), QStringLiteral("Thumb")).isNull());
    }
    // A null picture gives no bytes, and empty or foreign bytes give a null image.
    EXPECT_TRUE(f_PictureToBytes(QImage(), QStringLiteral("Thumb")).isEmpty());
    EXPECT_TRUE(f_BytesToPicture(QByteArray(), QStringLiteral("Thumb")).isNull());
    EXPECT_TRUE(f_BytesToPicture(QByteArray("not a picture at all"), QStringLiteral("Thumb")).isNull());
}

TEST(Pictures, RenderDrawsWholeOrPartIntoTheTarget)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 0));

    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter has to end before the canvas is read, hence the block around it.
        QPainter p(&canvas);
        // As the result list draws its thumbnail: pixels, whole picture given in twips.
        s_RenderPicture(picture, &p, 4, 4, 8, 8, 0, 0, 0, 0, kScalePixels, kScaleTwips);
    }
    // The 2 by 2 picture drawn at (4, 4) with size 8 by 8 gives each pixel a 4 by 4 block: red
    // covers 4 to 7 and green 8 to 11 across. So (5, 5) is red and (10, 5) green, while (2, 2) and
    // (13, 13) lie outside and stay white.
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(10, 5), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(5, 10), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 255, 0));
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(13, 13), qRgb(255, 255, 255));

    // Only the right column, its position given in twips; width 0 keeps the own size.
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // Source x and width are one pixel's worth of twips, so only the right column is taken and
        // stretched to 4 pixels. (1, 0) is green, (3, 1) yellow shows the lower pixel is drawn as
        // well, and (5, 0) stays white.
        s_RenderPicture(picture, &p, 0, 0, 4, 0, f_TwipsPerPixelX(), 0, f_TwipsPerPixelX(), 0, kScalePixels,
                        kScaleTwips);
        // A null painter and a null picture must be ignored and draw nothing.
        s_RenderPicture(picture, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, kScalePixels, kScaleTwips);
        s_RenderPicture(QImage(), &p, 0, 0, 0, 0, 0, 0, 0, 0, kScalePixels, kScaleTwips);
    }
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(3, 1), qRgb(255, 255, 0));
    EXPECT_EQ(canvas.pixel(5, 0), qRgb(255, 255, 255));
}
