#include "common/window.h"

#include "common/errorhook.h"
#include "platform/desktopfocus.h"
#include "platform/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <QWindow>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kTwipsPerInch = 1440.0;

QScreen* primaryScreen()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                        : nullptr;
}

double twipsPerPixel(bool horizontal)
{
    const QScreen* screen = primaryScreen();
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY())
                              : 96.0;
    return dpi > 0 ? kTwipsPerInch / dpi : 15.0;
}

QScreen* screenFor(const QPoint& point, const QWidget* fallback)
{
    if (!primaryScreen())
        return nullptr;
    if (QScreen* s = QGuiApplication::screenAt(point))
        return s;
    if (fallback && fallback->screen())
        return fallback->screen();
    return QGuiApplication::primaryScreen();
}

QRect centredIn(const QRect& area, const QSize& size)
{
    return QRect(QPoint(area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2),
                 size);
}

// The window's frame rectangle as the desktop shows it or, before the desktop has framed it,
// as it will be: move() places the frame's corner, the frame lies around the window's size.
QRect frameRectOf(const QWidget* w, const QMargins& margins)
{
    const QRect frame = w->frameGeometry();
    if (frame != w->geometry())
        return frame;
    return QRect(w->pos(), w->size().grownBy(margins));
}

// The smallest the window can be at the width it has: its layout's minimum or its own, and
// the height its wrapped texts take at that width (a label that wraps has no least height
// of its own).
QSize leastSizeOf(const QWidget* w, int width)
{
    QSize least = w->minimumSize().expandedTo(w->minimumSizeHint()).expandedTo(QSize(0, 0));
    if (const QLayout* layout = w->layout(); layout && layout->hasHeightForWidth())
        least.setHeight(qMax(least.height(), layout->totalMinimumHeightForWidth(qMax(width, least.width()))));
    return least;
}

// The smallest frame the window can have, with the frame.
QSize minimumFrameOf(const QWidget* w, const QMargins& margins)
{
    return leastSizeOf(w, w->width()).grownBy(margins);
}

// Moves what lies above a window's button row into a scroll area where the window's least
// size is larger than room (a small screen, a large scale factor): the lists and texts
// scroll, the buttons stay in view. The button row is the last item of the window's
// top-to-bottom box layout, as every dialog of the program builds it. A window that fits,
// or has no such layout, or went through this already, is left as it is.
void scrollAboveButtonsWhereTooSmall(QWidget* w, const QSize& room)
{
    auto* top = w ? qobject_cast<QBoxLayout*>(w->layout()) : nullptr;
    if (!top || top->direction() != QBoxLayout::TopToBottom || top->count() < 2
        || w->findChild<QScrollArea*>(QString::fromLatin1(kFitScrollAreaName), Qt::FindDirectChildrenOnly))
        return;
    const QSize least = leastSizeOf(w, qMin(w->width(), room.width()));
    if (least.width() <= room.width() && least.height() <= room.height())
        return;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(top->spacing());
    while (top->count() > 1) {
        const int stretch = top->stretch(0);
        QLayoutItem* item = top->takeAt(0);
        if (QWidget* child = item->widget()) {
            column->addWidget(child, stretch, item->alignment());
            delete item;
        } else if (QLayout* inner = item->layout()) {
            column->addLayout(inner, stretch);
        } else {
            column->addItem(item);
            column->setStretch(column->count() - 1, stretch);
        }
    }
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(kFitScrollAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    top->insertWidget(0, area, 1);
    // A size fixed by the design would keep the window as large as before.
    top->setSizeConstraint(QLayout::SetDefaultConstraint);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Room for the scroll bar beside the content where the height has to give way.
    if (w->height() > room.height())
        w->resize(w->width() + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area), w->height());
    if (w->isVisible())
        area->show();
}

// Puts the window's frame, now at current, at target; a smaller target shrinks the window.
void moveFrame(QWidget* w, const QRect& current, const QRect& target)
{
    if (target.size() != current.size())
        w->resize(w->size() + (target.size() - current.size()));
    w->move(target.topLeft());
}

// The frame the desktop last put around a window shown normal (neither maximised nor full
// screen), once one has been seen.
QMargins& normalFrameSeen()
{
    static QMargins margins;
    return margins;
}

// Known when the window has been framed by the desktop (the test platform frames shown
// windows too) and shows normal: a maximised window may be drawn without its borders (so
// does openbox), which a dialog placed with them would pass the screen's edge by.
bool shownFrameMargins(const QWidget* w, QMargins& margins)
{
    if (!f_DrawnFrameMargins(w, margins))
        return false;
    normalFrameSeen() = margins;
    return true;
}

