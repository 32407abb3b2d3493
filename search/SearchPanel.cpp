/*
 * Builds and drives the search form: a search text with history, category and filter lists, price
 * and postcode fields, and check boxes whose captions are separate labels. The constructor builds
 * the controls, fills the fixed lists and turns the bulb off; s_FillCatCombo fills the categories
 * later. The panel's event filter turns Enter into searchRequested, Delete into removal of a
 * history entry, and clicks on captions into toggles. formValues and s_LoadSearchMaskFromDAT move
 * the form to and from a stored mask. s_SetSpecialSearchMode keeps the three special searches
 * exclusive and enables only the filters each one allows.
 */
#include "search/SearchPanel.h"

#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/globalobjects.h"
#include "core/runtimeerror.h"
#include "core/settings.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "model/searchmask.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVariantList>

#include <functional>
#include <utility>

namespace {

// A category list that opens the picker instead of its own list when it has nothing to
// choose from ("Alle" or the hint entry alone).
class CategoryCombo final : public QComboBox {
public:
    CategoryCombo(QWidget* parent, std::function<void()> openPicker)
        : QComboBox(parent), m_openPicker(std::move(openPicker))
    {
    }
    void showPopup() override
    {
        // One entry or none covers "Alle" alone before categories load, the update hint alone, and
        // an empty box; each of these opens the picker.
        if (count() <= 1)
            m_openPicker();
        else
            QComboBox::showPopup();
    }

private:
    // Set by the panel to emit its categoryPickerRequested; the panel owns this combo as its
    // child.
    std::function<void()> m_openPicker;
};

using Entry = std::pair<const char*, qint32>;

// The category box's only entry while there is no category file (a first start).
QString updateCategoriesText()
{
    return QStringLiteral("Bitte Kategorien aktualisieren!");
}

// Masks are loaded back by list position, so inserting or reordering entries in these tables
// changes what an existing mask selects.
const QList<Entry> kBids = {{"Alle", -1}, {"0", 0},    {"0-1", 1},    {"0-3", 3},    {"0-5", 5},   {"0-10", 10},
                            {">0", -2},   {">1", -3},  {">10", -10},  {">20", -20},  {">30", -30}};
// The values are minutes, for example 4320 = 3 × 1440 for three days; "Alle" carries 0.
const QList<Entry> kEndsWithin = {{"Alle", 0},
                                  {"Innerhalb 5 Minuten", 5},
                                  {"Innerhalb 30 Minuten", 30},
                                  {"Innerhalb 1 Stunde", 60},
                                  {"Innerhalb 3 Stunden", 180},
                                  {"Innerhalb 6 Stunden", 360},
                                  {"Innerhalb 12 Stunden", 720},
                                  {"Innerhalb 1 Tag", 1440},
                                  {"Innerhalb 3 Tagen", 4320},
                                  {"Innerhalb 5 Tagen", 7200}};
// s_FillCombos turns these into "10 km" … "2000 km" entries after a leading "-" entry of value 0.
const QList<qint32> kDistancesKm = {10, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100,
                                    150, 200, 250, 500, 750, 1000, 1500, 2000};
const QList<Entry> kBuyTypes = {{"Alle", 0}, {"Nur Auktionen", 1}, {"Nur Sofortkauf", 2},
                                {"Nur Auktionen mit SK", 5}, {"Nur Festpreis/Shop", 6}};
const QList<Entry> kBusinessTypes = {{"Alle", 0}, {"Privat", 1}, {"Gewerblich", 2}};
const QList<Entry> kConditions = {{"Alle", 0}, {"Neu", 1}, {"Gebraucht", 2}, {"Nicht angegeben", 3}};

const QString kHomeSite = QStringLiteral("ebay.de");
// A line of 34 dashes; ComboLocation_Validate recognises the separator by the five dashes in its
// text.
const QString kSeparator = QString(34, QLatin1Char('-'));

void fillFixed(QComboBox* combo, const QList<Entry>& entries)
{
    // Signals are blocked, so neither the clearing nor the choice of the first entry reaches the
    // panel's handlers.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Entry& e : entries)
        combo->addItem(QString::fromUtf8(e.first), e.second);
    combo->setCurrentIndex(0);
}

QPixmap bulb(const QColor& colour)
{
    // A transparent 16×16 pixmap with a 12-pixel circle filled in the colour and outlined in dark
    // grey.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::darkGray);
    painter.drawEllipse(2, 1, 12, 12);
    return p;
}

ListChoice choice(const QComboBox* combo)
{
    // With no current entry, position is −1 and itemData is left as ListChoice initialises it.
    ListChoice c;
    c.position = combo->currentIndex();
    if (c.position >= 0)
        c.itemData = combo->currentData().toInt();
    return c;
}

qint32 checkValue(const QCheckBox* chk)
{
    // Codes the tri-state as 0 unchecked, 1 checked and 2 partially checked; setCheckValue reads
    // the same codes back.
    switch (chk->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The focus mark of a combo whose frame is cut off: the style draws it on the frame, so it
// is drawn again just inside the cut, over the combo, while the combo has the focus.
class ComboFocusMark : public QWidget {
public:
    // A child that covers the combo, is transparent to the mouse and never takes the focus, so it
    // only draws. It stays hidden until the combo gains the focus.
    explicit ComboFocusMark(QComboBox* combo) : QWidget(combo)
    {
        setObjectName(QStringLiteral("ComboFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void setInset(int inset)
    {
        m_inset = inset;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        p.setBrush(Qt::NoBrush);
        // The outline is inset by the clip's deflate, and by one more pixel on the right and
        // bottom because a one-pixel outline reaches one past the rectangle. With inset 2 on a
        // 100-wide combo it covers x 2 to 97, exactly the masked inside.
        p.drawRect(rect().adjusted(m_inset, m_inset, -m_inset - 1, -m_inset - 1));
    }

private:
    int m_inset = 0;
};

// Keeps a combo cut to its inside while its size changes, with its focus mark inside the cut.
class ComboClip : public QObject {
public:
    // Parented to the combo, so it goes when the combo goes. Its object name is how
    // ComboBorderless finds it again, and the mark is also the combo's child, not the clip's.
    ComboClip(QComboBox* combo, int deflate)
        : QObject(combo), m_combo(combo), m_deflate(deflate), m_focusMark(new ComboFocusMark(combo))
    {
        setObjectName(QStringLiteral("ComboClip"));
        combo->installEventFilter(this);
        apply();
    }
    // The QPointer is null when the combo has already destroyed the mark, and deleting null does
    // nothing.
    ~ComboClip() override { delete m_focusMark.data(); }
    void setDeflate(int deflate)
    {
        m_deflate = deflate;
        apply();
    }

protected:
    // Only the combo's resizes and focus changes matter. Every event is still passed on (false),
    // so the combo handles it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_combo)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
            apply();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            showFocusMark();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply()
    {
        // The mask hides deflate pixels on each side: 2 on a 100×24 combo leaves the 96×20 inside
        // from (2,2). The mark covers the whole combo and draws at that inset.
        m_combo->setMask(QRegion(m_combo->rect().adjusted(m_deflate, m_deflate, -m_deflate, -m_deflate)));
        if (m_focusMark) {
            m_focusMark->setGeometry(m_combo->rect());
            m_focusMark->setInset(m_deflate);
        }
    }
    void showFocusMark()
    {
        if (!m_focusMark)
            return;
        m_focusMark->setVisible(m_combo->hasFocus());
        // Raised each time so that it draws above the combo's other children.
        m_focusMark->raise();
    }

    QComboBox* m_combo;
    int m_deflate;
    QPointer<ComboFocusMark> m_focusMark;
};

} // namespace

void ComboBorderless(QComboBox* Combo, bool Border, qint32 Deflate)
{
    if (!Combo)
        return;
    // Looked for among direct children only, by name; dynamic_cast rejects any other object of
    // that name.
    auto* clip = dynamic_cast<ComboClip*>(Combo->findChild<QObject*>(QStringLiteral("ComboClip"), Qt::FindDirectChildrenOnly));
    // With a border, the clip and its focus mark are deleted and the mask is removed. Without one,
    // an existing clip only gets the new deflate, so repeated calls never stack clips. A negative
    // Deflate counts as 0.
    if (Border) {
        delete clip;
        Combo->clearMask();
    } else if (clip) {
        clip->setDeflate(qMax(0, Deflate));
    } else {
        new ComboClip(Combo, qMax(0, Deflate));
    }
}

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPanel"));
    // The order matters: buildControls creates every control that the fills and the indicator use.
    buildControls();
    s_FillCombos();
    // "Alle" alone, with data 0, so the category combo opens the picker until s_FillCatCombo runs.
    ComboKategorie->addItem(QStringLiteral("Alle"), 0);
    setModeIndicator(false);
}

SearchPanel::~SearchPanel() = default;

void SearchPanel::giveWayTo(int width)
{
    // Runs only when the panel's minimum width exceeds the given width, and shrinks each list once
    // without checking again.
    if (minimumSizeHint().width() <= width)
        return;
    for (QComboBox* combo : {ComboKategorie, ComboGebote, ComboBuyType, ComboCondition, ComboBusinessType,
                             ComboLocation, ComboDistance, ComboEndet}) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QSize text(combo->fontMetrics().horizontalAdvance(QString(8, QLatin1Char('x'))),
                         combo->fontMetrics().height());
        const int few = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
        // Each list's minimum becomes the width needed for eight "x", but never more than the
        // larger of its current minimum and its hint. With an eight-x width of 120, a minimum of
        // 200 and a hint of 150, the result is 120; with an eight-x width of 300 it is 200.
        combo->setMinimumWidth(qMin(few, qMax(combo->minimumWidth(), combo->minimumSizeHint().width())));
    }
}

void SearchPanel::buildControls()
{
    // Each helper creates its control as the panel's child and gives it the object name passed in.
    const auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto list = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        return c;
    };
    const auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // The box's caption is its label beside it, which toggles the box when clicked.
    const auto check = [this, &label](const char* name, const char* labelName, const QString& caption,
                                      QLabel*& lbl, const QString& tip = QString()) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QString::fromLatin1(name));
        lbl = label(labelName, caption);
        lbl->setToolTip(tip);
        // The panel's eventFilter turns a left-button release on this label into a toggle of its
        // box.
        lbl->installEventFilter(this);
        // The caption belongs to the box (for a window that scrolls the form into view, and
        // for screen readers).
        lbl->setBuddy(c);
        return c;
    };

