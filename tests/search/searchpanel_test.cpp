/*
 * Tests the search panel widget with gtest, driving it through direct setters and synthesized Qt
 * key, mouse and wheel events. The fixture points the data-path globals at a temporary directory
 * and writes a small category file there. It also empties the global search-mask store, fills the
 * global country pool and builds a panel with its combos filled. Tests then check list contents
 * and codes, which widgets each special mode disables, the indicator property, the search history,
 * emitted signals, and round trips through the mask store and the settings file. Globals such as
 * g_Searchmask, g_CountryPool, the fixed clock and the settings-window seam outlive each test,
 * which is why SetUp and TearDown reset them.
 */
#include "common/clsSearchmask.h"
#include "common/files.h"
#include "core/clsCountryPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "model/catfile.h"
#include "platform/clock.h"
#include "search/SearchFormSeam.h"
#include "search/SearchPanel.h"
#include "support/EventPump.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads one record keyed x through ReadText and deletes it again. SetUp, TearDown and the restart
// test call it so that each panel starts from a mask store the tests treat as holding no masks.
void emptySearchmask()
{
    (*g_Searchmask).ReadText(QStringLiteral("|key=x|\r\n"));
    (*g_Searchmask).DelItem(QStringLiteral("x"));
}

// ASSERT_TRUE inside a void helper only returns from this helper on failure; the calling SetUp
// goes on building the panel.
void fillCountries()
{
    clsCountryPool& pool = *g_CountryPool;
    // Reset comes first so the pool holds exactly these six countries, whatever earlier tests
    // left.
    pool.Reset();
    // FixedListsCarryTheirCodes expects Deutschland, oesterreich, Schweiz and Weltweit in that
    // order near the top of the location combo, then a separator, then Belgien, Deutschland,
    // oesterreich and Schweiz. Unbekannt (-1) appears in neither part.
    ASSERT_TRUE(pool.Add(77, QStringLiteral("Deutschland"), QStringLiteral("DE"), QStringLiteral("+eu+")));
    ASSERT_TRUE(pool.Add(16, QStringLiteral("oesterreich"), QStringLiteral("AT"), QStringLiteral("+eu+")));
    ASSERT_TRUE(pool.Add(193, QStringLiteral("Schweiz"), QStringLiteral("CH"), QStringLiteral("+efta+")));
    ASSERT_TRUE(pool.Add(2000, QStringLiteral("Weltweit"), QStringLiteral("WORLDWIDE"), QString()));
    ASSERT_TRUE(pool.Add(23, QStringLiteral("Belgien"), QStringLiteral("BE"), QStringLiteral("+eu+")));
    ASSERT_TRUE(pool.Add(-1, QStringLiteral("Unbekannt"), QStringLiteral("XX"), QString()));
}

// Entries as "text=data".
QStringList entries(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return list;
}

void key(QWidget* target, int k)
{
    // Sends only a press, straight to the target and regardless of focus. Every key but Delete
    // carries the text "x", so Key_X typed into a line edit inserts an x, while Delete carries no
    // text.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Delete ? QString() : QStringLiteral("x"));
    QApplication::sendEvent(target, &press);
}