void placeOverMain(QWidget* form);
void keepOnScreen(QWidget* window);

// A window placed before it shows is placed once more as it shows where its least size has
// changed since, its texts and lists filled in meanwhile: a least size taken from empty
// labels would press the texts below their height. The show event comes before the window
// system maps the window, so the window appears at its place. A window whose least size
// stayed keeps the place it was given.
class PlaceWhenShown : public QObject {
public:
    PlaceWhenShown(QWidget* window, void (*place)(QWidget*))
        : QObject(window), m_place(place), m_least(leastSizeOf(window, window->width()))
    {
        setObjectName(QStringLiteral("placeWhenShown"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            deleteLater();
            // The layout has taken the texts in: the window's least size is what it shows.
            if (QLayout* layout = window->layout())
                layout->activate();
            if (leastSizeOf(window, window->width()) != m_least)
                m_place(window);
        }
        return false;
    }

private:
    void (*m_place)(QWidget*);
    QSize m_least;
};

// Places the window now and, where it is still hidden, once more as it shows.
void placeNowAndWhenShown(QWidget* window, void (*place)(QWidget*))
{
    if (!window || !primaryScreen())
        return;
    place(window);
    if (window->isVisible()
        || window->findChild<PlaceWhenShown*>(QStringLiteral("placeWhenShown"), Qt::FindDirectChildrenOnly))
        return;
    new PlaceWhenShown(window, place);
}

TaskbarInfo primaryTaskbar()
{
    const QScreen* screen = primaryScreen();
    if (!screen)
        return TaskbarInfo();
    return f_TaskbarFromScreen(screen->geometry(), screen->availableGeometry());
}

// Units of a scale mode in pixels.
double toPixels(double value, int mode, bool horizontal)
{
    const double tpp = twipsPerPixel(horizontal);
    switch (mode) {
    case kScaleTwips: return value / tpp;
    case kScalePoints: return value * 20.0 / tpp;
    case kScaleCharacters: return value * (horizontal ? 120.0 : 240.0) / tpp;
    case kScaleInches: return value * kTwipsPerInch / tpp;
    case kScaleMillimeters: return value * kTwipsPerInch / 25.4 / tpp;
    case kScaleCentimeters: return value * kTwipsPerInch / 2.54 / tpp;
    case kScaleHimetric: return value * kTwipsPerInch / 2540.0 / tpp;
    default: return value; // pixels, and the user scale that the program never draws with
    }
}

const char kPictureMagic[4] = {'K', 'P', 'I', 'C'};
constexpr char kPictureVersion = 1;

} // namespace

double f_TwipsPerPixelX()
{
    return twipsPerPixel(true);
}

double f_TwipsPerPixelY()
{
    return twipsPerPixel(false);
}

namespace {
QWidget* windowWithDesktopFocus();
QWidget* ownerOf(const QWidget* window);

// Whether holder, the program's window with the keyboard, keeps it when window would take it
// back: a shown window of its own, neither window nor one that window owns (the closing
// dialog), nor a pop-up.
bool keepsTheKeyboardFrom(const QWidget* holder, const QWidget* window)
{
    if (!holder || holder == window || !holder->isVisible() || holder->isMinimized() || !holder->isEnabled()
        || holder->windowType() == Qt::Popup || holder->windowType() == Qt::ToolTip)
        return false;
    // Owners nest only a few levels; the bound guards against a loop of owners.
    const QWidget* owner = ownerOf(holder);
    for (int level = 0; owner && level < 16; ++level, owner = ownerOf(owner))
        if (owner == window)
            return false;
    return true;
}
} // namespace

void s_SafeSetFocus(QWidget* control)
{
    if (!control || !control->isEnabled() || !control->isVisible())
        return;
    // A window keeps the focus where it is inside it (the search text), as the desktop does
    // when it gives a window the keyboard back; only a window without such a control takes it.
    QWidget* inner = control->isWindow() ? control->focusWidget() : nullptr;
    if (inner && inner != control && inner->isEnabled() && inner->isVisible())
        inner->setFocus(Qt::OtherFocusReason);
    else
        control->setFocus(Qt::OtherFocusReason);
    // A window given the focus (an owner when its dialog closes) takes the keyboard too; the
    // window manager would otherwise pick a window of its own choosing. It takes it from the
    // dialog, not from a window of the program the user turned to meanwhile (a reminder read
    // while the dialog was closed from the task bar): that one keeps it.
    if (control->isWindow() && !keepsTheKeyboardFrom(windowWithDesktopFocus(), control))
        s_GiveKeyboardBack(control);
}