    ComboSearchText = new QComboBox(this);
    ComboSearchText->setObjectName(QStringLiteral("ComboSearchText"));
    ComboSearchText->setEditable(true);
    // Typed texts never join the list by themselves; AddSearchTextToHistory adds them.
    ComboSearchText->setInsertPolicy(QComboBox::NoInsert);
    // A plain list with a history: an editable combo would complete the typed text from the
    // history, and Enter would then search the completion instead of what was typed.
    ComboSearchText->setCompleter(nullptr);
    ComboSearchText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Key presses reach either the combo or its line edit, whichever has the focus, so the panel
    // filters both for Enter and Delete.
    ComboSearchText->installEventFilter(this);
    ComboSearchText->lineEdit()->installEventFilter(this);
    // The open history list has the keys then; Delete removes its highlighted entry there.
    ComboSearchText->view()->installEventFilter(this);
    picClear = button("picClear", QStringLiteral("x"), QString());
    // The search text has no caption beside it and the button only its "x": their names for
    // screen readers.
    ComboSearchText->setAccessibleName(QStringLiteral("Suchtext"));
    ComboSearchText->lineEdit()->setAccessibleName(QStringLiteral("Suchtext"));
    picClear->setAccessibleName(QStringLiteral("Suchtext löschen"));
    imgSearch = button("imgSearch", QStringLiteral("Suchen"), QString());