void click(QWidget* label)
{
    // Sends only a left-button release at local point (1,1), with no press;
    // LabelsToggleOnlyEnabledBoxes shows that the panel's labels react to this release alone.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

// A form value per field, for comparing two forms.
QStringList describe(const SearchFormValues& v)
{
    // Each list choice becomes "position/itemData", so two forms differ if either the chosen row
    // or its code differs. For example, the upper and lower oesterreich rows (2 and 8) share code
    // 16 but still compare unequal.
    const auto l = [](const ListChoice& c) { return QStringLiteral("%1/%2").arg(c.position).arg(c.itemData); };
    return {v.ComboSearchText, v.txtPriceMin, v.txtPriceMax, v.txtPLZ, l(v.ComboKategorie), l(v.ComboGebote),
            l(v.ComboBuyType), l(v.ComboCondition), l(v.ComboLocation), l(v.ComboDistance), l(v.ComboEndet),
            l(v.ComboBusinessType), QString::number(v.chkPayPal), QString::number(v.chkIncludeShipping),
            QString::number(v.chkSearchInDesc), QString::number(v.chkShipFree), QString::number(v.chkTippFehler),
            QString::number(v.chkRabattsuche), QString::number(v.chkNachtsuche)};
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // g_DataPath gets a trailing slash because the other paths below are built by appending
        // bare file names to it.
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_SearchFile = g_DataPath + QStringLiteral("search.dat");
        // A header line and three records. CategoryListFromTheFile expects the two records whose
        // second field is 0 in the category combo, as Kunst=353 and Auto=11116, and not the record
        // with 161.
        writeBytes(g_CatFile, "1;01.01.2026\r\n15A;0;Kunst\r\n2B57;0;Auto\r\n3D3;161;Bilder\r\n");
        emptySearchmask();
        // The pool is filled before newPanel because s_FillCombos builds the location combo from
        // these countries.
        fillCountries();
        panel = newPanel();
    }
    void TearDown() override
    {
        // The fixed clock and the settings-window seam are process-wide, so they are cleared here
        // even when a test fails before clearing them itself.
        Clock::clearFixed();
        setSettingsWindowSeam(nullptr);
        emptySearchmask();
    }
    std::unique_ptr<SearchPanel> newPanel()
    {
        // s_FillCombos fills the fixed lists and s_FillCatCombo(0) reads the category file with
        // nothing chosen, leaving "Alle" selected.
        auto p = std::make_unique<SearchPanel>();
        p->s_FillCombos();
        p->s_FillCatCombo(0);
        // The lambda captures the fixture, so every panel built here, including the restarted
        // ones, writes into the same discountColumn flag.
        QObject::connect(p.get(), &SearchPanel::discountColumnVisibleChanged, [this](bool v) { discountColumn = v; });
        return p;
    }
    // Reads the dynamic property "on" of imgBirne; if the property was never set, toBool gives
    // false.
    bool indicatorOn() const { return panel->imgBirne->property("on").toBool(); }
    void showActive()
    {
        panel->show();
        QApplication::setActiveWindow(panel.get());
        // Activation arrives asynchronously from the window system, so events are pumped for up to
        // 5000 ms. Focus, Tab order and popup tests need an active window.
        ASSERT_TRUE(pumpUntil([&] { return panel->isActiveWindow(); }, 5000));
    }

    // Holds the category, ini and search files; the directory and its files are removed when the
    // fixture is destroyed.
    QTemporaryDir dir;
    // Its boxes list records the message boxes raised while a test runs; several tests expect it
    // to stay empty, and one expects exactly one box.
    RecordingMessageService boxes;
    std::unique_ptr<SearchPanel> panel;
    bool discountColumn = false;
};