namespace {
// The program's window that the window system has given the keyboard, or nullptr when another
// program's window or none has it. The window manager's record is the one that counts: Qt's
// own record is built from the focus events handled so far, which on a busy machine lags
// behind or stays empty, and it cannot tell another program's window from none. Only where
// there is no window system to ask (the tests' offscreen platform) Qt's record stands in.
QWidget* windowWithDesktopFocus()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    const std::optional<quintptr> desktop = f_DesktopActiveWindow();
    const QWindow* toolkit = QGuiApplication::focusWindow();
    if (desktop && *desktop == 0)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (desktop ? (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == *desktop)
                    : (toolkit && w->windowHandle() == toolkit))
            return w;
    }
    return nullptr;
}
} // namespace

namespace {
// The windows that stay in view now (shown, not minimised), the lowest first.
QList<QWidget*> stayingWindows()
{
    QList<QWidget*> staying;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(kStaysInViewProperty).toBool() && w->isVisible() && !w->isMinimized())
            staying << w;
    std::stable_sort(staying.begin(), staying.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(kStaysInViewProperty).toLongLong() < b->property(kStaysInViewProperty).toLongLong();
    });
    return staying;
}

// A window that stays in view and takes the keyboard lies on top of the others from then on.
void putOnTopOfStayingWindows(QWidget* window)
{
    if (!window->property(kStaysInViewProperty).toBool())
        return;
    qlonglong highest = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window)
            highest = qMax(highest, w->property(kStaysInViewProperty).toLongLong());
    if (window->property(kStaysInViewProperty).toLongLong() <= highest)
        window->setProperty(kStaysInViewProperty, highest + 1);
}
} // namespace

void s_RaiseWindowsThatStayInView()
{
    for (QWidget* w : stayingWindows())
        w->raise();
}

void s_GiveKeyboardBack(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QWidget* holder = windowWithDesktopFocus();
    if (!holder)
        return;
    // The window comes to the front with the keyboard (or came there as the window manager gave
    // it), but not above the windows that must stay in view (reminders of auctions' ends),
    // which keep their own order; one of them handed the keyboard lies on top of them.
    putOnTopOfStayingWindows(window);
    if (holder != window)
        window->activateWindow();
    s_RaiseWindowsThatStayInView();
    // The window system gave the window the keyboard already, but the focus event that tells
    // Qt so may not have come (a window back within moments, a busy machine): without it the
    // window's shortcuts and active state would not follow the keys.
    if (holder == window && QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}

namespace {
std::function<QWidget*()>& mainWindowProvider()
{
    static std::function<QWidget*()> provider;
    return provider;
}
} // namespace

void setMainWindowProvider(std::function<QWidget*()> provider)
{
    mainWindowProvider() = std::move(provider);
}

void s_CenterFormOnMain(QWidget* form)
{
    placeNowAndWhenShown(form, placeOverMain);
}

namespace {
void placeOverMain(QWidget* form)
{
    // Centred as the window stands (its frame once it has one); kept inside the screen with
    // the frame it will have.
    const QMargins margins = f_WindowFrameMargins(form);
    const QWidget* main = mainWindowProvider() ? mainWindowProvider()() : nullptr;
    {
        const QScreen* nearScreen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        scrollAboveButtonsWhereTooSmall(form, nearScreen->availableGeometry().size().shrunkBy(margins));
    }
    const QRect current = frameRectOf(form, margins);
    const QSize size = form->frameGeometry().size();
    QRect target;
    QScreen* screen = nullptr;
    auto onScreen = [&](QScreen* s) {
        screen = s;
        target = centredIn(s->geometry(), size);
    };
    if (!main) {
        onScreen(QGuiApplication::primaryScreen());
    } else if (!main->isMinimized()) {
        target = centredIn(main->frameGeometry(), size);
    } else if (f_IsWindowMinimized(main)) {
        onScreen(main->screen() ? main->screen() : QGuiApplication::primaryScreen());
    } else {
        // Hidden in the tray: over the place where it will come back.
        target = centredIn(main->normalGeometry(), size);
    }
    if (!screen)
        screen = screenFor(target.center(), main);
    // A dialog half off the screen cannot be moved back by the user when its title bar is
    // the part outside, and one taller than the screen hides its buttons; the main window may
    // sit partly outside, the dialog may not.
    target.setSize(current.size());
    if (screen)
        target = f_FitInside(target, screen->availableGeometry(), minimumFrameOf(form, margins));
    moveFrame(form, current, target);
}
} // namespace

void s_PlaceByClientArea(QWidget* window)
{
    if (!window || !window->isWindow() || window->isVisible() || (window->windowFlags() & Qt::FramelessWindowHint))
        return;
    // Only a frame the desktop has drawn tells where the frame will lie; placed with a guessed
    // one, the window would sit off the point under every window manager.
    QMargins margins;
    const QWidget* main = mainWindowProvider() ? mainWindowProvider()() : nullptr;
    if (!shownFrameMargins(window, margins) && !shownFrameMargins(main, margins))
        return;
    // setGeometry() places the client area, move() the frame.
    window->setGeometry(QRect(window->pos() + QPoint(margins.left(), margins.top()), window->size()));
}

QRect f_FitInside(const QRect& frame, const QRect& area, const QSize& minimum)
{
    if (!area.isValid())
        return frame;
    QRect r = frame;
    r.setWidth(qMax(qMin(r.width(), area.width()), minimum.width()));
    r.setHeight(qMax(qMin(r.height(), area.height()), minimum.height()));
    return f_KeepInside(r, area);
}

QMargins f_WindowFrameMargins(const QWidget* window)
{
    if (window && (window->windowFlags() & Qt::FramelessWindowHint))
        return QMargins();
    QMargins margins;
    if (shownFrameMargins(window, margins))
        return margins;
    const QWidget* main = mainWindowProvider() ? mainWindowProvider()() : nullptr;
    if (main != window && shownFrameMargins(main, margins))
        return margins;
    // A maximised main window shows no borders to copy; a window seen normal before did.
    if (!normalFrameSeen().isNull())
        return normalFrameSeen();
    // Before anything shows: a title bar as the style draws one, and borders a little wider
    // than most desktops draw them (a few pixels to spare cost nothing).
    constexpr int kBorder = 4;
    const QStyle* style = window ? window->style()
                                 : (qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style()
                                                                                                : nullptr);
    const int title = style ? style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) : 24;
    return QMargins(kBorder, title + kBorder, kBorder, kBorder);
}

