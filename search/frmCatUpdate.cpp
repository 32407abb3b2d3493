/*
 * Runs one category update in a window over the picker and shows its progress. The constructor
 * starts a 10 ms timer, so the update begins only after the window has shown. Timer1_Timer takes
 * the search panel's combo selection and the picker's tree selection and passes them to
 * s_UpdateCategorysAPI, together with callbacks for the progress text and for refilling the combo.
 * It then swaps Cancel for OK. While cancelTag is "run", closing is refused and only sets
 * g_UserCancel. A later close enables the picker again, which s_OpenCatUpdate had disabled.
 */
#include "search/frmCatUpdate.h"

#include "common/window.h"
#include <QKeyEvent>
#include "core/globals.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "model/categoryupdate.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

frmCatUpdate::frmCatUpdate(frmCategory* picker) : QWidget(picker, Qt::Dialog), m_picker(picker)
{
    setObjectName(QStringLiteral("frmCatUpdate"));
    setWindowTitle(QStringLiteral("Kobrinta Kategorienupdate"));
    // The window deletes itself when closed, which is why Timer1_Timer and the callbacks reach it
    // only through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    lblLastUpdate = new QLabel(this);
    lblLastUpdate->setObjectName(QStringLiteral("lblLastUpdate"));
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setMinimumWidth(360);
    lblState->setWordWrap(true);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdClose = new QPushButton(QStringLiteral("OK"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // OK stays hidden until the update has returned.
    cmdClose->hide();
    cmdClose->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblLastUpdate, 0, 0, 1, 2);
    layout->addWidget(lblState, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    // OK takes Cancel's place once the update has run.
    layout->addWidget(cmdCancel, 2, 1);
    layout->addWidget(cmdClose, 2, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // Cancel does not close the window; it only sets the global g_UserCancel flag.
    connect(cmdCancel, &QPushButton::clicked, this, [] { g_UserCancel = true; });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    // The handler stops the timer first, so the update runs once.
    Timer1->start();
}

frmCatUpdate::~frmCatUpdate() = default;

frmCatUpdate* frmCatUpdate::s_OpenCatUpdate(frmCategory* picker)
{
    auto* window = new frmCatUpdate(picker);
    // The picker takes no input until this window has closed: disabled, not blocked by a
    // modal window, so that the main window's close box still ends the program. This
    // window stays usable though its owner is disabled.
    if (picker)
        picker->setEnabled(false);
    window->setEnabled(true);
    window->adjustSize();
    s_CenterFormOnMain(window);
    window->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
    return window;
}

void frmCatUpdate::s_ShowCatUpdateState(const QString& text)
{
    lblState->setText(text);
    // repaint() paints at once instead of waiting for the event loop, so each step shows while the
    // update is still busy.
    lblState->repaint();
}

void frmCatUpdate::showLastUpdate()
{
    QString day;
    // f_GetCatversion fills day through its reference and returns the version number.
    const qint32 version = f_GetCatversion(day);
    lblLastUpdate->setText(QStringLiteral("Letzte Aktualisierung: ") + day + QStringLiteral(" (Version ") +
                           QString::number(version) + QLatin1Char(')'));
}

void frmCatUpdate::Timer1_Timer()
{
    Timer1->stop();
    showLastUpdate();
    // Both selections are read before the update. The panel is held by QPointer, so fillCombo does
    // nothing once the panel is gone.
    QPointer<SearchPanel> panel = m_picker ? m_picker->searchPanel() : nullptr;
    const qint32 comboSelection = panel ? panel->ComboKategorie->currentData().toInt() : 0;
    // The tree selection counts only when a tree has been built; otherwise it is 0.
    const qint32 treeSelection = (m_picker && f_CategoryTreeHasNodes()) ? m_picker->selectedCategoryID() : 0;

    cancelTag = QStringLiteral("run");
    QPointer<frmCatUpdate> self(this);
    CatUpdateUi ui;
    ui.showState = [self](const QString& text) {
        if (self)
            self->s_ShowCatUpdateState(text);
    };
    ui.fillCombo = [panel](qint32 selectID) {
        if (panel)
            panel->s_FillCatCombo(selectID);
    };
    const bool ok = s_UpdateCategorysAPI(comboSelection, treeSelection, ui);
    // The window may have been deleted while the update ran. Without this check the members below
    // would be touched after deletion.
    if (!self)
        return;
    m_succeeded = ok;
    m_finished = true;
    // Clearing the tag before OK appears is what lets closeEvent accept the next close.
    cancelTag.clear();
    showLastUpdate();
    if (m_picker)
        m_picker->txtBitteWarten->hide();
    cmdCancel->hide();
    cmdClose->show();
    s_SafeSetFocus(cmdClose);
}

void frmCatUpdate::keyPressEvent(QKeyEvent* event)
{
    // While the update runs Esc is "&Abbrechen"; afterwards Enter and Esc are "OK".
    if (f_HandleDialogKey(this, event, cmdCancel->isVisible() ? cmdCancel : cmdClose)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmCatUpdate::closeEvent(QCloseEvent* event)
{
    // A close during the update is turned into a cancel request, and the window stays open.
    if (cancelTag == QLatin1String("run")) {
        event->ignore();
        g_UserCancel = true;
        return;
    }
    // Only an accepted close gives the picker its input back.
    event->accept();
    if (m_picker)
        m_picker->setEnabled(true);
}
