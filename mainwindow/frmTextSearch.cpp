/*
 * A find window for a result grid. s_OpenTextSearchWindow keeps at most one window in a file-level
 * pointer and points it at the grid of each call. A search step, started by the button or by
 * Enter, asks f_FindNextRowInList for the row after the grid's current one and selects the hit.
 * The constructor loads the saved position, text and options last. Closing writes them back once,
 * with the position turned from pixels into twips.
 */
#include "mainwindow/frmTextSearch.h"

#include "common/window.h"
#include "core/globals.h"
#include "mainwindow/ResultGrid.h"
#include "model/ResultModel.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A QPointer, so it goes null once the window deletes itself on close, and the next open builds a
// new window.
QPointer<frmTextSearch> g_textSearch;

QRect screenArea(const QWidget* w)
{
    // Falls back to the primary screen, and to a fixed 1024x768 area when no screen exists at all.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

frmTextSearch::frmTextSearch(ResultGrid* grid, QWidget* owner)
    // Only the title and the close box: without the customise hint the window manager adds
    // minimise and maximise buttons to every dialog.
    : QWidget(owner ? owner->window() : nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                                                     | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("frmTextSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Textsuche in Artikelliste"));
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));

    lblSearch = new QLabel(QStringLiteral("Suchen nach:"), this);
    txtSearchText = new QLineEdit(this);
    txtSearchText->setObjectName(QStringLiteral("txtSearchText"));
    lblSearch->setBuddy(txtSearchText);
    fraConditions = new QGroupBox(QStringLiteral(" Bedingungen "), this);
    chkUpperLowerCase = new QCheckBox(QStringLiteral("&Groß-/Kleinschreibung beachten"), fraConditions);
    chkUpperLowerCase->setObjectName(QStringLiteral("chkUpperLowerCase"));
    chkFullWords = new QCheckBox(QStringLiteral("Nur ganzes &Wort suchen"), fraConditions);
    chkFullWords->setObjectName(QStringLiteral("chkFullWords"));
    chkIncludeSubtitle = new QCheckBox(QStringLiteral("Auch in &Untertitel und Notiz"), fraConditions);
    chkIncludeSubtitle->setObjectName(QStringLiteral("chkIncludeSubtitle"));
    cmdSearch = new QPushButton(QStringLiteral("Such&en"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Enabled only by the textChanged handler below, so the button stays off until the field holds
    // text.
    cmdSearch->setEnabled(false);
    cmdClose = new QPushButton(QStringLiteral("&Schließen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* frame = new QVBoxLayout(fraConditions);
    frame->addWidget(chkUpperLowerCase);
    frame->addWidget(chkFullWords);
    frame->addWidget(chkIncludeSubtitle);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdClose);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(lblSearch);
    left->addWidget(txtSearchText);
    left->addWidget(fraConditions);
    auto* row = new QHBoxLayout(this);
    row->addLayout(left, 1);
    row->addLayout(buttons);
    // The size is fixed before loadSettings runs, because loadSettings centres the window using
    // this size.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    connect(txtSearchText, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdSearch->setEnabled(!text.isEmpty()); });
    connect(cmdSearch, &QPushButton::clicked, this, &frmTextSearch::cmdSearch_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // Runs after the connects, so setting a saved non-empty text fires textChanged and enables the
    // search button.
    loadSettings();
}

frmTextSearch* frmTextSearch::instance()
{
    return g_textSearch;
}

frmTextSearch* frmTextSearch::s_OpenTextSearchWindow(ResultGrid* grid, QWidget* owner)
{
    // With no grid or an empty model, nothing is shown and nullptr is returned.
    if (!grid || grid->resultModel()->rowCountAll() < 1)
        return nullptr;
    if (!g_textSearch)
        g_textSearch = new frmTextSearch(grid, owner);
    // A window that is already open is pointed at the new grid, but it keeps the parent it was
    // made with; owner is used only when a window is built.
    g_textSearch->m_grid = grid;
    g_textSearch->show();
    g_textSearch->raise();
    g_textSearch->activateWindow();
    return g_textSearch;
}

TextSearchOptions frmTextSearch::options() const
{
    TextSearchOptions o;
    o.matchCase = chkUpperLowerCase->isChecked();
    o.wholeWord = chkFullWords->isChecked();
    o.includeSubtitleAndNote = chkIncludeSubtitle->isChecked();
    return o;
}

void frmTextSearch::cmdSearch_Click()
{
    if (!m_grid || txtSearchText->text().isEmpty())
        return;
    ResultModel* model = m_grid->resultModel();
    // The previous redraw state is restored after the scan instead of being forced on.
    const bool redraw = model->redraw();
    model->setRedraw(false);
    const QModelIndex current = m_grid->currentIndex();
    // The scan starts after the current row, or at row 0 without one. The result is one-based and
    // 0 means no match: with current row 4 the scan starts at 5, and a hit of 8 selects model row
    // 7.
    const qint32 hit = f_FindNextRowInList(*model, current.isValid() ? current.row() + 1 : 0,
                                           txtSearchText->text(), options());
    model->setRedraw(redraw);
    if (hit == 0) {
        MsgBox(QStringLiteral("Keine Übereinstimmung gefunden."), vbInformation, QStringLiteral("Textsuche"));
        return;
    }
    // Keeps the current column, so the grid's cursor stays in the column it was in.
    const QModelIndex idx = model->index(hit - 1, current.isValid() ? current.column() : 0);
    m_grid->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(idx);
}

void frmTextSearch::keyPressEvent(QKeyEvent* event)
{
    // Enter in the field is consumed even while searching is off, so it goes no further.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && txtSearchText->hasFocus()) {
        // Enter runs one step only while a search can start.
        if (cmdSearch->isEnabled())
            cmdSearch_Click();
        event->accept();
        return;
    }
    // Esc works from any child and goes through the button, so it closes exactly as the button
    // does.
    if (event->key() == Qt::Key_Escape) {
        cmdClose->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmTextSearch::closeEvent(QCloseEvent* event)
{
    // Guards against a second write if the close event comes more than once.
    if (!m_saved) {
        saveSettings();
        m_saved = true;
    }
    event->accept();
}

void frmTextSearch::loadSettings()
{
    const TextSearchSettings s = f_ReadTextSearchSettings();
    const QRect area = screenArea(this);
    const QSize size = this->size();
    // By default the window is centred in the free area: in a 1920x1040 area, a 400x200 window
    // gets left 760 and top 420. Each saved coordinate replaces its default on its own, turned
    // from twips into rounded pixels.
    int top = area.top() + (area.height() - size.height()) / 2;
    int left = area.left() + (area.width() - size.width()) / 2;
    if (s.topTwips)
        top = int(std::lround(*s.topTwips / f_TwipsPerPixelY()));
    if (s.leftTwips)
        left = int(std::lround(*s.leftTwips / f_TwipsPerPixelX()));
    // A position saved on a screen that is no longer there, or a larger one, would put the
    // window out of reach.
    move(left, top);
    s_KeepWindowOnScreen(this);
    txtSearchText->setText(s.searchText);
    txtSearchText->selectAll();
    if (s.matchCase)
        chkUpperLowerCase->setChecked(*s.matchCase);
    if (s.wholeWord)
        chkFullWords->setChecked(*s.wholeWord);
    if (s.includeSubtitleAndNote)
        chkIncludeSubtitle->setChecked(*s.includeSubtitleAndNote);
    // Read after the move and the on-screen check, so the position noted in twips is where the
    // window really opens.
    const QRect normal = frameGeometry();
    s_NoteTextSearchSettingsStart(normal.top() * f_TwipsPerPixelY(), normal.left() * f_TwipsPerPixelX(),
                                  txtSearchText->text(), options());
}

void frmTextSearch::saveSettings() const
{
    // While maximised or minimised, the restored geometry is saved, so reopening uses the normal
    // position.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : frameGeometry();
    s_WriteTextSearchSettings(normal.top() * f_TwipsPerPixelY(), normal.left() * f_TwipsPerPixelX(),
                              txtSearchText->text(), options());
}