QList<QRect> f_AvailableAreas()
{
    QList<QRect> areas;
    QScreen* primary = primaryScreen();
    if (!primary)
        return areas;
    areas << primary->availableGeometry();
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            areas << s->availableGeometry();
    return areas;
}

QRect f_AreaFor(const QRect& rect, const QList<QRect>& areas)
{
    for (const QRect& area : areas)
        if (area.contains(rect.center()))
            return area;
    QRect best = areas.isEmpty() ? QRect() : areas.first();
    qint64 bestPart = 0;
    for (const QRect& area : areas) {
        const QRect part = area.intersected(rect);
        const qint64 size = qint64(part.width()) * part.height();
        if (!part.isEmpty() && size > bestPart) {
            best = area;
            bestPart = size;
        }
    }
    return best;
}

void s_KeepWindowOnScreen(QWidget* window)
{
    placeNowAndWhenShown(window, keepOnScreen);
}

namespace {
void keepOnScreen(QWidget* window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QMargins margins = f_WindowFrameMargins(window);
    const QRect area = f_AreaFor(frameRectOf(window, margins), f_AvailableAreas());
    scrollAboveButtonsWhereTooSmall(window, area.size().shrunkBy(margins));
    const QRect current = frameRectOf(window, margins);
    const QRect target = f_FitInside(current, area, minimumFrameOf(window, margins));
    if (target != current)
        moveFrame(window, current, target);
}
} // namespace

bool f_HandleDialogKey(QWidget* dialog, QKeyEvent* event, QAbstractButton* cancelButton)
{
    if (!dialog || !event || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto usable = [dialog](const QAbstractButton* b) {
        return b && b->window() == dialog->window() && b->isVisible() && b->isEnabled();
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The dialog's own focus: a key handed on from its disabled owner comes before the
        // dialog is the active window.
        QPushButton* target = qobject_cast<QPushButton*>(dialog->window()->focusWidget());
        if (!usable(target)) {
            target = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isDefault() && usable(b)) {
                    target = b;
                    break;
                }
        }
        if (!target)
            return false;
        target->click();
        return true;
    }
    case Qt::Key_Escape:
        if (!cancelButton)
            dialog->window()->close();
        else if (usable(cancelButton))
            cancelButton->click();
        return true;
    default:
        return false;
    }
}

