#include "mainwindow/frmReminderList.h"

#include "common/window.h"
#include "core/globals.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/imagelist.h"
#include "platform/messagebox.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QPointer<frmReminderList>& theList()
{
    static QPointer<frmReminderList> list;
    return list;
}

} // namespace

frmReminderList* frmReminderList::open()
{
    return theList();
}

frmReminderList* frmReminderList::openOrMake()
{
    if (!theList())
        theList() = new frmReminderList;
    return theList();
}

frmReminderList::~frmReminderList()
{
    // The widget's own teardown closes the window and hides the rows, whose hide events ask for
    // the open list: by then this is no list any more.
    if (theList() == this)
        theList() = nullptr;
}

void frmReminderList::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Closed, the list is deleted only once the program's events come round again; a reminder
    // that falls due before that gets a new list, not a row in this one, which goes with it.
    if (event->isAccepted() && theList() == this)
        theList() = nullptr;
}

frmReminderList::frmReminderList() : QWidget(nullptr, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmReminderList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Erinnerung"));
    setWindowIcon(programIcon());
    m_rows = new QWidget;
    m_layout = new QVBoxLayout(m_rows);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollReminders"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_rows);
    // The rows' size is known only once their fonts and texts are in (as the window shows, as a
    // row's count changes): the window follows each change of their layout.
    m_rows->installEventFilter(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

void frmReminderList::add(frmReminder* reminder)
{
    if (!reminder)
        return;
    if (!reminders().isEmpty()) {
        auto* line = new QFrame(m_rows);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        m_layout->insertWidget(m_layout->count() - 1, line);
        // Shown now, not when the events come round: the fit below counts it, and the rows are
        // not squeezed into a window short of it until the list fits once more.
        line->show();
    }
    reminder->setParent(m_rows);
    m_layout->insertWidget(m_layout->count() - 1, reminder);
    reminder->installEventFilter(this);
    reminder->show();
    // The keyboard goes to the new reminder, as it would to a window of its own.
    reminder->txtArticleName->setFocus();
    // Above the windows the program hands the keyboard to, as a reminder of its own is.
    setProperty(kStaysInViewProperty, reminder->openingOrder());
    fit();
}

frmReminder* frmReminderList::newest() const
{
    const QList<frmReminder*> rows = reminders();
    return rows.isEmpty() ? nullptr : rows.last();
}

bool frmReminderList::event(QEvent* event)
{
    // A row's letter while no row has the keyboard: the newest row's (see keyPressEvent).
    if (event->type() == QEvent::ShortcutOverride) {
        const frmReminder* row = newest();
        if (row && row->buttonForKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void frmReminderList::keyPressEvent(QKeyEvent* event)
{
    // The rows answer the keys they have; what reaches the window had no row with the keyboard
    // (the scroll area had it): the newest reminder answers.
    if (frmReminder* row = newest(); row && row->answerRowKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmReminderList::showEvent(QShowEvent* event)
{
    // The main window's own window, where the desktop has it: a desktop that shows the main
    // window full-screen shows above it only the windows that belong to it.
    if (!event->spontaneous()) {
        QWidget* main = mainWindow();
        if (QWindow* own = windowHandle())
            own->setTransientParent(main && main->isVisible() ? main->windowHandle() : nullptr);
    }
    QWidget::showEvent(event);
    if (QWindow* own = windowHandle()) {
        own->installEventFilter(this);
        connect(own, &QWindow::screenChanged, this, &frmReminderList::screenChanged, Qt::UniqueConnection);
        if (own->screen() != m_screen)
            followScreen(own->screen());
    }
}

void frmReminderList::followScreen(QScreen* screen)
{
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen) {
        // A scale change on Wayland changes the screen's size in the program's pixels.
        const auto changed = [this] { screenChanged(m_screen); };
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed);
    }
    fit();
}

void frmReminderList::screenChanged(QScreen* screen)
{
    if (screen != m_screen)
        followScreen(screen);
    // One change comes as several signals: the list is placed once they are all in.
    if (m_placePending)
        return;
    m_placePending = true;
    QTimer::singleShot(0, this, [this] {
        m_placePending = false;
        fit();
        // The desktop keeps the window where it was, now perhaps beyond the screen's edge;
        // shown anew, it is placed anew.
        s_ShowInFront(this);
    });
}

QList<frmReminder*> frmReminderList::reminders() const
{
    QList<frmReminder*> rows;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* r = qobject_cast<frmReminder*>(m_layout->itemAt(i)->widget()); r && !r->isHidden())
            rows << r;
    return rows;
}

bool frmReminderList::eventFilter(QObject* watched, QEvent* event)
{
    // The window's close (title bar, Alt+F4, the desktop's close key) would take every reminder
    // in the list at once, and each fired once and never comes back: one is closed as its own
    // button closes it, several only when the user says so. Qt brings the window system's close
    // and the program's own the same way; the program closes the list only once it is empty,
    // or at its end.
    if (watched == windowHandle() && event->type() == QEvent::Close && !g_Closing) {
        const qsizetype rows = reminders().size();
        if (rows > 1 && MsgBox(QStringLiteral("Alle %1 Erinnerungen schließen?").arg(rows),
                               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Erinnerung")) != vbYes) {
            event->ignore();
            return true;
        }
    }
    if (watched == m_rows && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &frmReminderList::fit);
    // A row closed by the user; not one that hides with the whole window (minimised, closed).
    if (event->type() == QEvent::Hide && qobject_cast<frmReminder*>(watched) && static_cast<QWidget*>(watched)->isHidden()) {
        // The row goes with the line above it (or below it, for the first row).
        auto* row = static_cast<QWidget*>(watched);
        const int at = m_layout->indexOf(row);
        QWidget* line = nullptr;
        if (at > 0)
            line = m_layout->itemAt(at - 1)->widget();
        if (!line || qobject_cast<frmReminder*>(line))
            line = at + 1 < m_layout->count() ? m_layout->itemAt(at + 1)->widget() : nullptr;
        if (line && !qobject_cast<frmReminder*>(line))
            delete line;
        m_layout->removeWidget(row);
        row->removeEventFilter(this);
        // Not from inside the row's own close.
        QTimer::singleShot(0, this, &frmReminderList::fit);
    }
    return QWidget::eventFilter(watched, event);
}

void frmReminderList::fit()
{
    if (reminders().isEmpty()) {
        close();
        return;
    }
    QSize want = m_rows->sizeHint();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QMargins frame = f_WindowFrameMargins(this);
    const QSize room = screen ? screen->availableGeometry().size().shrunkBy(frame) : want;
    if (want.height() > room.height()) {
        // The rows scroll; their width keeps room for the bar.
        want.setHeight(room.height());
        want.rwidth() += m_scroll->verticalScrollBar()->sizeHint().width();
    }
    want.setWidth(std::min(want.width(), room.width()));
    // An X11 window that asks for another size is centred anew by a compositor that places
    // windows itself (XWayland): every row left would move. There the list keeps its size
    // while it shows, and the rows below a closed one move up into its room.
    if (isVisible() && !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        want = want.expandedTo(size()).boundedTo(room);
    setFixedSize(want);
}
