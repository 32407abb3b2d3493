/*
 * Builds the "Suchtext Assistent" dialog and runs it through f_SearchTextWizard. The dialog has a
 * field for terms that must occur, a field for excluded terms, and an input field with a list for
 * groups of spellings. f_SearchTextWizard first rejects a text with characters outside the code
 * page. It then parses the text into a term list, fills the fields from that list, runs the dialog
 * over the owner with a check on the typed text, and on Accepted composes a new search text from
 * the fields. New groups go to the top of the list. A group still in txtOR is added before the
 * text is composed. A std::exception is reported through s_HandleRuntimeError, and the dialog is
 * unloaded afterwards if it still exists.
 */
#include "search/frmSearchTextWizard.h"

#include "common/text.h"
#include "common/window.h"
#include "core/runtimeerror.h"
#include "model/searchcheck.h"
#include "model/searchsyntax.h"
#include "model/searchwizard.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Creates the button without a parent; it gets one once a layout installed on a widget takes it
// in. The name is given as Latin-1 so that the object names match the ones the code looks up.
QPushButton* button(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Creates a line edit with no parent and a Latin-1 object name, in the same way as button().
QLineEdit* field(const char* name)
{
    auto* f = new QLineEdit;
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// Every label wraps, so the long German explanations break at the dialog's width instead of
// forcing the dialog wider.
QLabel* label(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

// Returns a titled group box; the tips frame is given an empty title, so it draws only a border.
QGroupBox* frame(const QString& title, const char* name)
{
    auto* f = new QGroupBox(title);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// The groups of spellings the list shows without scrolling when the wizard opens.
constexpr int kVisibleSpellings = 5;

} // namespace

// Builds the widgets, frames and connections first, and calls Form_Load last: the sizing there
// reads the size hints of the complete layout.
frmSearchTextWizard::frmSearchTextWizard(QWidget* parent)
    : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchTextWizard"));
    setWindowTitle(QStringLiteral("Suchtext Assistent"));

    auto* heading = new QLabel(QStringLiteral("Suchtext Assistent"));
    heading->setObjectName(QStringLiteral("lblTitle"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* intro = label(QStringLiteral("Dieser Assistent hilft Dir bei der Formulierung des Suchtextes."));

    txtAND = field("txtAND");
    txtNOT = field("txtNOT");
    txtOR = field("txtOR");
    cmdAddOR = button(QStringLiteral("&Hinzufügen"), "cmdAddOR");
    cmdDelOR = button(QStringLiteral("&Entfernen"), "cmdDelOR");
    iGridOR = new QListWidget;
    iGridOR->setObjectName(QStringLiteral("iGridOR"));
    cmdOK = button(QStringLiteral("&Ok"), "cmdOK");
    cmdCancel = button(QStringLiteral("&Schließen"), "cmdCancel");
    // As the default button, OK is triggered by Enter in any of the line fields.
    cmdOK->setDefault(true);
    setCancelButton(cmdCancel);

    QGroupBox* andFrame = frame(QStringLiteral(" Begriffe einbeziehen "), "fraAND");
    auto* andLayout = new QVBoxLayout(andFrame);
    // Each field is named by the text above it, for screen readers.
    const auto above = [](QLabel* caption, QWidget* control) {
        caption->setBuddy(control);
        return caption;
    };
    andLayout->addWidget(
        above(label(QStringLiteral("Gib hier alle Begriffe ein, die zwingend im Suchergebnis auftauchen sollen:")), txtAND));
    andLayout->addWidget(txtAND);

    QGroupBox* notFrame = frame(QStringLiteral(" Begriffe ausschließen "), "fraNOT");
    auto* notLayout = new QVBoxLayout(notFrame);
    notLayout->addWidget(
        above(label(QStringLiteral("Gib hier alle Begriffe ein, die keinesfalls im Suchergebnis auftauchen dürfen:")), txtNOT));
    notLayout->addWidget(txtNOT);

    QGroupBox* orFrame = frame(QStringLiteral(" Verschiedene Schreibweisen  "), "fraOR");
    auto* orLayout = new QVBoxLayout(orFrame);
    orLayout->addWidget(label(QStringLiteral("Gib hier unterschiedliche Schreibweisen für einen Begriff ein, der zwingend im "
                                             "Suchergebnis auftauchen soll, z.B. Geldbörse, Geldbeutel, Portemonnaie")));
    // This caption is the buddy of txtOR. The list below has no caption of its own, so it gets an
    // accessible name instead.
    orLayout->addWidget(above(label(QStringLiteral("Klicke 'Hinzufügen', um einen weiteren Begriff zu umschreiben:")), txtOR));
    iGridOR->setAccessibleName(QStringLiteral("Verschiedene Schreibweisen"));
    auto* orInput = new QHBoxLayout;
    // Stretch factor 1 gives the input field all spare width in the row; the two buttons keep
    // their natural size.
    orInput->addWidget(txtOR, 1);
    orInput->addWidget(cmdAddOR);
    orInput->addWidget(cmdDelOR);
    orLayout->addLayout(orInput);
    // Within the frame, extra height goes to the list. Together with the stretch of orFrame in the
    // outer layout, making the window taller grows only the spelling list.
    orLayout->addWidget(iGridOR, 1);

    QGroupBox* tipsFrame = frame(QString(), "fraTips");
    auto* tipsLayout = new QVBoxLayout(tipsFrame);
    // Each tip is a separate word-wrapped label, so long tips break independently of the others.
    for (const QString& tip : {QStringLiteral("Tipps zur Eingabe:"),
                               QStringLiteral("- Trenne mehrere Begriffe wahlweise mit Leerzeichen oder Komma."),
                               QStringLiteral("- Nutze den Platzhalter * für flexible Wortendungen, z.B. spiel* für spiel, "
                                              "spiele, spielen, spieler etc."),
                               QStringLiteral("- Schreibe Begriffe in Anführungszeichen, um die exakte Schreibweise zu "
                                              "erzwingen, z.B. \"foto\""),
                               QStringLiteral("- Setze Wortfolgen in Anführungszeichen, um die Reihenfolge vorzugeben, "
                                              "z.B. \"VW Käfer\"")})
        tipsLayout->addWidget(label(tip));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addWidget(intro);
    all->addWidget(andFrame);
    all->addWidget(notFrame);
    all->addWidget(orFrame, 1);
    all->addWidget(tipsFrame);
    all->addLayout(buttons);

    // Each lambda has this as its context object, so the connection is dropped when the dialog is
    // destroyed.
    connect(cmdAddOR, &QPushButton::clicked, this, [this] { cmdAddOR_Click(); });
    connect(cmdDelOR, &QPushButton::clicked, this, [this] { cmdDelOR_Click(); });
    // Clicking a group copies its text into txtOR for editing. The row itself stays in the list
    // until "Entfernen" removes it.
    connect(iGridOR, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { iGridOR_CellClick(item); });
    // OK and Close only set the result code; f_SearchTextWizard compares the value returned by
    // runOwned against Accepted.
    connect(cmdOK, &QPushButton::clicked, this, [this] { setResult(Accepted); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { setResult(Cancelled); });

    Form_Load();
}

void frmSearchTextWizard::Form_Load()
{
    // Wide enough that the explanations wrap into a few lines, and as high as the texts then
    // need with room for a handful of spellings (the list scrolls, and grows with the window);
    // on a still lower screen the centring shrinks it, and the list gives way.
    const int width = qMax(600, minimumSizeHint().width());
    // The wrapping labels make the layout's height depend on its width, so the height is asked for
    // at the chosen width; otherwise the plain size hint is used.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // The font height plus 4 sets a lower bound on the row height. That bound also applies when
    // the list has no row to measure.
    const int rowHeight = qMax(iGridOR->sizeHintForRow(0), iGridOR->fontMetrics().height() + 4);
    // Example: with rows 20 high and a frame width of 1, the list gets room for at most 5 × 20 + 2
    // = 102 pixels, or less if its own size hint is smaller.
    const int listRoom = qMin(iGridOR->sizeHint().height(), kVisibleSpellings * rowHeight + 2 * iGridOR->frameWidth());
    // The list's own hint height is swapped for listRoom. Example: a layout height of 700 and a
    // list hint of 192 give 700 − 192 + 102 = 610, unless the minimum size hint is taller.
    resize(width, qMax(height - iGridOR->sizeHint().height() + listRoom, minimumSizeHint().height()));
    s_CenterFormOnMain(this);
}

// Reads the texts row by row from the top; newest group first, because cmdAddOR_Click inserts at
// row 0.
QStringList frmSearchTextWizard::orRows() const
{
    QStringList rows;
    for (int row = 0; row < iGridOR->count(); ++row)
        rows.append(iGridOR->item(row)->text());
    return rows;
}

// Overwrites the three fields but appends to the list. Painting is switched off while rows are
// added, so the list repaints once.
void frmSearchTextWizard::s_FillANDORNOTSearchFields(const QString& termList)
{
    if (f_TrimBlanks(termList).isEmpty())
        return;
    const SearchWizardFields fields = f_SplitTermListForWizard(termList);
    iGridOR->setUpdatesEnabled(false);
    iGridOR->addItems(fields.orRows);
    iGridOR->setUpdatesEnabled(true);
    txtAND->setText(fields.andText);
    txtNOT->setText(fields.notText);
    txtOR->setText(fields.orText);
}

// Used only by the code-page check, so the join just has to contain every typed character; the
// search syntax does not matter here.
QString frmSearchTextWizard::fieldsText() const
{
    const QStringList fields = {txtAND->text(), txtNOT->text(), txtOR->text(), orRows().join(QLatin1Char(' '))};
    return fields.join(QLatin1Char(' '));
}

// Calling cmdAddOR_Click first moves a group still in txtOR into the list, which is why orRows
// then includes it. As a side effect, txtOR is cleared and takes the focus when the group is
// added.
QString frmSearchTextWizard::f_ReadANDORNOTSearchFields()
{
    cmdAddOR_Click();
    return f_ComposeSearchText(txtAND->text(), txtNOT->text(), orRows());
}

void frmSearchTextWizard::cmdAddOR_Click()
{
    // f_IsNewAlternativeGroup compares the trimmed text with the existing rows and decides whether
    // it is added at all. When it is rejected, txtOR keeps what was typed.
    const QString text = f_TrimBlanks(txtOR->text());
    if (!f_IsNewAlternativeGroup(orRows(), text))
        return;
    // Row 0 keeps the newest group on top. Clearing and focusing txtOR afterwards readies it for
    // the next group.
    iGridOR->insertItem(0, text);
    txtOR->clear();
    s_SafeSetFocus(txtOR);
}

void frmSearchTextWizard::cmdDelOR_Click()
{
    // Only the current row is removed. takeItem hands ownership of the item to the caller, so it
    // is deleted here; with no current row nothing happens.
    if (QListWidgetItem* item = iGridOR->currentItem())
        delete iGridOR->takeItem(iGridOR->row(item));
}

void frmSearchTextWizard::iGridOR_CellClick(QListWidgetItem* item)
{
    if (item)
        txtOR->setText(item->text());
}

QString frmSearchTextWizard::f_SearchTextWizard(QWidget* owner, const QString& searchText)
{
    // A QPointer becomes null if the dialog is destroyed while it runs. Every later use checks it
    // instead of touching freed memory.
    QPointer<frmSearchTextWizard> dialog;
    QString result;
    // The fields hold a text only as far as its characters have a byte in the code page: any
    // other character would silently fall out of its term, and a "-" before it with it.
    if (f_WarnUnsendable(searchText))
        return result;
    try {
        dialog = new frmSearchTextWizard;
        QString termList;
        // f_DoNewSearchParsing writes the term list into its second argument.
        f_DoNewSearchParsing(searchText, termList);
        dialog->s_FillANDORNOTSearchFields(termList);
        // The focus can only go to the field once the window shows.
        QMetaObject::invokeMethod(dialog, [dialog] { if (dialog) s_SafeSetFocus(dialog->txtAND); }, Qt::QueuedConnection);
        // Passes when the dialog is gone. Otherwise it warns about, and fails on, characters in
        // the fields that the code page cannot hold.
        const auto sendable = [dialog] { return !dialog || !f_WarnUnsendable(dialog->fieldsText()); };
        // The text is only composed when the dialog was accepted and still exists; in every other
        // case the result stays "".
        if (dialog->runOwned(owner, true, sendable) == Accepted && dialog)
            result = dialog->f_ReadANDORNOTSearchFields();
    } catch (const std::exception& e) {
        // The owner is enabled again before the error is reported.
        if (owner)
            s_EnableOwner(owner);
        RuntimeError error;
        error.description = QString::fromLocal8Bit(e.what());
        s_HandleRuntimeError(QStringLiteral("f_SearchTextWizard"), QString(), error);
    }
    // Reached after success, cancel and the handled error alike, so the dialog is unloaded
    // whenever it still exists.
    if (dialog)
        dialog->unloadForGood();
    return result;
}