namespace {
// Every window as it was last activated, the last one last.
QList<QPointer<QWidget>>& activatedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void noteActivated(QWidget* window)
{
    QList<QPointer<QWidget>>& windows = activatedWindows();
    windows.removeIf([window](const QPointer<QWidget>& w) { return !w || w == window; });
    windows.append(window);
}

// The window a window is owned by: its transient parent, else its parent's window.
QWidget* ownerOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (handle && handle->transientParent()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle->transientParent())
                return w;
        return nullptr;
    }
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// The window of the program that had the keyboard before window: the one activated last
// before it that can take the keyboard (shown, not minimised, enabled); nullptr when window
// did not have the keyboard last or there is none.
QWidget* windowActiveBefore(const QWidget* window)
{
    const QList<QPointer<QWidget>>& recent = activatedWindows();
    if (recent.isEmpty() || recent.last() != window)
        return nullptr;
    for (qsizetype i = recent.size() - 2; i >= 0; --i) {
        QWidget* w = recent[i];
        if (w && w != window && w->isVisible() && !w->isMinimized() && w->isEnabled())
            return w;
    }
    return nullptr;
}

// The modal window (a box, the reminders' question) that blocks window, or nullptr: one that is
// open while window is neither it nor one of the windows it owns.
QWidget* modalBlocking(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return nullptr;
    // Owners nest only a few levels; the bound guards against a loop of owners.
    const QWidget* w = window;
    for (int level = 0; w && level < 16; ++level, w = ownerOf(w))
        if (w == modal)
            return nullptr;
    return modal;
}

// A floating Wayland desktop (and sway for X11 windows) raises a window the user clicks over
// the box or dialog that blocks it, which then waits unseen while the window takes no click and
// no key: the box comes back to the front with the keyboard. Asked once the click is handled,
// or the desktop's answer to it would come after the request.
void bringBackToFront(QWidget* blocking)
{
    const QPointer<QWidget> box(blocking);
    QTimer::singleShot(0, blocking, [box] {
        if (box && box->isVisible() && box->isEnabled())
            s_BringModalBackToFront(box);
    });
}

// Counts every showing of a window of the program: the order they came in.
constexpr char kShownAtProperty[] = "kobShownAt";

void noteShown(QWidget* window)
{
    static qlonglong shown = 0;
    // A box shown anew to come in front is the same box.
    if (!window->property(kShownAtProperty).isValid())
        window->setProperty(kShownAtProperty, ++shown);
}

// Of the windows that stay in view (reminders), the one shown last after the showing counted
// since; nullptr when none came since.
QWidget* newestStayingWindowSince(qlonglong since)
{
    QWidget* newest = nullptr;
    qlonglong newestAt = since;
    for (QWidget* w : stayingWindows())
        if (const qlonglong at = w->property(kShownAtProperty).toLongLong(); at > newestAt) {
            newest = w;
            newestAt = at;
        }
    return newest;
}

// Where the window manager raises a window of the program it activates, it may raise others
// with it: openbox raises a box's owner (a maximised main window) together with the box, over
// the reminders. Once the events of the activation are handled, the windows that stay in view
// come back above, in their order; only while the program has the keyboard, so that they never
// come over another program's windows.
void raiseStayingWindowsSoon()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, qApp, [] {
        pending = false;
        if (QApplication::activeWindow())
            s_RaiseWindowsThatStayInView();
    });
}

// Qt routes the keys by the focus events it has handled, and hands one that comes while a dialog
// holds the window on to that dialog: when the dialog was closing meanwhile, Qt's record names it
// still once it is gone, and the keys would go to it, lost. The window of the program that the
// X server gives the keys is told so once more.
void repairToolkitFocus()
{
    const QWindow* keys = QGuiApplication::focusWindow();
    if (!keys || keys->isVisible())
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->testAttribute(Qt::WA_WState_Created) && f_DesktopKeyboardIn(w->internalWinId())) {
            f_DesktopRepeatFocusIn(w->internalWinId());
            return;
        }
}