TEST_F(Panel, FixedListsCarryTheirCodes)
{
    // For bid counts, "Alle" carries -1, so ">0" and ">1" use -2 and -3, while ">10" to ">30"
    // carry their number negated.
    EXPECT_EQ(entries(panel->ComboGebote),
              QStringList({"Alle=-1", "0=0", "0-1=1", "0-3=3", "0-5=5", "0-10=10", ">0=-2", ">1=-3", ">10=-10",
                           ">20=-20", ">30=-30"}));
    // Codes are minutes: 1 hour is 60, 1 day is 1440, and 5 days is 5 × 1440 = 7200.
    EXPECT_EQ(entries(panel->ComboEndet),
              QStringList({"Alle=0", "Innerhalb 5 Minuten=5", "Innerhalb 30 Minuten=30", "Innerhalb 1 Stunde=60",
                           "Innerhalb 3 Stunden=180", "Innerhalb 6 Stunden=360", "Innerhalb 12 Stunden=720",
                           "Innerhalb 1 Tag=1440", "Innerhalb 3 Tagen=4320", "Innerhalb 5 Tagen=7200"}));
    EXPECT_EQ(entries(panel->ComboBuyType),
              QStringList({"Alle=0", "Nur Auktionen=1", "Nur Sofortkauf=2", "Nur Auktionen mit SK=5",
                           "Nur Festpreis/Shop=6"}));
    EXPECT_EQ(entries(panel->ComboBusinessType), QStringList({"Alle=0", "Privat=1", "Gewerblich=2"}));
    EXPECT_EQ(entries(panel->ComboCondition), QStringList({"Alle=0", "Neu=1", "Gebraucht=2", "Nicht angegeben=3"}));
    // One "-" entry with code 0, then twenty entries whose text is their code followed by " km".
    ASSERT_EQ(panel->ComboDistance->count(), 21);
    EXPECT_EQ(entries(panel->ComboDistance).first(), QStringLiteral("-=0"));
    for (int i = 1; i < 21; ++i)
        EXPECT_EQ(panel->ComboDistance->itemText(i), panel->ComboDistance->itemData(i).toString() + QStringLiteral(" km"));
    EXPECT_EQ(entries(panel->ComboLocation),
              QStringList({"ebay.de=9999", "Deutschland=77", "oesterreich=16", "Schweiz=193", "Weltweit=2000",
                           QString(34, QLatin1Char('-')) + QStringLiteral("=-1"), "Belgien=23", "Deutschland=77",
                           "oesterreich=16", "Schweiz=193"}));
    for (QComboBox* c : {panel->ComboGebote, panel->ComboEndet, panel->ComboDistance, panel->ComboBuyType,
                         panel->ComboBusinessType, panel->ComboCondition, panel->ComboLocation})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    // Object names matter because SpecialModesExcludeEachOther compares widgets by objectName.
    EXPECT_NE(panel->findChild<QComboBox*>(QStringLiteral("ComboSearchText")), nullptr);
    EXPECT_NE(panel->findChild<QCheckBox*>(QStringLiteral("chkNachtsuche")), nullptr);
}

// Row 5 is the separator line. Choosing it leaves code 2000 current, which is Weltweit on row 4,
// so the separator is never a selectable value.
TEST_F(Panel, SeparatorLineMeansWorldwide)
{
    panel->ComboLocation->setCurrentIndex(5);
    EXPECT_EQ(panel->ComboLocation->currentData().toInt(), 2000);
}