    // Opens the picker itself when its list has nothing to choose from; otherwise it shows its own
    // pop-up.
    ComboKategorie = new CategoryCombo(this, [this] { emit categoryPickerRequested(); });
    ComboKategorie->setObjectName(QStringLiteral("ComboKategorie"));
    {
        // The box is sized before it is filled; the first start's hint must show whole.
        QStyleOptionComboBox option;
        option.initFrom(ComboKategorie);
        const QSize text(ComboKategorie->fontMetrics().horizontalAdvance(updateCategoriesText()),
                         ComboKategorie->fontMetrics().height());
        ComboKategorie->setMinimumWidth(
            ComboKategorie->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, ComboKategorie).width());
    }
    lblKategorie = label("lblKategorie", QStringLiteral("Kategorie"));
    picCat = button("picCat", QStringLiteral("..."), QStringLiteral("Kategorienbaum öffnen"));

    txtPriceMin = edit("txtPriceMin");
    txtPriceMax = edit("txtPriceMax");
    lblPreis = label("lblPreis", QStringLiteral("Preis (€)"));
    lblPreisBis = label("lblPreisBis", QStringLiteral("bis"));
    ComboGebote = list("ComboGebote");
    lblGebote = label("lblGebote", QStringLiteral("Gebote"));
    ComboBuyType = list("ComboBuyType");
    lblBuyType = label("lblBuyType", QStringLiteral("Auktionstyp"));
    ComboCondition = list("ComboCondition");
    lblCondition = label("lblCondition", QStringLiteral("Zustand"));
    ComboBusinessType = list("ComboBusinessType");
    lblBusinessType = label("lblBusinessType", QStringLiteral("Verkäufer"));
    ComboLocation = list("ComboLocation");
    lblLocation = label("lblLocation", QStringLiteral("Land"));
    ComboDistance = list("ComboDistance");
    lblDistance = label("lblDistance", QStringLiteral("Entfernung"));
    txtPLZ = edit("txtPLZ");
    lblPLZ = label("lblPLZ", QStringLiteral("Postleitzahl"));
    ComboEndet = list("ComboEndet");
    lblEndet = label("lblEndet", QStringLiteral("Endet"));

    chkPayPal = check("chkPayPal", "lblChkPayPal", QStringLiteral("  PayPal"), lblChkPayPal);
    chkShipFree = check("chkShipFree", "lblShipFree", QStringLiteral("  Versandkostenfrei"), lblShipFree);
    chkIncludeShipping = check("chkIncludeShipping", "lblchkIncludeShipping", QStringLiteral("  Inkl. Versand"),
                               lblchkIncludeShipping);
    chkSearchInDesc = check("chkSearchInDesc", "lblChkSearchInDesc",
                            QStringLiteral("  Suche auch in Untertitel und Beschreibung"), lblChkSearchInDesc);
    chkTippFehler = check("chkTippFehler", "lblChkTippFehler", QStringLiteral("  Tippfehlersuche"), lblChkTippFehler,
                          QStringLiteral("Sucht gezielt nach Artikeln mit Schreibfehlern"));
    chkRabattsuche = check("chkRabattsuche", "lblChkRabattsuche", QStringLiteral("  Rabattsuche"), lblChkRabattsuche,
                           QStringLiteral("Sucht nach Sonderangeboten mit bis zu 50% Rabatt"));
    chkNachtsuche = check("chkNachtsuche", "lblNachtsuche", QStringLiteral("  Nachtsuche"), lblNachtsuche,
                          QStringLiteral("Sucht nach Auktionen, welche in der nächsten Nacht zwischen 0 und 6 Uhr enden"));

    // Each caption gets its control as its buddy, as the check boxes' captions do.
    for (const auto& [caption, control] : {std::pair<QLabel*, QWidget*>{lblKategorie, ComboKategorie}, {lblPreis, txtPriceMin},
                                           {lblGebote, ComboGebote}, {lblBuyType, ComboBuyType}, {lblCondition, ComboCondition},
                                           {lblBusinessType, ComboBusinessType}, {lblLocation, ComboLocation},
                                           {lblDistance, ComboDistance}, {lblPLZ, txtPLZ}, {lblEndet, ComboEndet},
                                           {lblPreisBis, txtPriceMax}})
        caption->setBuddy(control);

    // imgBirne is the bulb that is shown. imgBirneAn and ImgBirneAus stay hidden and only hold the
    // two pixmaps that setModeIndicator copies into it.
    imgBirne = label("imgBirne", QString());
    imgBirneAn = label("imgBirneAn", QString());
    imgBirneAn->setPixmap(bulb(QColor(255, 220, 0)));
    imgBirneAn->hide();
    ImgBirneAus = label("ImgBirneAus", QString());
    ImgBirneAus->setPixmap(bulb(QColor(200, 200, 200)));
    ImgBirneAus->hide();

    // Six columns of caption and control pairs: the text row spans all six, rows 1 to 3 hold three
    // pairs each, and row 4 has "Endet" and the special searches.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(ComboSearchText, 1);
    textRow->addWidget(picClear);
    textRow->addWidget(imgSearch);
    textRow->addWidget(imgBirne);
    grid->addLayout(textRow, 0, 0, 1, 6);
    grid->addWidget(lblKategorie, 1, 0);
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(ComboKategorie, 1);
    catRow->addWidget(picCat);
    grid->addLayout(catRow, 1, 1);
    grid->addWidget(lblPreis, 1, 2);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(txtPriceMin);
    priceRow->addWidget(lblPreisBis);
    priceRow->addWidget(txtPriceMax);
    grid->addLayout(priceRow, 1, 3);
    grid->addWidget(lblGebote, 1, 4);
    grid->addWidget(ComboGebote, 1, 5);
    grid->addWidget(lblBuyType, 2, 0);
    grid->addWidget(ComboBuyType, 2, 1);
    grid->addWidget(lblCondition, 2, 2);
    grid->addWidget(ComboCondition, 2, 3);
    grid->addWidget(lblBusinessType, 2, 4);
    grid->addWidget(ComboBusinessType, 2, 5);
    grid->addWidget(lblLocation, 3, 0);
    grid->addWidget(ComboLocation, 3, 1);
    grid->addWidget(lblDistance, 3, 2);
    grid->addWidget(ComboDistance, 3, 3);
    grid->addWidget(lblPLZ, 3, 4);
    grid->addWidget(txtPLZ, 3, 5);
    grid->addWidget(lblEndet, 4, 0);
    grid->addWidget(ComboEndet, 4, 1);
    // The three special searches beside "Endet", the filters in the last line: in one line
    // the boxes would make the mask wider than a window of the usual first size.
    const auto boxLine = [](const QList<std::pair<QCheckBox*, QLabel*>>& boxes) {
        auto* line = new QHBoxLayout;
        for (const auto& [chk, lbl] : boxes) {
            line->addWidget(chk);
            line->addWidget(lbl);
        }
        line->addStretch(1);
        return line;
    };
    grid->addLayout(boxLine({{chkTippFehler, lblChkTippFehler}, {chkRabattsuche, lblChkRabattsuche},
                             {chkNachtsuche, lblNachtsuche}}),
                    4, 2, 1, 4);
    grid->addLayout(boxLine({{chkPayPal, lblChkPayPal}, {chkShipFree, lblShipFree},
                             {chkIncludeShipping, lblchkIncludeShipping}, {chkSearchInDesc, lblChkSearchInDesc}}),
                    5, 0, 1, 6);

    connect(imgSearch, &QToolButton::clicked, this, &SearchPanel::searchRequested);
    // Only the field's text is cleared; the history entries stay.
    connect(picClear, &QToolButton::clicked, this, [this] { ComboSearchText->setEditText(QString()); });
    connect(picCat, &QToolButton::clicked, this, &SearchPanel::categoryPickerRequested);
    // setCurrentIndex(−1) would empty the line edit, so the typed text and the cursor are put back
    // afterwards, with the combo's signals blocked meanwhile.
    connect(ComboSearchText->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // A typed text is no longer the chosen history entry, so Delete edits the text again.
        if (ComboSearchText->currentIndex() < 0)
            return;
        QLineEdit* edit = ComboSearchText->lineEdit();
        const int cursor = edit->cursorPosition();
        const QSignalBlocker block(ComboSearchText);
        ComboSearchText->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    });
    // Keys, wheel and pop-up step over the separator line; what still lands on it is a choice
    // made for the user (a loaded mask), which means the worldwide entry above it.
    connect(ComboLocation, &QComboBox::currentIndexChanged, this, [this] { ComboLocation_Validate(); });
    // Each box names its mode. s_SetSpecialSearchMode unticks the other two, and its guard keeps
    // the stateChanged signals those untickings send from running it again.
    connect(chkTippFehler, &QCheckBox::stateChanged, this, [this] { s_SetSpecialSearchMode(QStringLiteral("type")); });
    connect(chkRabattsuche, &QCheckBox::stateChanged, this, [this] { s_SetSpecialSearchMode(QStringLiteral("promo")); });
    connect(chkNachtsuche, &QCheckBox::stateChanged, this, [this] { s_SetSpecialSearchMode(QStringLiteral("night")); });
    connect(chkShipFree, &QCheckBox::stateChanged, this, [this] { chkShipFree_Click(); });
}

