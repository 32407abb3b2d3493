#include "mainwindow/frmReminder.h"

#include "common/window.h"
#include "mainwindow/frmReminderList.h"
#include "mainwindow/imagelist.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

std::function<void(const QString&)>& articleOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

// Every shown reminder tells how many others are open.
void s_ShowOpenReminderCount()
{
    const QList<frmReminder*> open = frmReminder::f_OpenReminders();
    for (frmReminder* r : open)
        r->lblOpenCount->setText(frmReminder::f_OpenCountText(int(open.size())));
}

qint64 nextOpeningOrder()
{
    static qint64 made = 0;
    return ++made;
}

} // namespace

QString frmReminder::f_OpenCountText(int open)
{
    if (open <= 1)
        return QString();
    if (open == 2)
        return QStringLiteral("1 weitere Erinnerung ist offen.");
    return QStringLiteral("%1 weitere Erinnerungen sind offen.").arg(open - 1);
}

QList<frmReminder*> frmReminder::f_OpenReminders()
{
    QList<frmReminder*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<frmReminder*>(w); r && r->isVisible())
            open << r;
    // The list's rows count while the list is open, also in the moment before it shows.
    if (frmReminderList* list = frmReminderList::open())
        open << list->reminders();
    std::sort(open.begin(), open.end(), [](const frmReminder* a, const frmReminder* b) { return a->m_order < b->m_order; });
    return open;
}

void frmReminder::setArticleOpener(std::function<void(const QString& articleNo)> opener)
{
    articleOpener() = std::move(opener);
}

frmReminder::frmReminder(QWidget* parent) : QWidget(parent, Qt::Window), m_order(nextOpeningOrder())
{
    setObjectName(QStringLiteral("frmReminder"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Erinnerung"));
    setWindowIcon(programIcon());
    // The auction's end must not be missed: a window the program hands the keyboard to (the
    // main window after a dialog) comes up beneath it, the reminders in the order they opened.
    setProperty(kStaysInViewProperty, m_order);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);

    lblCaption = new QLabel(QStringLiteral("Folgender Artikel endet am"), this);
    lblEndezeit = new QLabel(this);
    lblEndezeit->setObjectName(QStringLiteral("lblEndezeit"));
    QFont bold = lblEndezeit->font();
    bold.setBold(true);
    lblEndezeit->setFont(bold);
    txtArticleName = new QLineEdit(this);
    txtArticleName->setObjectName(QStringLiteral("txtArticleName"));
    txtArticleName->setAccessibleName(QStringLiteral("Artikelname"));
    txtArticleName->setReadOnly(true);
    txtArticleName->setMinimumWidth(280);
    imgPicture = new QLabel(this);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setMinimumSize(50, 30);
    imgPicture->setAlignment(Qt::AlignCenter);
    cmdOpen = new QPushButton(QStringLiteral("&Artikel bei eBay öffnen"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdClose = new QPushButton(QStringLiteral("&Schließen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdOpen, &QPushButton::clicked, this, &frmReminder::cmdOpen_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmReminder::cmdClose_Click);

    auto* grid = new QGridLayout(this);
    grid->addWidget(imgPicture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblCaption, 0, 1);
    grid->addWidget(lblEndezeit, 1, 1);
    grid->addWidget(txtArticleName, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOpen);
    buttons->addWidget(cmdClose);
    lblOpenCount = new QLabel(this);
    lblOpenCount->setObjectName(QStringLiteral("lblOpenCount"));
    // The line is kept while empty: a window that grew when another opened would move its
    // buttons under the pointer.
    lblOpenCount->setMinimumHeight(lblOpenCount->fontMetrics().height());
    grid->addWidget(lblOpenCount, 3, 0, 1, 2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    adjustSize();
}

QPushButton* frmReminder::buttonForKey(const QKeyEvent* key) const
{
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (QPushButton* button : {cmdOpen, cmdClose})
        if (button->isVisible() && button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed)
            return button;
    return nullptr;
}

bool frmReminder::answerRowKey(QKeyEvent* key)
{
    if (QPushButton* button = buttonForKey(key)) {
        button->click();
        return true;
    }
    if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cmdClose->click();
        return true;
    }
    return false;
}

bool frmReminder::event(QEvent* event)
{
    // In the list every row has the same letters, which Qt takes for ambiguous shortcuts and
    // only moves the focus between: the row that has the keyboard takes its letters as keys.
    if (event->type() == QEvent::ShortcutOverride && !isWindow() && buttonForKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void frmReminder::keyPressEvent(QKeyEvent* event)
{
    if (!isWindow() && answerRowKey(event)) {
        event->accept();
        return;
    }
    // Esc closes the reminder as "&Schließen" does.
    if (f_HandleDialogKey(this, event, cmdClose)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmReminder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    s_ShowOpenReminderCount();
}

void frmReminder::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    s_ShowOpenReminderCount();
}

void frmReminder::cmdOpen_Click()
{
    if (m_tag.isEmpty())
        return;
    // The main window installs the opener; without one there is no browser to open it in.
    if (articleOpener())
        articleOpener()(m_tag);
}

void frmReminder::cmdClose_Click()
{
    close();
}