// When a dialog closes, the window manager gives the keyboard to a window of its own choosing,
// mostly the dialog's owner, whichever window of the program had it before the dialog (a
// reminder the user was reading). And on a busy machine the window system's focus may reach
// the owner while the toolkit's own record of the focus is left empty (seen under load with
// openbox); the owner then has the keys, but neither its shortcuts nor the widgets' active
// state follow. For a short while after the close, the keyboard goes to the window that had it
// before the dialog (else the owner) where the program still has it: where nothing else of the
// program has it, or the window manager gave it to the owner instead. A reminder that came
// while the dialog was open (it came without the keyboard, which stayed with the box being
// answered) or as it closed (those that the question "Erinnerungsfenster" let open) takes
// precedence: the newest of them gets the keyboard once the last dialog is closed.
void followAfterClose(QWidget* target, QWidget* owner, qlonglong dialogShownAt)
{
    const QPointer<QWidget> t(target);
    const QPointer<QWidget> o(owner);
    for (const int ms : {0, 100, 300, 700}) {
        QTimer::singleShot(ms, target, [t, o, dialogShownAt] {
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                return;
            QWidget* newer = newestStayingWindowSince(dialogShownAt);
            QWidget* to = newer ? newer : t.data();
            if (!to || !to->isVisible() || !to->isEnabled() || to->isMinimized())
                return;
            repairToolkitFocus();
            // A window the window manager gave the keyboard already goes through the rule too:
            // the windows that stay in view come back above it.
            QWidget* active = QApplication::activeWindow();
            if (active && active != to && active != o) {
                // The window manager gave the keyboard to a window that stays in view (a reminder
                // that came while a box was open) but may have brought the box's owner up over
                // it: it keeps the keyboard and comes back above.
                if (active->property(kStaysInViewProperty).toBool()) {
                    s_GiveKeyboardBack(active);
                    return;
                }
                // Another window of the program keeps it, unless a reminder came meanwhile: the
                // window manager's choice (the main window) gives way to that.
                if (!newer)
                    return;
            }
            const QWindow* focus = QGuiApplication::focusWindow();
            if (!newer && focus && focus != to->windowHandle() && (!o || focus != o->windowHandle()))
                return;
            // Where the dialog closed while the user works in another program, the window stays
            // inactive: Qt told otherwise would let a later focus call take the keyboard back.
            s_GiveKeyboardBack(to);
        });
    }
}

class OwnerHandOver : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::KeyPress && type != QEvent::KeyRelease
            && type != QEvent::Hide && type != QEvent::Show && type != QEvent::Expose)
            return false;
        if (type == QEvent::Expose) {
            // A box shows once the window manager has stacked it, and with it its owner; Qt may
            // have made it the active window before that.
            const QWidget* modal = QApplication::activeModalWidget();
            if (modal && watched == modal->windowHandle() && modal->windowHandle()->isExposed())
                raiseStayingWindowsSoon();
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (type == QEvent::Show) {
            if (widget->isWindow()) {
                noteShown(widget);
                // A reminder that comes (or comes back from minimised) lies on top of the others.
                putOnTopOfStayingWindows(widget);
            }
            return false;
        }
        if (type == QEvent::Hide) {
            if (widget->isWindow() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip)
                if (QWidget* owner = ownerOf(widget); owner && owner != widget) {
                    QWidget* before = windowActiveBefore(widget);
                    followAfterClose(before ? before : owner, owner, widget->property(kShownAtProperty).toLongLong());
                }
            return false;
        }
        if (type == QEvent::WindowActivate) {
            if (!widget->isWindow())
                return false;
            noteActivated(widget);
            putOnTopOfStayingWindows(widget);
            if (QWidget* target = f_WindowTakingOwnersInput(widget))
                bringBackToFront(target);
            else if (QWidget* modal = modalBlocking(widget))
                bringBackToFront(modal);
            raiseStayingWindowsSoon();
            return false;
        }
        // A key typed before the window manager has carried out the hand-over.
        QWidget* target = f_WindowTakingOwnersInput(widget->window());
        if (!target)
            return false;
        if (QApplication::activeWindow() != target)
            target->activateWindow();
        const auto* key = static_cast<QKeyEvent*>(event);
        QKeyEvent handedOn(type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &handedOn);
        return true;
    }
};
} // namespace

void s_InstallOwnerHandOver()
{
    static QPointer<OwnerHandOver> installed;
    if (installed || !qApp)
        return;
    installed = new OwnerHandOver(qApp);
    qApp->installEventFilter(installed);
}

QWidget* f_WindowTakingOwnersInput(QWidget* window)
{
    QWidget* owner = window ? window->window() : nullptr;
    if (!owner || owner->isEnabled())
        return nullptr;
    const QList<QPointer<QWidget>>& recent = activatedWindows();
    // Owners nest only a few levels (main window, picker, category update); the bound guards
    // against a loop of owners.
    for (int level = 0; owner && !owner->isEnabled() && level < 16; ++level) {
        QWidget* next = nullptr;
        qsizetype nextRank = -2;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == owner || !w->isVisible() || w->isMinimized() || w->windowType() == Qt::Popup
                || w->windowType() == Qt::ToolTip || ownerOf(w) != owner)
                continue;
            const qsizetype rank = recent.indexOf(w);
            if (rank >= nextRank) {
                next = w;
                nextRank = rank;
            }
        }
        owner = next;
    }
    return owner && owner->isEnabled() ? owner : nullptr;
}

bool f_IsWindowMinimized(const QWidget* window)
{
    return window && window->isMinimized() && window->isVisible();
}

