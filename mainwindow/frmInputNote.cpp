/*
 * Builds the note dialog and runs it above an owner through f_InputMultilineText, which creates a
 * new dialog for each call. While the caller waits, the dialog is reachable through current(), and
 * it is unloaded afterwards. Line ends are turned from CR LF to LF for the text box and back to CR
 * LF for the result. The text box's key filter turns Ctrl+Tab into a typed tab, while plain Tab
 * moves the focus.
 */
#include "mainwindow/frmInputNote.h"

#include "common/window.h"
#include "model/listactions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
// Set only while f_InputMultilineText waits. As a QPointer, it reads null once the dialog is
// destroyed.
QPointer<frmInputNote> g_current;
}

frmInputNote::frmInputNote(QWidget* parent) : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmInputNote"));
    setWindowTitle(QStringLiteral("Notiz"));
    // Only the title and the close box: without the customise hint the window manager adds
    // minimise and maximise buttons to every dialog.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));

    lblText = new QLabel(QStringLiteral("Bitte gib hier eine Notiz zu den ausgewählten Artikeln ein:"), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    lblText->setBuddy(txtText);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leads on to the buttons, as in every other field; Ctrl+Tab types a tab into the note.
    txtText->setTabChangesFocus(true);
    // The dialog filters the text box's keys itself; see eventFilter.
    txtText->installEventFilter(this);
    cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    setCancelButton(cmdCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblText);
    column->addWidget(txtText, 1);
    column->addLayout(buttons);
    resize(420, 220);
    // The size is fixed at the layout's size hint, but never less than 420 by 220.
    setFixedSize(sizeHint().expandedTo(QSize(420, 220)));

    // The buttons only set the result. Only Accepted gives back the typed text, and any other
    // result, including one neither button set, gives the cancel mark.
    connect(cmdOK, &QPushButton::clicked, this, [this] { setResult(Accepted); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { setResult(Cancelled); });
}

bool frmInputNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Exactly Ctrl alone: Ctrl+Shift+Tab and the like are not caught here and get the default
        // handling.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            txtText->insertPlainText(QStringLiteral("\t"));
            // Returning true keeps the key from the text box, which would otherwise move the focus
            // on.
            return true;
        }
    }
    return OwnedDialog::eventFilter(watched, event);
}

frmInputNote* frmInputNote::current()
{
    return g_current;
}

QString frmInputNote::f_InputMultilineText(QWidget* OwnerForm, const QString& sText)
{
    QPointer<frmInputNote> dlg = new frmInputNote;
    // The dialog is not deleted on close, so its text can still be read after runOwned returns;
    // unloadForGood ends it.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    // The text box keeps CR LF line ends as typed lines.
    QString start = sText;
    // CR LF pairs become LF going in, and the replace below turns each LF back. For example,
    // "a\r\nb" shows as two lines and comes back as "a\r\nb".
    start.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    dlg->txtText->setPlainText(start);
    s_CenterFormOnMain(dlg);
    g_current = dlg;
    // runOwned waits while events run, so the dialog may be gone when it returns; the QPointer
    // checks below guard against that.
    const qint16 result = dlg->runOwned(OwnerForm, true, nullptr);
    QString text = kNoteCancelMark;
    if (dlg && result == Accepted) {
        text = dlg->txtText->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    // Cleared before unloading, so current() never returns a dialog that is being torn down.
    g_current = nullptr;
    if (dlg)
        dlg->unloadForGood();
    return text;
}