void SearchPanel::s_FillCombos()
{
    fillFixed(ComboGebote, kBids);
    fillFixed(ComboEndet, kEndsWithin);
    QList<Entry> distances = {{"-", 0}};
    // texts keeps the byte arrays alive until fillFixed has copied them, because an Entry holds
    // only a const char*. All of them are appended before any pointer is taken.
    QList<QByteArray> texts;
    for (qint32 km : kDistancesKm)
        texts.append(QByteArray::number(km) + " km");
    for (qsizetype i = 0; i < kDistancesKm.size(); ++i)
        distances.append({texts[i].constData(), kDistancesKm[i]});
    fillFixed(ComboDistance, distances);
    fillFixed(ComboBuyType, kBuyTypes);
    fillFixed(ComboBusinessType, kBusinessTypes);
    fillFixed(ComboCondition, kConditions);
    s_FillCountryCombo(ComboLocation);
    ComboLocation->setCurrentIndex(0);
}

// The list starts with a fixed head: the home site, Germany, Austria, Switzerland, worldwide and a
// disabled separator with data −1. The other countries follow in sorted order.
void s_FillCountryCombo(QComboBox* combo)
{
    const QSignalBlocker block(combo);
    combo->clear();
    const clsCountryPool& pool = *g_CountryPool;
    const qint32 worldwide = pool.COUNTRYID_WORLDWIDE();
    const qint32 at = pool.GetIDByISOCode(QStringLiteral("AT"));
    const qint32 ch = pool.GetIDByISOCode(QStringLiteral("CH"));
    combo->addItem(kHomeSite, kLocationHomeSite);
    combo->addItem(pool.GetNameByID(pool.COUNTRYID_DE()), pool.COUNTRYID_DE());
    combo->addItem(pool.GetNameByID(at), at);
    combo->addItem(pool.GetNameByID(ch), ch);
    combo->addItem(pool.GetNameByID(worldwide), worldwide);
    combo->addItem(kSeparator, -1);
    // The line is no country: arrow keys, the wheel and the pop-up step over it.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        model->item(combo->count() - 1)->setEnabled(false);

    QVariantList countries;
    // The pool is indexed from 1 to GetCount inclusive. A missing item is reported and skipped,
    // and the loop goes on.
    for (qint32 i = 1; i <= pool.GetCount(); ++i) {
        const clsCountryItem* item = pool.GetItemByIndex(i);
        if (!item) {
            s_HandleRuntimeError(QStringLiteral("s_FillCountryCombo"), QString::number(i), rterr::subscript());
            continue;
        }
        // Worldwide is already in the head, and negative ids are left out.
        if (item->ID() != worldwide && item->ID() >= 0)
            countries.append(item->Name() + QLatin1Char('|') + QString::number(item->ID()));
    }
    QuickSortVariantArray(countries, 0, static_cast<qint32>(countries.size()) - 1);
    for (const QVariant& v : std::as_const(countries)) {
        const QString s = v.toString();
        // The id follows the last "|": a "|" in a country's name stays in the name.
        const qsizetype bar = s.lastIndexOf(QLatin1Char('|'));
        combo->addItem(s.left(bar), s.mid(bar + 1).toInt());
    }
}