void s_GetWorkArea(const QWidget* window, float& left, float& top, float& width, float& height)
{
    if (!window)
        return;
    QRect normal = window->normalGeometry();
    if (!normal.isValid())
        normal = window->geometry();
    // Qt reports screen coordinates already, so a panel at the top or left needs no shift.
    const QPoint frameOffset = window->frameGeometry().topLeft() - window->geometry().topLeft();
    const double tx = f_TwipsPerPixelX();
    const double ty = f_TwipsPerPixelY();
    left = float((normal.left() + frameOffset.x()) * tx);
    top = float((normal.top() + frameOffset.y()) * ty);
    if (!f_WindowSystemKnowsPlaces()) {
        // Every window reports (0, 0) there: the place kept is the middle of the screen's free
        // area, where such a desktop opens a window, not the corner an X11 session would take.
        const QRect area = f_AreaFor(normal, f_AvailableAreas());
        if (area.isValid()) {
            left = float((area.left() + (area.width() - normal.width()) / 2) * tx);
            top = float((area.top() + (area.height() - normal.height()) / 2) * ty);
        }
    }
    width = float(normal.width() * tx);
    height = float(normal.height() * ty);
}

TaskbarInfo f_TaskbarFromScreen(const QRect& screen, const QRect& available)
{
    TaskbarInfo info;
    if (!screen.isValid() || !available.isValid() || available == screen)
        return info;
    info.reserved = true;
    if (available.top() > screen.top())
        info.rect = QRect(screen.left(), screen.top(), screen.width(), available.top() - screen.top());
    else if (available.bottom() < screen.bottom())
        info.rect = QRect(screen.left(), available.bottom() + 1, screen.width(),
                          screen.bottom() - available.bottom());
    else if (available.left() > screen.left())
        info.rect = QRect(screen.left(), screen.top(), available.left() - screen.left(), screen.height());
    else if (available.right() < screen.right())
        info.rect = QRect(available.right() + 1, screen.top(), screen.right() - available.right(),
                          screen.height());
    else
        info.reserved = false;
    return info;
}

int f_TaskbarEdgeOf(const QRect& bar, const QRect& screen)
{
    if (screen.height() > bar.height())
        return bar.top() > screen.top() ? kTaskbarBottom : kTaskbarTop;
    return bar.left() > screen.left() ? kTaskbarRight : kTaskbarLeft;
}

bool f_IsTaskbarAlwaysOnTop()
{
    return primaryTaskbar().reserved;
}

int f_GetTaskbarEdge()
{
    const QScreen* screen = primaryScreen();
    const TaskbarInfo bar = primaryTaskbar();
    if (!screen || !bar.reserved)
        return kTaskbarBottom;
    return f_TaskbarEdgeOf(bar.rect, screen->geometry());
}

int f_GetTaskbarHeight()
{
    const TaskbarInfo bar = primaryTaskbar();
    return bar.reserved ? bar.rect.height() : 0;
}

int f_GetTaskbarWidth()
{
    const TaskbarInfo bar = primaryTaskbar();
    return bar.reserved ? bar.rect.width() : 0;
}

int f_CountLoadedForms(const QString& name)
{
    if (name.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    const QString wanted = name.toLower();
    int count = 0;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (w->objectName().toLower() == wanted)
            ++count;
    }
    return count;
}

bool f_IsFormLoaded(const QString& name)
{
    return f_CountLoadedForms(name) > 0;
}

void s_SetRedraw(QWidget* window, bool redraw)
{
    if (window)
        window->setUpdatesEnabled(redraw);
}

void s_KillTree(QTreeWidget* tree)
{
    if (!tree) {
        RuntimeError err;
        err.number = 91;
        err.description = QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt");
        s_HandleRuntimeError(QStringLiteral("s_KillTree"), QString(), err);
        return;
    }
    s_SetRedraw(tree, false);
    // One clear drops the whole model at once; removing node by node would notify per node.
    tree->clear();
    s_SetRedraw(tree, true);
}

namespace {
std::function<bool(qint32)>& categoryNodeLookup()
{
    static std::function<bool(qint32)> lookup;
    return lookup;
}
} // namespace

void setCategoryNodeLookup(std::function<bool(qint32 categoryId)> lookup)
{
    categoryNodeLookup() = std::move(lookup);
}

bool f_CategoryNodeExists(qint32 categoryId)
{
    if (categoryNodeLookup())
        return categoryNodeLookup()(categoryId);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString key = QStringLiteral("f") + QString::number(categoryId);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (w->objectName().compare(QLatin1String("frmCategory"), Qt::CaseInsensitive) != 0)
            continue;
        const QTreeWidget* tree = w->findChild<QTreeWidget*>(QStringLiteral("Tree"));
        if (!tree)
            return false;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
            if ((*it)->data(0, kTreeKeyRole).toString() == key)
                return true;
        }
        return false;
    }
    return false;
}

