/*
 * Lets the user choose which columns of the result grid are visible. The constructor builds the
 * list and buttons and calls Form_Load, which reads every column through gridWindowSeam into a
 * checkable list entry whose item data is the column's index. The All, None and Default buttons
 * only change the marks; nothing reaches the grid until f_ApplyColSelection runs from the check
 * that ShowGridColSelectionWindow passes to runOwned. Each call of ShowGridColSelectionWindow
 * builds, runs and deletes one dialog.
 */
#include "frame/frmGridFields.h"

#include "common/numbers.h"
#include "common/window.h"
#include "frame/GridWindowSeam.h"
#include "core/runtimeerror.h"
#include "platform/messagebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The item data of an entry: the column's index in the result grid.
constexpr int kColumnRole = Qt::UserRole;

// The button is created without a parent; the layouts later place it in the dialog.
QPushButton* button(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

bool isMarked(const QListWidgetItem* item)
{
    return item->checkState() == Qt::Checked;
}

void mark(QListWidgetItem* item, bool on)
{
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

frmGridFields::frmGridFields(QWidget* parent)
    : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmGridFields"));
    setWindowTitle(QStringLiteral("Feldauswahl"));

    Label2 = new QLabel(QStringLiteral("Markiere die gewünschten Spalten, die in der Artikelliste angezeigt werden sollen."));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    List1 = new QListWidget;
    List1->setObjectName(QStringLiteral("List1"));
    cmdAll = button(QStringLiteral("&Alle"), "cmdAll");
    cmdNoone = button(QStringLiteral("&Keine"), "cmdNoone");
    cmdDefault = button(QStringLiteral("&Standard"), "cmdDefault");
    cmdOK = button(QStringLiteral("&OK"), "cmdOK");
    cmdCancel = button(QStringLiteral("&Abbrechen"), "cmdCancel");
    cmdOK->setDefault(true);
    setCancelButton(cmdCancel);

    auto* side = new QVBoxLayout;
    side->addWidget(cmdAll);
    side->addWidget(cmdNoone);
    side->addWidget(cmdDefault);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(List1, 1);
    middle->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label2);
    all->addLayout(middle, 1);
    all->addLayout(bottom);

    connect(cmdAll, &QPushButton::clicked, this, [this] { s_SelectAllItems(true); });
    connect(cmdNoone, &QPushButton::clicked, this, [this] { s_SelectAllItems(false); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { setResult(Accepted); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { setResult(Cancelled); });

    Form_Load();
}

void frmGridFields::Form_Load()
{
    // Without a seam the list stays empty and only the sizing below runs.
    if (const GridWindowSeam* grid = gridWindowSeam()) {
        const int count = grid->gridColCount();
        // Seam columns are numbered from 1.
        for (int i = 1; i <= count; ++i) {
            const QString key = grid->gridColKey(i);
            // Keys beginning with an underscore are left out, so such columns can be neither shown
            // nor hidden from here.
            if (key.startsWith(QLatin1Char('_')))
                continue;
            QString caption = grid->gridColHeaderText(i);
            // An empty header text falls back to the column's header word.
            if (caption.isEmpty())
                caption = grid->gridColHeaderWord(i);
            auto* item = new QListWidgetItem(caption, List1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The stored value is gridColIndex(key), while the visible state is read by the loop
            // position i. The Default and apply steps both use the stored value.
            item->setData(kColumnRole, grid->gridColIndex(key));
            mark(item, grid->gridColVisible(i));
        }
        const QString tag = grid->gridTag();
        // A numeric tag makes the entry of that column the current row. A tag that matches no
        // entry leaves the current row unset.
        if (f_IsNonNegativeLong(tag)) {
            const int column = f_ToLong(tag);
            for (int row = 0; row < List1->count(); ++row) {
                if (List1->item(row)->data(kColumnRole).toInt() == column) {
                    List1->setCurrentRow(row);
                    break;
                }
            }
        }
    }
    // Every column at one glance where the screen is high enough, wide enough for the longest
    // caption and the hint above; on a lower screen the centring shrinks the list, never
    // below eight rows, and it scrolls.
    const int rowHeight = List1->sizeHintForRow(0) > 0 ? List1->sizeHintForRow(0) : fontMetrics().height() + 4;
    const int frame = 2 * List1->frameWidth();
    // The minimum height shows up to eight rows. For example, 3 columns with 18-pixel rows and a
    // 1-pixel frame give 18 * 3 + 2 = 56.
    List1->setMinimumHeight(rowHeight * qMin(8, qMax(1, List1->count())) + frame);
    List1->setMinimumWidth(List1->sizeHintForColumn(0) + frame + 24);
    // Half the hint's one-line width, so the hint wraps onto about two lines.
    Label2->setMinimumWidth(fontMetrics().horizontalAdvance(Label2->text()) / 2);
    // The target is 8 to 30 rows. For example, 20 columns with 18-pixel rows want 362, which is
    // 216 above the 146 minimum, and that difference is added to the minimum size hint's height.
    const int wanted = rowHeight * qBound(8, List1->count(), 30) + frame;
    resize(sizeHint().width(), minimumSizeHint().height() + qMax(0, wanted - List1->minimumHeight()));
    s_CenterFormOnMain(this);
}

void frmGridFields::s_SelectAllItems(bool bSelect)
{
    // The current row is kept, so marking all entries does not move the selection.
    const int current = List1->currentRow();
    for (int row = 0; row < List1->count(); ++row)
        mark(List1->item(row), bSelect);
    List1->setCurrentRow(current);
}

void frmGridFields::cmdDefault_Click()
{
    const int current = List1->currentRow();
    const GridWindowSeam* seam = gridWindowSeam();
    for (int row = 0; row < List1->count(); ++row) {
        QListWidgetItem* item = List1->item(row);
        // Without a seam every entry is unmarked.
        mark(item, seam && seam->gridColDefaultVisible(item->data(kColumnRole).toInt()));
    }
    List1->setCurrentRow(current);
}

bool frmGridFields::f_ApplyColSelection()
{
    int marked = 0;
    for (int row = 0; row < List1->count(); ++row)
        if (isMarked(List1->item(row)))
            ++marked;
    // With no column marked, nothing is written and false is returned, so the grid never ends up
    // with no visible column.
    if (marked == 0) {
        MsgBox(QStringLiteral("Es wurden keine Spalten ausgewählt!\r\n\r\nBitte mindestens eine Spalte markieren."),
               vbInformation);
        return false;
    }
    if (GridWindowSeam* grid = gridWindowSeam()) {
        // Redraw is off for the batch of visibility changes and turned on again after the last
        // one.
        grid->setGridRedraw(false);
        for (int row = 0; row < List1->count(); ++row) {
            const QListWidgetItem* item = List1->item(row);
            grid->setGridColVisible(item->data(kColumnRole).toInt(), isMarked(item));
        }
        grid->setGridRedraw(true);
    }
    return true;
}

void frmGridFields::ShowGridColSelectionWindow(QWidget* OwnerForm)
{
    try {
        // A QPointer, because the dialog may be destroyed while runOwned waits; both the check and
        // the delete then see null.
        QPointer<frmGridFields> dialog = new frmGridFields;
        // The check runs f_ApplyColSelection, which writes to the grid only when at least one
        // column is marked.
        dialog->runOwned(OwnerForm, true, [&dialog] { return dialog && dialog->f_ApplyColSelection(); });
        delete dialog.data();
    } catch (const std::exception& e) {
        if (OwnerForm)
            s_EnableOwner(OwnerForm);
        RuntimeError error;
        error.description = QString::fromLocal8Bit(e.what());
        s_HandleRuntimeError(QStringLiteral("ShowGridColSelectionWindow"), QString(), error);
    }
}