// Signals stay blocked throughout. Without a category file, the box holds only the hint, with data
// 0. Otherwise it holds "Alle" (data 0) and the main categories, and the choice is the last entry
// whose id is selectID, or "Alle" when none matches.
void SearchPanel::s_FillCatCombo(qint32 selectID)
{
    const QSignalBlocker block(ComboKategorie);
    const std::optional<QList<CatEntry>> mains = f_ReadMainCategories();
    ComboKategorie->clear();
    if (!mains) {
        ComboKategorie->addItem(updateCategoriesText(), 0);
        ComboKategorie->setCurrentIndex(0);
        return;
    }
    int selected = 0;
    ComboKategorie->addItem(QStringLiteral("Alle"), 0);
    for (const CatEntry& c : *mains) {
        ComboKategorie->addItem(c.name, c.id);
        if (c.id == selectID)
            selected = ComboKategorie->count() - 1;
    }
    ComboKategorie->setCurrentIndex(selected);
}

void SearchPanel::s_ShowSelectedCatInCombo(qint32 categoryID)
{
    // findData finds the first entry with the id: 0 finds "Alle", or the hint before categories
    // exist. A subcategory added here stays in the list until the next s_FillCatCombo, so later
    // lookups find it.
    int index = ComboKategorie->findData(categoryID);
    if (index < 0) {
        // "Alle" and the main categories are listed; a subcategory joins as ".../name".
        ComboKategorie->addItem(f_GetCategoryPathByID(categoryID), categoryID);
        index = ComboKategorie->count() - 1;
    }
    ComboKategorie->setCurrentIndex(index);
}

