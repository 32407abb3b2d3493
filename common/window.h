#pragma once
#include <functional>
// Helpers around windows: focus, placing dialogs over the main window, the panel ("taskbar")
// that the desktop reserves, a window's restored rectangle, the loaded-window registry,
// fast clearing of trees, and pictures to bytes and onto a painter.
//
// Positions the program saves are twips (1/1440 inch) as the windows were designed; Qt works
// in device-independent pixels, converted with f_TwipsPerPixelX/Y.
#include "platform/windowowner.h"
#include "platform/windowplace.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QTreeWidget;
class QWidget;

// Edge codes of the reserved panel, the program's own numbering.
inline constexpr int kTaskbarLeft = 0;
inline constexpr int kTaskbarRight = 1;
inline constexpr int kTaskbarTop = 2;
inline constexpr int kTaskbarBottom = 3;

// The role under which a tree node keeps its key (column 0), e.g. "f" + category id.
inline constexpr int kTreeKeyRole = Qt::UserRole;

// Scale modes of the drawing helpers.
inline constexpr int kScaleTwips = 1;
inline constexpr int kScalePoints = 2;
inline constexpr int kScalePixels = 3;
inline constexpr int kScaleCharacters = 4;
inline constexpr int kScaleInches = 5;
inline constexpr int kScaleMillimeters = 6;
inline constexpr int kScaleCentimeters = 7;
inline constexpr int kScaleHimetric = 8;

double f_TwipsPerPixelX();
double f_TwipsPerPixelY();

// Focus only to an enabled, visible control; never fails. A window passes the focus on to the
// control inside it that had it, and is also given the keyboard as s_GiveKeyboardBack has it.
void s_SafeSetFocus(QWidget* control);
// The one rule for every place that hands a window the keyboard on its own: only when the
// window system's focus is already the program's, so that nothing is ever taken from another
// program. Where the window system holds the window itself active, Qt is told so (its own
// record may lag behind); where it holds another window of the program, the window manager is
// asked to activate this one; where another program's window or none has the keyboard, nothing
// happens.
void s_GiveKeyboardBack(QWidget* window);
// A top-level window with this property set true (a reminder) stays above the program's other
// windows: above those the program hands the keyboard to, and brought back above those the
// window manager raises as it activates a window of the program (a box and its owner). Of
// several, a larger number lies higher; one that takes the keyboard goes on top of them.
inline constexpr char kStaysInViewProperty[] = "kobStaysInView";
// The one place that stacks them: the shown ones raised in their order, the highest last.
void s_RaiseWindowsThatStayInView();
// Centres a window over the main window (or the screen before the main window exists, or
// while it shows minimised) and keeps it, frame included, inside the screen's available area:
// a window larger than that area is shrunk to it, as far as its minimum size allows. Where
// even its least size is larger, what lies above its button row (the last item of its
// top-to-bottom box layout) moves into a scroll area first, so the buttons stay on the screen.
// The least size counts wrapped texts at their height. A window placed while hidden is placed
// once more as it shows where its least size changed meanwhile (texts set after the load).
void s_CenterFormOnMain(QWidget* form);
// The object name of that scroll area.
inline constexpr char kFitScrollAreaName[] = "scrollFit";
// Places a window that has not shown yet by its client area, the frame's margins inside the
// point its frame was moved to. Asked for the frame's place, a window manager puts the frame
// there, but some (icewm) put the client area there instead, and a window at the screen's top
// edge then has its title bar above the screen; asked for the client area's place, every one
// puts the frame around it. The margins are those of a frame the desktop has drawn: the
// window's own, else the main window's; without either the window stays placed by its frame.
void s_PlaceByClientArea(QWidget* window);
// Where s_CenterFormOnMain finds the main window; the main window installs itself.
void setMainWindowProvider(std::function<QWidget*()> provider);
// The rectangle a window's frame gets inside area: moved, and where it is larger than area
// shrunk (never below minimum, which may then stick out at the right and bottom). A rectangle
// that fits comes back unchanged.
QRect f_FitInside(const QRect& frame, const QRect& area, const QSize& minimum = QSize());
// The frame the desktop puts around a top-level window: its own once it shows with one, else
// the main window's while that shows normal (a maximised one may be drawn without borders),
// else the last one seen around a window shown normal, else one estimated from the style (a
// title bar and thin borders), so that a window placed before it shows still fits with its
// frame.
QMargins f_WindowFrameMargins(const QWidget* window);
// The free areas (without panels) of all screens, the primary screen's first.
QList<QRect> f_AvailableAreas();
// Of the screens' free areas (the primary's first), the one that holds the centre of rect,
// else the one with the largest part of it, else the first; invalid when there is none.
QRect f_AreaFor(const QRect& rect, const QList<QRect>& areas);
// Moves, and where needed shrinks, a top-level window so that it lies with its frame inside
// the free area of its screen, as a restored place must: a place that fits is kept (a window
// whose least size is larger scrolls as s_CenterFormOnMain has it, and is placed again as it
// shows as there). Leaves maximised and full-screen windows alone.
void s_KeepWindowOnScreen(QWidget* window);