// Bytes: "KPIC", a version byte, the property name (16-bit big-endian length, UTF-8), the
// image format (32-bit big-endian) and the picture as PNG, which keeps every pixel.
QByteArray f_PictureToBytes(const QImage& picture, const QString& propertyName)
{
    if (picture.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return QByteArray();
    const QByteArray name = propertyName.toUtf8().left(0xFFFF);
    QByteArray out;
    out.reserve(4 + 1 + 2 + name.size() + 4 + png.size());
    out.append(kPictureMagic, 4);
    out.append(kPictureVersion);
    char len[2];
    qToBigEndian<quint16>(quint16(name.size()), len);
    out.append(len, 2);
    out.append(name);
    char format[4];
    qToBigEndian<quint32>(quint32(picture.format()), format);
    out.append(format, 4);
    out.append(png);
    return out;
}

QImage f_BytesToPicture(const QByteArray& bytes, const QString& propertyName)
{
    if (bytes.size() < 7 || !bytes.startsWith(QByteArray(kPictureMagic, 4)) || bytes[4] != kPictureVersion)
        return QImage();
    const int nameLen = qFromBigEndian<quint16>(bytes.constData() + 5);
    const qsizetype formatAt = 7 + qsizetype(nameLen);
    if (bytes.size() < formatAt + 4)
        return QImage();
    // Property names are matched as the property bag matched them: ignoring case.
    const QString stored = QString::fromUtf8(bytes.mid(7, nameLen));
    if (stored.compare(propertyName, Qt::CaseInsensitive) != 0)
        return QImage();
    const quint32 format = qFromBigEndian<quint32>(bytes.constData() + formatAt);
    QImage image;
    if (!image.loadFromData(bytes.mid(formatAt + 4), "PNG"))
        return QImage();
    if (format > quint32(QImage::Format_Invalid) && format < quint32(QImage::NImageFormats)
        && image.format() != QImage::Format(format))
        image = image.convertToFormat(QImage::Format(format));
    return image;
}

void s_RenderPicture(const QImage& picture, QPainter* painter, double x, double y, double width,
                     double height, double srcX, double srcY, double srcWidth, double srcHeight,
                     int scaleMode, int srcScaleMode)
{
    if (!painter || picture.isNull() || !painter->isActive())
        return;
    double dx = toPixels(x, scaleMode, true);
    double dy = toPixels(y, scaleMode, false);
    double dw = width == 0 ? picture.width() : toPixels(width, scaleMode, true);
    double dh = height == 0 ? picture.height() : toPixels(height, scaleMode, false);
    const double sx = toPixels(srcX, srcScaleMode, true);
    const double sy = toPixels(srcY, srcScaleMode, false);
    const double sw = srcWidth == 0 ? picture.width() : toPixels(srcWidth, srcScaleMode, true);
    const double sh = srcHeight == 0 ? picture.height() : toPixels(srcHeight, srcScaleMode, false);
    if (!std::isfinite(dx + dy + dw + dh + sx + sy + sw + sh) || dw == 0 || dh == 0 || sw <= 0 || sh <= 0)
        return;
    painter->drawImage(QRectF(dx, dy, dw, dh), picture, QRectF(sx, sy, sw, sh));
}

bool f_MakePopupOf(QWidget* popup, QWidget* owner)
{
    if (!popup || !owner || !owner->window()->windowHandle())
        return false;
    // winId() makes the popup a native widget, and Qt makes every child of a native widget's
    // parent native too: the owner's tool bar, central widget and status bar. On Wayland each
    // of those becomes a subsurface that the window's one backing store cannot draw into (it
    // commits its buffer once per child and drops the rest), so the window stopped showing
    // what it paints. Only the popup's own window is made.
    const bool siblings = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    popup->winId();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblings);
    QWindow* own = popup->windowHandle();
    if (own && !own->transientParent())
        own->setTransientParent(owner->window()->windowHandle());
    return own && own->transientParent() != nullptr;
}

bool f_WindowSystemKnowsPlaces()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool f_OnWaylandDesktop()
{
    return f_OnWaylandDesktop(QGuiApplication::platformName(), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

bool f_OnWaylandDesktop(const QString& platformName, const QString& waylandDisplay)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return true;
    return platformName == QLatin1String("xcb") && !waylandDisplay.isEmpty();
}

void s_ShowInFront(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    window->raise();
    if (!f_OnWaylandDesktop())
        return;
    window->hide();
    window->show();
}