void SearchPanel::setModeIndicator(bool on)
{
    // Copies the pixmap of the hidden on or off label into the visible bulb and records the state
    // in its "on" property.
    imgBirne->setPixmap((on ? imgBirneAn : ImgBirneAus)->pixmap());
    imgBirne->setProperty("on", on);
}

void SearchPanel::s_SetSpecialSearchMode(const QString& mode)
{
    // The guard stops re-entry: unticking the other boxes below emits stateChanged, which calls
    // this function again, and that nested call returns at once.
    if (bolBirneClicking)
        return;
    bolBirneClicking = true;

    // Only a ticked box is a mode; a grey one (from a mask) is none.
    setModeIndicator(chkNachtsuche->checkState() == Qt::Checked || chkRabattsuche->checkState() == Qt::Checked
                     || chkTippFehler->checkState() == Qt::Checked);
    // The filter lists and their captions that the discount search switches off entirely.
    const QList<QWidget*> filters = {ComboGebote,  lblGebote,  ComboCondition, lblCondition, ComboBuyType,  lblBuyType,
                                     ComboBusinessType, lblBusinessType, ComboLocation, lblLocation, ComboDistance,
                                     lblDistance, txtPLZ, lblPLZ, ComboEndet, lblEndet};
    for (QWidget* w : filters)
        w->setEnabled(true);
    // "Inkl. Versand" stays off while free shipping is ticked, the same rule chkShipFree_Click
    // keeps.
    const bool shipFree = chkShipFree->checkState() == Qt::Checked;
    chkIncludeShipping->setEnabled(!shipFree);
    lblchkIncludeShipping->setEnabled(!shipFree);
    for (QWidget* w : {static_cast<QWidget*>(chkPayPal), static_cast<QWidget*>(lblChkPayPal),
                       static_cast<QWidget*>(lblChkSearchInDesc), static_cast<QWidget*>(chkSearchInDesc)})
        w->setEnabled(true);
    // The discount column is hidden on every call and shown again only by the discount branch
    // below.
    emit discountColumnVisibleChanged(false);

    // A mode acts only when its own box is now ticked, so unticking a box falls through every
    // branch and leaves everything enabled. For example, ticking Rabattsuche while Nachtsuche is
    // ticked unticks Nachtsuche, disables every filter plus "Inkl. Versand" and the description
    // search, and shows the discount column.
    if (mode == QStringLiteral("type") && chkTippFehler->checkState() == Qt::Checked) {
        chkRabattsuche->setCheckState(Qt::Unchecked);
        chkNachtsuche->setCheckState(Qt::Unchecked);
    } else if (mode == QStringLiteral("promo") && chkRabattsuche->checkState() == Qt::Checked) {
        chkTippFehler->setCheckState(Qt::Unchecked);
        chkNachtsuche->setCheckState(Qt::Unchecked);
        for (QWidget* w : filters)
            w->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(chkIncludeShipping), static_cast<QWidget*>(lblchkIncludeShipping),
                           static_cast<QWidget*>(chkSearchInDesc), static_cast<QWidget*>(lblChkSearchInDesc)})
            w->setEnabled(false);
        emit discountColumnVisibleChanged(true);
    } else if (mode == QStringLiteral("night") && chkNachtsuche->checkState() == Qt::Checked) {
        chkTippFehler->setCheckState(Qt::Unchecked);
        chkRabattsuche->setCheckState(Qt::Unchecked);
        // The night search turns off only the auction type and the end time; the other filters
        // stay usable.
        for (QWidget* w : {static_cast<QWidget*>(ComboBuyType), static_cast<QWidget*>(lblBuyType),
                           static_cast<QWidget*>(ComboEndet), static_cast<QWidget*>(lblEndet)})
            w->setEnabled(false);
    }

    bolBirneClicking = false;
}

void SearchPanel::chkShipFree_Click()
{
    // "Inkl. Versand" is usable only while neither free shipping nor the discount search is
    // ticked; a grey state counts as not ticked.
    const bool on = chkShipFree->checkState() != Qt::Checked && chkRabattsuche->checkState() != Qt::Checked;
    chkIncludeShipping->setEnabled(on);
    lblchkIncludeShipping->setEnabled(on);
}