// The keys of a dialog, as desktop dialogs answer them: Enter (without Ctrl, Alt or Shift)
// presses the push button that has the focus, else the enabled default button; Esc presses
// cancelButton when it is visible and enabled, or closes the window (its close box) when
// there is none. True when the key was used. A dialog calls it from its keyPressEvent, which
// the controls reach with the keys they leave unused.
bool f_HandleDialogKey(QWidget* dialog, QKeyEvent* event, QAbstractButton* cancelButton);

// A window that an open owned window has disabled takes no input, yet the window manager
// activates it when the user clicks it, and the keys typed then would go nowhere. Installed
// once for the whole program, this hands such an activation, and the keys that reach the
// disabled window before it takes effect, on to the window that holds its owner disabled.
// When an owned window that had the keyboard closes, it hands the keyboard back to the window
// of the program that had it before (else the owner), as s_GiveKeyboardBack has it, also where
// the window manager gave it to the owner meanwhile; where a window that stays in view came
// while it was open or as it closed, the newest of them gets the keyboard once no modal window
// is left. After every activation of a window of the program, the windows that stay in view
// come back above the others (s_RaiseWindowsThatStayInView).
void s_InstallOwnerHandOver();
// The window that takes an activation of window: none while window takes input itself; else
// the visible, enabled window it owns (WM_TRANSIENT_FOR), through owned windows that are
// disabled in turn; of several, the one active last. nullptr when there is none.
QWidget* f_WindowTakingOwnersInput(QWidget* window);

// Makes popup (a window of type Qt::ToolTip) a pop-up of owner's window before it first shows:
// the window system decides at the first showing what kind of window it is, and only one with
// an owner is shown at its owner (on Wayland an xdg pop-up placed relative to the owner) instead
// of as a window of its own. False when owner has no window to belong to.
bool f_MakePopupOf(QWidget* popup, QWidget* owner);

// False where the window system tells no program where its windows are, nor puts them where
// asked (Wayland): positions read there are no places to keep.
bool f_WindowSystemKnowsPlaces();
// True on a Wayland desktop, natively or through the X server it runs for X11 programs
// (XWayland, known by the Wayland display the program was started with): the compositor
// places, tiles and stacks every window itself, X11 ones too, and ignores a program's raise.
bool f_OnWaylandDesktop();
// The same for Qt's platform name and the Wayland display the program was started with.
bool f_OnWaylandDesktop(const QString& platformName, const QString& waylandDisplay);
// Brings a shown window above the program's other windows: raised, and on a Wayland desktop,
// which ignores that, shown anew, since the compositor places a window it maps anew and puts
// it on top (giving it the keyboard where its rules allow). A hidden window stays hidden.
void s_ShowInFront(QWidget* window);

// True while the window shows minimised (a hidden, minimised window, e.g. in the tray, is not).
bool f_IsWindowMinimized(const QWidget* window);
// The window's normal (not minimised, not maximised) rectangle in screen twips, whatever its
// state: left/top of the outer frame (what move() takes), width/height of the client area
// (what resize() takes), so a saved rectangle restores exactly. Where the window system knows
// no places (Wayland), left/top centre the window on the screen's free area.
void s_GetWorkArea(const QWidget* window, float& left, float& top, float& width, float& height);

// The reserved panel of the primary screen, from what the screen keeps out of its available
// area. With no reserved strip there is no panel in the way (an auto-hide bar, or none).
struct TaskbarInfo {
    QRect rect;           // screen pixels; empty when nothing is reserved
    bool reserved = false;
};
TaskbarInfo f_TaskbarFromScreen(const QRect& screen, const QRect& available);
// The edge of a panel rectangle on a screen: a bar lower than the screen is horizontal and
// sits at the bottom when it starts below the screen's top, else at the top; a full-height
// bar sits at the right when it starts right of the screen's left, else at the left.
int f_TaskbarEdgeOf(const QRect& bar, const QRect& screen);
bool f_IsTaskbarAlwaysOnTop();
int f_GetTaskbarEdge();
int f_GetTaskbarHeight();
int f_GetTaskbarWidth();

// Loaded (existing, shown or hidden) windows by name, names compared lower-cased.
bool f_IsFormLoaded(const QString& name);
int f_CountLoadedForms(const QString& name);

void s_SetRedraw(QWidget* window, bool redraw);
// Removes every node with drawing off; the category tree holds tens of thousands.
void s_KillTree(QTreeWidget* tree);
// True when the category window's tree has a node keyed "f" + id; selects nothing. The
// window installs its key index; without one the window's tree is searched node by node.
bool f_CategoryNodeExists(qint32 categoryId);
void setCategoryNodeLookup(std::function<bool(qint32 categoryId)> lookup);

// A picture as bytes under a property name, and back; the name must match to read it.
// The bytes are stored as hex text in the watch list, so the format stays stable.
QByteArray f_PictureToBytes(const QImage& picture, const QString& propertyName);
QImage f_BytesToPicture(const QByteArray& bytes, const QString& propertyName);
// Draws the picture (or its source rectangle) into the destination rectangle. A width or
// height of 0 means the picture's own; source width/height 0 means the whole picture.
// Errors draw nothing.
void s_RenderPicture(const QImage& picture, QPainter* painter, double x, double y, double width,
                     double height, double srcX, double srcY, double srcWidth, double srcHeight,
                     int scaleMode, int srcScaleMode);