TEST_F(Panel, KeysAndWheelStepOverTheSeparatorLineBothWays)
{
    panel->show();
    QComboBox* list = panel->ComboLocation;
    // Both ways are tried in turn: arrow keys and one wheel notch of 120. A negative vertical
    // delta steps down the list.
    const std::function<void(QComboBox*, bool down)> ways[] = {
        [](QComboBox* c, bool down) { QTest::keyClick(c, down ? Qt::Key_Down : Qt::Key_Up); },
        [](QComboBox* c, bool down) {
            const QPointF at(c->width() / 2.0, c->height() / 2.0);
            QWheelEvent wheel(at, c->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(c, &wheel);
        },
    };
    for (const auto& step : ways) {
        // Focus and the first row are set again before each way, so both ways start from ebay.de
        // on row 0.
        list->setFocus();
        list->setCurrentIndex(0);
        // Four steps down from row 0 reach Weltweit on row 4. The next step skips the separator on
        // row 5 and lands on Belgien on row 6. Going up from 6 skips it again to row 4, then
        // reaches Schweiz on row 3.
        for (int i = 0; i < 4; ++i)
            step(list, true);
        ASSERT_EQ(list->currentText(), QStringLiteral("Weltweit"));
        step(list, true);
        EXPECT_EQ(list->currentText(), QStringLiteral("Belgien"));
        EXPECT_EQ(list->currentData().toInt(), 23);
        step(list, false);
        EXPECT_EQ(list->currentText(), QStringLiteral("Weltweit"));
        step(list, false);
        EXPECT_EQ(list->currentText(), QStringLiteral("Schweiz"));
    }
}

TEST_F(Panel, AGreyModeBoxFromAMaskLeavesTheBulbOff)
{
    for (const char* mode : {"typingerror", "promosearch", "nightsearch"}) {
        SCOPED_TRACE(mode);
        (*g_Searchmask).ReadText(QStringLiteral("|key=g|searchtext=x|%1=2|\r\n").arg(QString::fromLatin1(mode)));
        panel->s_LoadSearchMaskFromDAT(QStringLiteral("g"));
        const QList<QCheckBox*> boxesOfModes = {panel->chkTippFehler, panel->chkRabattsuche, panel->chkNachtsuche};
        // The value 2 from the mask loads as a grey (partially checked) box, and exactly one of
        // the three mode boxes shows it.
        EXPECT_EQ(std::count_if(boxesOfModes.begin(), boxesOfModes.end(),
                                [](const QCheckBox* b) { return b->checkState() == Qt::PartiallyChecked; }),
                  1);
        EXPECT_FALSE(indicatorOn());
        // A grey box does not light the indicator, yet the three mode values in formValues still
        // add up to 2, the value read from the mask.
        EXPECT_EQ(panel->formValues().chkTippFehler + panel->formValues().chkRabattsuche
                      + panel->formValues().chkNachtsuche,
                  2);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(Panel, CategoryListFromTheFile)
{
    // "Alle" with code 0 comes first, followed by the main categories. g_MainCatIDList holds their
    // codes with a comma on both ends.
    EXPECT_EQ(entries(panel->ComboKategorie), QStringList({"Alle=0", "Kunst=353", "Auto=11116"}));
    EXPECT_EQ(g_MainCatIDList, QStringLiteral(",353,11116,"));
    panel->s_FillCatCombo(11116);
    EXPECT_EQ(panel->ComboKategorie->currentIndex(), 2);
    // An id that is not in the list, such as 1000, falls back to row 0 ("Alle").
    panel->s_FillCatCombo(1000);
    EXPECT_EQ(panel->ComboKategorie->currentIndex(), 0);

    int pickerRequests = 0;
    QObject::connect(panel.get(), &SearchPanel::categoryPickerRequested, [&] { ++pickerRequests; });
    // Without the category file, the combo holds a single prompt with code 0, and opening its
    // popup emits categoryPickerRequested once instead of showing a list.
    s_KillFile(g_CatFile);
    panel->s_FillCatCombo(353);
    EXPECT_EQ(entries(panel->ComboKategorie), QStringList({"Bitte Kategorien aktualisieren!=0"}));
    panel->ComboKategorie->showPopup();
    EXPECT_EQ(pickerRequests, 1);
}

TEST_F(Panel, SpecialModesExcludeEachOther)
{
    const QList<QWidget*> filters = {panel->ComboGebote, panel->lblGebote, panel->ComboCondition, panel->lblCondition,
                                     panel->ComboBuyType, panel->lblBuyType, panel->ComboBusinessType,
                                     panel->lblBusinessType, panel->ComboLocation, panel->lblLocation,
                                     panel->ComboDistance, panel->lblDistance, panel->txtPLZ, panel->lblPLZ,
                                     panel->ComboEndet, panel->lblEndet};
    // Despite its name, this collects the objectNames of the disabled widgets among the filters
    // and the extra check boxes, in list order. The expected lists therefore have to match that
    // order too.
    const auto enabledNames = [&] {
        QStringList off;
        for (QWidget* w : filters + QList<QWidget*>{panel->chkIncludeShipping, panel->lblchkIncludeShipping,
                                                    panel->chkSearchInDesc, panel->lblChkSearchInDesc,
                                                    panel->chkPayPal, panel->chkShipFree})
            if (!w->isEnabled())
                off << w->objectName();
        return off;
    };
    EXPECT_FALSE(indicatorOn());

    // The typing-error mode lights the indicator but disables nothing.
    panel->chkTippFehler->setCheckState(Qt::Checked);
    EXPECT_TRUE(indicatorOn());
    EXPECT_TRUE(enabledNames().isEmpty());

    // Turning on the discount mode unticks the typing-error mode and shows the discount column. It
    // disables every filter plus the shipping and description pairs, while PayPal and free
    // shipping stay enabled.
    panel->chkRabattsuche->setCheckState(Qt::Checked);
    EXPECT_FALSE(panel->chkTippFehler->isChecked());
    EXPECT_TRUE(indicatorOn());
    EXPECT_TRUE(discountColumn);
    QStringList expectedOff;
    for (QWidget* w : filters)
        expectedOff << w->objectName();
    expectedOff << QStringLiteral("chkIncludeShipping") << QStringLiteral("lblchkIncludeShipping")
                << QStringLiteral("chkSearchInDesc") << QStringLiteral("lblChkSearchInDesc");
    EXPECT_EQ(enabledNames(), expectedOff);

    panel->chkRabattsuche->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(indicatorOn());
    EXPECT_FALSE(discountColumn);
    EXPECT_TRUE(enabledNames().isEmpty());

    // Free shipping alone disables only the include-shipping pair.
    panel->chkShipFree->setCheckState(Qt::Checked);
    EXPECT_EQ(enabledNames(), QStringList({"chkIncludeShipping", "lblchkIncludeShipping"}));

    // The night mode adds the buy-type and end-time pairs to what free shipping already disables.
    panel->chkNachtsuche->setCheckState(Qt::Checked);
    EXPECT_EQ(enabledNames(),
              QStringList({"ComboBuyType", "lblBuyType", "ComboEndet", "lblEndet", "chkIncludeShipping",
                           "lblchkIncludeShipping"}));
    // The typing-error mode unticks both other modes and frees the pairs they had disabled.
    // bolBirneClicking ends false after these changes made through setCheckState.
    panel->chkTippFehler->setCheckState(Qt::Checked);
    EXPECT_FALSE(panel->chkNachtsuche->isChecked());
    EXPECT_FALSE(panel->chkRabattsuche->isChecked());
    EXPECT_EQ(enabledNames(), QStringList({"chkIncludeShipping", "lblchkIncludeShipping"}));
    EXPECT_FALSE(panel->bolBirneClicking);
}

TEST_F(Panel, LabelsToggleOnlyEnabledBoxes)
{
    click(panel->lblChkPayPal);
    EXPECT_EQ(panel->chkPayPal->checkState(), Qt::Checked);
    click(panel->lblChkPayPal);
    EXPECT_EQ(panel->chkPayPal->checkState(), Qt::Unchecked);

    // A second click on the PayPal label unticks it again, so label clicks toggle the box.
    click(panel->lblChkRabattsuche);  // raises the box's click: the discount mode goes on
    EXPECT_TRUE(panel->chkRabattsuche->isChecked());
    EXPECT_FALSE(panel->chkSearchInDesc->isEnabled());
    // The description box is disabled by the discount mode, so its label click leaves it unticked.
    click(panel->lblChkSearchInDesc);
    EXPECT_FALSE(panel->chkSearchInDesc->isChecked());

    panel->chkShipFree->setCheckState(Qt::PartiallyChecked);
    click(panel->lblShipFree);  // a grey box becomes unticked
    EXPECT_EQ(panel->chkShipFree->checkState(), Qt::Unchecked);
}

TEST_F(Panel, HistoryKeepsOneEntryPerTextAndTheFirstSpelling)
{
    // Entries from the settings leave the field empty and choose nothing.
    panel->addSearchHistory(QStringLiteral("Bank"));
    // Settings entries neither select a row nor fill the edit text. The item is removed so the
    // typed entries below start from an empty list.
    EXPECT_EQ(panel->ComboSearchText->currentIndex(), -1);
    EXPECT_EQ(panel->ComboSearchText->currentText(), QString());
    panel->ComboSearchText->removeItem(0);

    const auto type = [&](const QString& text) {
        panel->ComboSearchText->setEditText(text);
        panel->AddSearchTextToHistory();
    };
    type(QStringLiteral("Lampe"));
    type(QStringLiteral("Tisch"));
    // Duplicates are matched case-insensitively. "LAMPE" is dropped and neither replaces "Lampe"
    // nor moves it forward, and whitespace-only text is ignored.
    type(QStringLiteral("LAMPE"));
    type(QStringLiteral("   "));
    type(QStringLiteral("\t \t"));
    EXPECT_EQ(panel->searchHistory(), QStringList({"Tisch", "Lampe"}));
    type(QStringLiteral("Stuhl"));
    // A new typed text goes to the front and stays as the edit text.
    EXPECT_EQ(panel->searchHistory(), QStringList({"Stuhl", "Tisch", "Lampe"}));
    EXPECT_EQ(panel->ComboSearchText->currentText(), QStringLiteral("Stuhl"));

    // Entries from the settings come in order and join at the end.
    panel->addSearchHistory(QStringLiteral("Bank"));
    // Settings entries append at the end in call order; "bank" is dropped as a case-insensitive
    // duplicate of "Bank".
    panel->addSearchHistory(QStringLiteral("bank"));
    EXPECT_EQ(panel->searchHistory(), QStringList({"Stuhl", "Tisch", "Lampe", "Bank"}));
}

TEST_F(Panel, DeleteRemovesTheChosenHistoryEntry)
{
    for (const char* t : {"d", "c", "b", "a"})
        panel->addSearchHistory(QString::fromLatin1(t));
    const QStringList start = {"d", "c", "b", "a"};
    ASSERT_EQ(panel->searchHistory(), start);

    // With "b" chosen on row 2, Delete removes it and the choice moves to row 1, "c". With row 0
    // chosen, the choice stays on row 0, now "c".
    panel->ComboSearchText->setCurrentIndex(2);
    key(panel->ComboSearchText, Qt::Key_Delete);
    EXPECT_EQ(panel->searchHistory(), QStringList({"d", "c", "a"}));
    EXPECT_EQ(panel->ComboSearchText->currentIndex(), 1);

    panel->ComboSearchText->setCurrentIndex(0);
    key(panel->ComboSearchText, Qt::Key_Delete);
    EXPECT_EQ(panel->searchHistory(), QStringList({"c", "a"}));
    EXPECT_EQ(panel->ComboSearchText->currentIndex(), 0);

    // Typed text is no chosen entry: Delete edits the text and leaves the list alone.
    key(panel->ComboSearchText->lineEdit(), Qt::Key_X);
    key(panel->ComboSearchText->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(panel->searchHistory(), QStringList({"c", "a"}));

    // Row 0 is chosen again before each Delete, which empties the last two entries.
    panel->ComboSearchText->setCurrentIndex(0);
    key(panel->ComboSearchText, Qt::Key_Delete);
    panel->ComboSearchText->setCurrentIndex(0);
    key(panel->ComboSearchText, Qt::Key_Delete);
    EXPECT_TRUE(panel->searchHistory().isEmpty());
}

TEST_F(Panel, DeleteInTheOpenHistoryListRemovesTheHighlightedEntry)
{
    for (const char* t : {"d", "c", "b", "a"})
        panel->addSearchHistory(QString::fromLatin1(t));
    showActive();
    QComboBox* combo = panel->ComboSearchText;
    combo->setFocus();
    // F4 opens the popup; its visibility is pumped for because the popup opens asynchronously.
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(pumpUntil([&] { return list->isVisible(); }, 5000));
    // The keys go where the open list has them.
    const auto keyToList = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    // With the popup open, focus sits in its view, so keys are sent to whatever widget has focus.
    ASSERT_EQ(QApplication::focusWidget(), list);
    keyToList(Qt::Key_Home);
    keyToList(Qt::Key_Down);
    // Home then Down highlights row 1, "c".
    ASSERT_EQ(list->currentIndex().row(), 1);

    // Delete removes the highlighted "c", keeps the popup open and moves the highlight to row 0,
    // "d".
    keyToList(Qt::Key_Delete);
    EXPECT_EQ(panel->searchHistory(), QStringList({"d", "b", "a"}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentIndex().row(), 0);
    keyToList(Qt::Key_Delete);
    EXPECT_EQ(panel->searchHistory(), QStringList({"b", "a"}));
    EXPECT_EQ(list->currentIndex().row(), 0);

    // The list closes with its last entry.
    keyToList(Qt::Key_Delete);
    keyToList(Qt::Key_Delete);
    EXPECT_TRUE(panel->searchHistory().isEmpty());
    // Deleting the last entry closes the popup; the close is awaited for up to 5000 ms.
    EXPECT_TRUE(pumpUntil([&] { return !list->isVisible(); }, 5000));
}

TEST_F(Panel, CutDropDownListsShowTheirFocusMark)
{
    const QList<QComboBox*> lists = {panel->ComboKategorie, panel->ComboGebote, panel->ComboBuyType,
                                     panel->ComboCondition, panel->ComboBusinessType, panel->ComboLocation,
                                     panel->ComboDistance, panel->ComboEndet};
    for (QComboBox* c : lists)
        ComboBorderless(c, false, 2);
    showActive();
    // What the user sees of the list: its inside, within the cut.
    const auto inside = [](QComboBox* c) { return c->grab().toImage().copy(c->rect().adjusted(2, 2, -2, -2)); };
    panel->ComboSearchText->setFocus();
    for (QComboBox* c : lists) {
        const QImage before = inside(c);
        // Up to 40 Tab presses from the search text field reach each list in turn. The assert
        // catches a list that is not in the Tab chain.
        for (int tabs = 0; tabs < 40 && !c->hasFocus(); ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(c->hasFocus()) << c->objectName().toStdString();
        const QImage focused = inside(c);
        ASSERT_EQ(focused.size(), before.size());
        int changed = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                changed += focused.pixel(x, y) != before.pixel(x, y);
        // At least a line along the list's edge.
        EXPECT_GE(changed, focused.width()) << c->objectName().toStdString();
    }
}

TEST_F(Panel, EnterStartsTheSearchAndIsSwallowed)
{
    int searches = 0;
    QObject::connect(panel.get(), &SearchPanel::searchRequested, [&] { ++searches; });
    panel->ComboSearchText->setEditText(QStringLiteral("lampe"));
    // Return sent to the combo and Enter sent to its line edit each emit searchRequested.
    key(panel->ComboSearchText, Qt::Key_Return);
    key(panel->ComboSearchText->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(panel->ComboSearchText->currentText(), QStringLiteral("lampe"));
    // The text stays in the field, but Enter adds nothing to the history list.
    EXPECT_EQ(panel->ComboSearchText->count(), 0);
    panel->imgSearch->click();
    EXPECT_EQ(searches, 3);
}

TEST_F(Panel, MaskSavedAndLoadedBackUnchanged)
{
    // The clock is fixed so the save runs at a known time; TearDown clears it.
    Clock::setFixedUtc(QDateTime(QDate(2026, 12, 8), QTime(9, 11, 12), Qt::UTC));
    panel->ComboSearchText->setEditText(QStringLiteral("alte lampe"));
    panel->s_ShowSelectedCatInCombo(11116);
    panel->ComboGebote->setCurrentIndex(4);
    panel->ComboCondition->setCurrentIndex(2);
    // Row 8 is the lower oesterreich (code 16). Because describe compares positions, the load has
    // to restore row 8 and not row 2, which has the same code.
    panel->ComboLocation->setCurrentIndex(8);
    panel->ComboDistance->setCurrentIndex(3);
    panel->txtPLZ->setText(QStringLiteral("01067"));
    panel->txtPriceMin->setText(QStringLiteral("1,50"));
    panel->txtPriceMax->setText(QStringLiteral("20"));
    panel->ComboBusinessType->setCurrentIndex(1);
    panel->chkPayPal->setCheckState(Qt::Checked);
    panel->chkSearchInDesc->setCheckState(Qt::Checked);
    panel->chkNachtsuche->setCheckState(Qt::Checked);
    const SearchFormValues before = panel->formValues();
    // s_AddNewMaskToDAT returns the key it stored. Mode columns are saved as "1" for a ticked box
    // and "0" for an unticked one.
    ASSERT_EQ(panel->s_AddNewMaskToDAT(QStringLiteral("m")), QStringLiteral("m"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("m"), QStringLiteral("nightsearch")), QStringLiteral("1"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("m"), QStringLiteral("typingerror")), QStringLiteral("0"));

    auto other = newPanel();
    other->s_LoadSearchMaskFromDAT(QStringLiteral("m"));
    EXPECT_EQ(describe(other->formValues()), describe(before));
    // Loading the night mode disables the same pairs as ticking it by hand and lights the
    // indicator.
    EXPECT_FALSE(other->ComboBuyType->isEnabled());
    EXPECT_FALSE(other->lblEndet->isEnabled());
    EXPECT_TRUE(other->imgBirne->property("on").toBool());
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A key that does not exist resets the form.
    other->s_LoadSearchMaskFromDAT(QStringLiteral("nope"));
    // Loading a key that is not in the store resets the form to a fresh panel's values.
    EXPECT_EQ(describe(other->formValues()), describe(newPanel()->formValues()));
}

TEST_F(Panel, LoadedModesAndBadPositions)
{
    (*g_Searchmask).ReadText(QStringLiteral("|key=m|searchtext=x|bids=viele|country=99|condition=2|promosearch=1"
                                            "|nightsearch=1|categoryid=4711|\r\n"));
    // Row 2 is chosen first so the test can show that an unknown country code leaves it in place.
    panel->ComboLocation->setCurrentIndex(2);
    panel->s_LoadSearchMaskFromDAT(QStringLiteral("m"));
    // A non-numeric bid count ("viele") selects row 0.
    EXPECT_EQ(panel->ComboGebote->currentIndex(), 0);
    EXPECT_EQ(panel->ComboCondition->currentIndex(), 2);
    EXPECT_EQ(panel->ComboLocation->currentIndex(), 2);  // out of range: kept
    // The unknown country code 99 raises exactly one message box, whose prompt names
    // s_LoadSearchMaskFromDAT.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("s_LoadSearchMaskFromDAT")));
    // With promosearch and nightsearch both 1, the night mode ends ticked and the discount mode
    // unticked.
    EXPECT_TRUE(panel->chkNachtsuche->isChecked());
    EXPECT_FALSE(panel->chkRabattsuche->isChecked());
    // Category 4711 is not in the file, yet it is kept as the current code, unlike
    // s_FillCatCombo(1000), which fell back to "Alle".
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 4711);
}

TEST_F(Panel, ResetEmptiesTheMask)
{
    panel->ComboSearchText->setEditText(QStringLiteral("x"));
    panel->txtPriceMin->setText(QStringLiteral("1"));
    panel->ComboEndet->setCurrentIndex(3);
    panel->s_ShowSelectedCatInCombo(353);
    panel->chkShipFree->setCheckState(Qt::Checked);
    panel->chkRabattsuche->setCheckState(Qt::Checked);
    // The reset has to restore a fresh panel's values, re-enable what the modes and free shipping
    // disabled, and hide the discount column.
    panel->s_ResetSearchMask();
    EXPECT_EQ(describe(panel->formValues()), describe(newPanel()->formValues()));
    EXPECT_TRUE(panel->ComboGebote->isEnabled());
    EXPECT_TRUE(panel->chkIncludeShipping->isEnabled());
    EXPECT_FALSE(indicatorOn());
    EXPECT_FALSE(discountColumn);
}

TEST_F(Panel, FormAndHistorySurviveARestart)
{
    // Set on so the form is written together with the history.
    g_SaveMaskOnExit = true;
    {
        SearchFormSeam seam(*panel);
        // The seam lets the settings code read and write this panel's form. It is cleared before
        // the block ends so the global never points at the destroyed seam.
        setSettingsWindowSeam(&seam);
        // 101 settings entries plus "Lampe" typed in front give 102 entries.
        for (int i = 1; i <= 101; ++i)
            panel->addSearchHistory(QStringLiteral("Tisch %1").arg(i));
        panel->ComboSearchText->setEditText(QStringLiteral("Lampe"));
        panel->AddSearchTextToHistory();
        panel->s_ShowSelectedCatInCombo(353);
        panel->ComboEndet->setCurrentIndex(5);
        panel->txtPriceMax->setText(QStringLiteral("99,90"));
        panel->chkTippFehler->setCheckState(Qt::Checked);
        s_WriteProgramSettings();
        setSettingsWindowSeam(nullptr);
    }
    const SearchFormValues before = panel->formValues();
    const QStringList history = panel->searchHistory();

    // The mask store is emptied before the second panel is built and f_ReadProgramSettings
    // restores the form into it.
    emptySearchmask();
    auto restarted = newPanel();
    SearchFormSeam seam(*restarted);
    setSettingsWindowSeam(&seam);
    ASSERT_TRUE(f_ReadProgramSettings());
    // Only the first 100 entries come back, with the typed "Lampe" first.
    EXPECT_EQ(restarted->searchHistory(), history.mid(0, 100));
    EXPECT_EQ(restarted->searchHistory().first(), QStringLiteral("Lampe"));
    EXPECT_EQ(describe(restarted->formValues()), describe(before));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

} // namespace