void SearchPanel::s_ToggleCheckBox(QCheckBox* chk)
{
    // Takes the focus only when the box is enabled. Any state other than unchecked, grey included,
    // then becomes unchecked.
    if (chk->isEnabled())
        chk->setFocus();
    chk->setCheckState(chk->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

void SearchPanel::ComboLocation_Validate()
{
    // The separator line is no country: choosing it means the worldwide entry above it.
    const int index = ComboLocation->currentIndex();
    // Index 0 is skipped, so the step back never reaches −1. A mask whose country position is 5,
    // the separator, ends on position 4, worldwide.
    if (index > 0 && ComboLocation->itemText(index).contains(QStringLiteral("-----")))
        ComboLocation->setCurrentIndex(index - 1);
}

void SearchPanel::AddSearchTextToHistory()
{
    // The untrimmed text is what gets stored.
    const QString text = ComboSearchText->currentText();
    // Empty by the rule the check and the query use, so white space alone joins no history.
    if (f_TrimSearchInput(text).isEmpty())
        return;
    // A text already listed is not added again; the comparison is the same f_StrEqual call that
    // addSearchHistory uses.
    for (int i = 0; i < ComboSearchText->count(); ++i)
        if (f_StrEqual(ComboSearchText->itemText(i), text, true))
            return;
    // New texts go to the top.
    insertHistoryEntry(0, text);
    s_NoteSearchHistoryChanged();
}

void SearchPanel::insertHistoryEntry(int position, const QString& text)
{
    // A new entry neither changes the text in the field nor becomes the chosen entry.
    const QString current = ComboSearchText->currentText();
    const int chosen = ComboSearchText->currentIndex();
    const QSignalBlocker block(ComboSearchText);
    ComboSearchText->insertItem(position, text);
    // Inserting shifts the positions, so the chosen entry is found again by its text rather than
    // kept by number. If "Lampe" was chosen at 2 and a text goes in at 0, "Lampe" is at 3 and is
    // chosen again. With no chosen entry, the index stays −1.
    ComboSearchText->setCurrentIndex(chosen < 0 ? -1 : ComboSearchText->findText(current, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    ComboSearchText->setEditText(current);
}

QStringList SearchPanel::searchHistory() const
{
    // The entries from top to bottom; the field's text is included only when it is one of them.
    QStringList list;
    for (int i = 0; i < ComboSearchText->count(); ++i)
        list.append(ComboSearchText->itemText(i));
    return list;
}

void SearchPanel::addSearchHistory(const QString& text)
{
    // Only an empty text is refused here, not white space. New texts are appended at the end, so
    // repeated calls keep the order given, and unlike AddSearchTextToHistory no change is noted.
    if (text.isEmpty())
        return;
    for (int i = 0; i < ComboSearchText->count(); ++i)
        if (f_StrEqual(ComboSearchText->itemText(i), text, true))
            return;
    insertHistoryEntry(ComboSearchText->count(), text);
}

void SearchPanel::clearSearchHistory()
{
    // Clearing the entries can take the field's text with them, so it is put back.
    const QString current = ComboSearchText->currentText();
    ComboSearchText->clear();
    ComboSearchText->setEditText(current);
}

void SearchPanel::removeHistoryEntry(int p)
{
    ComboSearchText->removeItem(p);
    s_NoteSearchHistoryChanged();
    // The entry above becomes the chosen one, or the new first entry when the top one went; with
    // none left, nothing is chosen. Removing entry 2 chooses 1, and removing entry 0 of three
    // chooses the former entry 1, now at 0.
    const int next = p > 0 ? p - 1 : (ComboSearchText->count() > 0 ? 0 : -1);
    if (next >= 0)
        ComboSearchText->setCurrentIndex(next);
    // An open list fits itself to the entries left and shows the entry chosen now, or closes
    // when nothing is left in it.
    if (ComboSearchText->view()->isVisible()) {
        if (next >= 0)
            ComboSearchText->showPopup();
        else
            ComboSearchText->hidePopup();
    }
    if (QWidget* w = window())
        w->repaint();
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ComboSearchText || watched == ComboSearchText->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Return start a search and are swallowed, so the combo does not act on them as
        // well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit searchRequested();
            return true;
        }
        // Delete removes an entry only while one is chosen; otherwise it passes through and the
        // line edit deletes a character as usual.
        if (key->key() == Qt::Key_Delete && ComboSearchText->currentIndex() >= 0) {
            removeHistoryEntry(ComboSearchText->currentIndex());
            return true;
        }
        return false;
    }
    // In the open list, Delete is always swallowed, and it removes the highlighted row when there
    // is one.
    if (watched == ComboSearchText->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const int highlighted = ComboSearchText->view()->currentIndex().row();
        if (highlighted >= 0)
            removeHistoryEntry(highlighted);
        return true;
    }
    // A left-button release on a caption toggles the caption's box if the box is enabled. The
    // release is swallowed either way, so a click on a disabled caption does nothing.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QList<std::pair<QLabel*, QCheckBox*>> labels = {
            {lblChkTippFehler, chkTippFehler},   {lblChkRabattsuche, chkRabattsuche}, {lblNachtsuche, chkNachtsuche},
            {lblShipFree, chkShipFree},         {lblchkIncludeShipping, chkIncludeShipping},
            {lblChkPayPal, chkPayPal},          {lblChkSearchInDesc, chkSearchInDesc}};
        for (const auto& [lbl, chk] : labels) {
            if (watched == lbl) {
                if (chk->isEnabled())
                    s_ToggleCheckBox(chk);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPanel::s_ResetSearchMask()
{
    ComboSearchText->setEditText(QString());
    txtPriceMin->clear();
    txtPriceMax->clear();
    // Each list goes back to its first entry, or to none when it is empty.
    for (QComboBox* c : {ComboBusinessType, ComboBuyType, ComboLocation, ComboCondition})
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    txtPLZ->clear();
    for (QComboBox* c : {ComboDistance, ComboEndet, ComboGebote})
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    // Unticking a ticked special box emits stateChanged, so s_SetSpecialSearchMode enables the
    // filters again.
    for (QCheckBox* c : {chkPayPal, chkSearchInDesc, chkIncludeShipping, chkShipFree, chkTippFehler, chkRabattsuche,
                         chkNachtsuche})
        c->setCheckState(Qt::Unchecked);
    // Id 0 chooses "Alle", or the hint while there is no category file.
    s_ShowSelectedCatInCombo(0);
}

SearchFormValues SearchPanel::formValues() const
{
    // A snapshot of every control: the lists by position and item data, the boxes by the codes 0,
    // 1 and 2, and the search text as typed.
    SearchFormValues v;
    v.ComboSearchText = ComboSearchText->currentText();
    v.txtPriceMin = txtPriceMin->text();
    v.txtPriceMax = txtPriceMax->text();
    v.txtPLZ = txtPLZ->text();
    v.ComboKategorie = choice(ComboKategorie);
    v.ComboGebote = choice(ComboGebote);
    v.ComboBuyType = choice(ComboBuyType);
    v.ComboCondition = choice(ComboCondition);
    v.ComboLocation = choice(ComboLocation);
    v.ComboDistance = choice(ComboDistance);
    v.ComboEndet = choice(ComboEndet);
    v.ComboBusinessType = choice(ComboBusinessType);
    v.chkPayPal = checkValue(chkPayPal);
    v.chkIncludeShipping = checkValue(chkIncludeShipping);
    v.chkSearchInDesc = checkValue(chkSearchInDesc);
    v.chkShipFree = checkValue(chkShipFree);
    v.chkTippFehler = checkValue(chkTippFehler);
    v.chkRabattsuche = checkValue(chkRabattsuche);
    v.chkNachtsuche = checkValue(chkNachtsuche);
    return v;
}

QString SearchPanel::s_AddNewMaskToDAT(const QString& key)
{
    return f_StoreSearchMask(formValues(), key);
}

void SearchPanel::setListPosition(QComboBox* combo, qint32 position, const QString& field)
{
    // A position the list does not have (a mask from before a list changed) keeps the
    // current choice.
    if (position < 0 || position >= combo->count()) {
        s_HandleRuntimeError(QStringLiteral("s_LoadSearchMaskFromDAT"), field, rterr::invalidCall());
        return;
    }
    combo->setCurrentIndex(position);
}

void SearchPanel::setCheckValue(QCheckBox* chk, qint32 value, const QString& field)
{
    // Any code other than 0, 1 or 2 is reported and leaves the box as it was.
    switch (value) {
    case 0:
        chk->setCheckState(Qt::Unchecked);
        return;
    case 1:
        chk->setCheckState(Qt::Checked);
        return;
    case 2:
        chk->setCheckState(Qt::PartiallyChecked);
        return;
    default:
        s_HandleRuntimeError(QStringLiteral("s_LoadSearchMaskFromDAT"), field, rterr::invalidCall());
    }
}

void SearchPanel::s_LoadSearchMaskFromDAT(const QString& key)
{
    // The fields are applied one by one with signals live. A country position on the separator is
    // moved to worldwide by ComboLocation_Validate. Each special box runs s_SetSpecialSearchMode,
    // so after the last three the enabled filters match the loaded modes. The category is found by
    // its id and every other list by its position.
    const SearchMaskRecord r = f_ReadSearchMask(key);
    ComboSearchText->setEditText(r.searchtext);
    s_ShowSelectedCatInCombo(r.categoryid);
    setListPosition(ComboGebote, r.bids, QStringLiteral("bids"));
    setListPosition(ComboBuyType, r.buytype, QStringLiteral("buytype"));
    setListPosition(ComboCondition, r.condition, QStringLiteral("condition"));
    setListPosition(ComboLocation, r.country, QStringLiteral("country"));
    setListPosition(ComboDistance, r.distance, QStringLiteral("distance"));
    setListPosition(ComboEndet, r.minutestoend, QStringLiteral("minutestoend"));
    setCheckValue(chkPayPal, r.paypal, QStringLiteral("paypal"));
    txtPLZ->setText(r.plz);
    txtPriceMin->setText(r.pricemin);
    txtPriceMax->setText(r.pricemax);
    setCheckValue(chkIncludeShipping, r.inclshipping, QStringLiteral("inclshipping"));
    setCheckValue(chkSearchInDesc, r.searchindesc, QStringLiteral("searchindesc"));
    setListPosition(ComboBusinessType, r.businesstype, QStringLiteral("businesstype"));
    setCheckValue(chkShipFree, r.shipfree, QStringLiteral("shipfree"));
    setCheckValue(chkTippFehler, r.typingerror, QStringLiteral("typingerror"));
    setCheckValue(chkRabattsuche, r.promosearch, QStringLiteral("promosearch"));
    setCheckValue(chkNachtsuche, r.nightsearch, QStringLiteral("nightsearch"));
}
