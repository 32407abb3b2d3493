#include "mainwindow/frmReminderList.h"

#include "common/window.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/imagelist.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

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

frmReminderList::frmReminderList() : QWidget(nullptr, Qt::Window)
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
    }
    reminder->setParent(m_rows);
    m_layout->insertWidget(m_layout->count() - 1, reminder);
    reminder->installEventFilter(this);
    reminder->show();
    // Above the windows the program hands the keyboard to, as a reminder of its own is.
    setProperty(kStaysInViewProperty, reminder->openingOrder());
    fit();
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
    setFixedSize(want);
}
