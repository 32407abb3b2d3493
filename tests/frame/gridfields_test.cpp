/*
 * Tests the column-chooser dialog against a fake grid window whose column table SetUp fills anew
 * for each test. A test opens the dialog either directly or through ShowGridColSelectionWindow,
 * and a DialogDriver callback then presses named buttons and toggles list check boxes while the
 * dialog waits. The helpers read the list back as strings, so an expectation can compare the whole
 * list at once. After the call returns, the fake's visibleKeys and its recorded calls show what
 * the dialog changed in the grid. RecordingMessageService captures any message box the dialog
 * raises.
 */
#include "frame/GridWindowSeam.h"
#include "core/clsHTMLKeyPool.h"
#include "frame/frmOptions.h"
#include "core/globalobjects.h"
#include "frame/frmGridFields.h"
#include "support/DialogDriver.h"
#include "support/FakeGridWindow.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"

#include <QKeyEvent>

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Finds the dialog's list by object name; every helper below goes through it and assumes it
// exists.
QListWidget* list(QWidget* w) { return control<QListWidget>(w, "List1"); }
// The ASSERT_NE only ends this helper, not the test, but it prints the missing button's name
// instead of letting the test crash on a null pointer.
void press(QWidget* w, const char* name)
{
    QPushButton* b = control<QPushButton>(w, name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Each row becomes caption=number, with a star when checked. The number is the column's 1-based
// position in the fake grid, so thumb, second in the table, reads "Bild=2", and the hidden
// bid_count reads "Gebote=8" without a star.
QStringList entries(QWidget* w)
{
    QStringList out;
    QListWidget* l = list(w);
    for (int i = 0; i < l->count(); ++i)
        out << QStringLiteral("%1=%2%3")
                   .arg(l->item(i)->text())
                   .arg(l->item(i)->data(Qt::UserRole).toInt())
                   .arg(l->item(i)->checkState() == Qt::Checked ? "*" : "");
    return out;
}

// Only the captions of checked rows, in list order.
QStringList marked(QWidget* w)
{
    QStringList out;
    QListWidget* l = list(w);
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->checkState() == Qt::Checked)
            out << l->item(i)->text();
    return out;
}

// Builds a fresh fake grid and message recorder for each test.
class GridFields : public ::testing::Test {
protected:
    // The internal columns sit at positions 1 and 15, which the expectations below rely on.
    void SetUp() override
    {
        // A grid like the result list: the twelve default columns, some optional ones (two of
        // them switched on by the user), a hidden default one, and internal "_" columns.
        window.columns = {
            {"_key", "", "", false},
            {"thumb", "", "Bild", true},
            {"article_name", "Artikel", "", true},
            {"currency", "Währung", "", true},
            {"price", "Preis", "", true},
            {"buyitnow_price", "Sofort-Kaufen", "", true},
            {"shipping_cost", "Versand", "", true},
            {"bid_count", "Gebote", "", false},
            {"endcounter", "Restzeit", "", true},
            {"ends", "Ende", "", true},
            {"auctiontype", "", "Angebotsformat", true},
            {"condition", "Zustand", "", true},
            {"seller", "Verkäufer", "", true},
            {"location", "Artikelstandort", "", false},
            {"_sort", "Sortierung", "", true},
            {"watch", "", "Beobachten", true},
            {"memo", "Notiz", "", true},
        };
    }
    // The fake grid; tests read its tag, visibleKeys and calls.
    FakeGridWindow window;
    // Tests read its boxes list to check the message boxes raised while the dialog ran.
    RecordingMessageService boxes;
};

// Both "_" columns are left out of the list. Hidden columns are listed unchecked, and a caption
// comes from whichever of the column's two texts is set. With no right-clicked column, no row is
// current.
TEST_F(GridFields, ListsEveryColumnButTheInternalOnesWithItsMark)
{
    frmGridFields dlg;
    EXPECT_EQ(dlg.windowTitle(), "Feldauswahl");
    EXPECT_EQ(entries(&dlg),
              (QStringList{"Bild=2*", "Artikel=3*", "Währung=4*", "Preis=5*", "Sofort-Kaufen=6*", "Versand=7*", "Gebote=8",
                           "Restzeit=9*", "Ende=10*", "Angebotsformat=11*", "Zustand=12*", "Verkäufer=13*",
                           "Artikelstandort=14", "Beobachten=16*", "Notiz=17*"}));
    EXPECT_EQ(list(&dlg)->currentRow(), -1);
}

// window.tag holds the right-clicked column's position as text. Only a position that is listed
// selects a row: 1 and 15 are internal, and non-numbers, empty text and negatives give none.
TEST_F(GridFields, TheRightClickedColumnIsTheCurrentEntry)
{
    struct Case {
        QString tag;
        QString current;  // "" = none
    };
    for (const Case& c : {Case{"5", "Preis"}, Case{"17", "Notiz"}, Case{"1", ""}, Case{"15", ""}, Case{"abc", ""},
                          Case{"", ""}, Case{"-5", ""}}) {
        SCOPED_TRACE(qPrintable(c.tag));
        window.tag = c.tag;
        // Built inside the loop because the current row is chosen when the dialog is constructed.
        frmGridFields dlg;
        QListWidgetItem* item = list(&dlg)->currentItem();
        EXPECT_EQ(item ? item->text() : QString(), c.current);
    }
}

// Position 13 is the seller column. Standard checks the twelve default columns, which include the
// hidden bid column and leave out the visible end, seller and location columns. It keeps row 11,
// the seller, as the current row.
TEST_F(GridFields, StandardMarksExactlyTheDefaultColumns)
{
    window.tag = "13";
    DialogDriver driver;
    QStringList afterAll, afterStandard;
    // The -2 differs from -1 (no row), so a callback that never ran would show.
    int currentAfterStandard = -2;
    driver.add("frmGridFields", [&](QWidget* w) {
        press(w, "cmdAll");
        afterAll = marked(w);
        press(w, "cmdDefault");
        afterStandard = marked(w);
        currentAfterStandard = list(w)->currentRow();
        press(w, "cmdOK");
    });
    // A shown owner lets the test check that the owner is enabled again once the dialog is gone.
    QWidget owner;
    owner.show();
    frmGridFields::ShowGridColSelectionWindow(&owner);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(afterAll.size(), 15);
    EXPECT_EQ(afterStandard, (QStringList{"Bild", "Artikel", "Währung", "Preis", "Sofort-Kaufen", "Versand", "Gebote",
                                          "Restzeit", "Angebotsformat", "Zustand", "Beobachten", "Notiz"}));
    EXPECT_EQ(currentAfterStandard, 11);
    // The internal columns keep their state, whatever it was.
    EXPECT_EQ(window.visibleKeys(),
              (QStringList{"thumb", "article_name", "currency", "price", "buyitnow_price", "shipping_cost", "bid_count",
                           "endcounter", "auctiontype", "condition", "_sort", "watch", "memo"}));
    // Redrawing is switched off before the changes and back on after them. The internal positions
    // 1 and 15 get no visible() call, so they keep their state.
    EXPECT_EQ(window.calls.first(), "redraw(0)");
    EXPECT_EQ(window.calls.last(), "redraw(1)");
    EXPECT_FALSE(window.calls.join(' ').contains("visible(1,"));
    EXPECT_FALSE(window.calls.join(' ').contains("visible(15,"));
    EXPECT_TRUE(owner.isEnabled());
}

// The first handler empties the marks and presses OK. The second handler runs on the same dialog,
// still open after the refusal, and cancels it.
TEST_F(GridFields, NoMarkRefusesOKAndLeavesTheGridAlone)
{
    const QStringList before = window.visibleKeys();
    DialogDriver driver;
    // Starts true so that the later EXPECT_FALSE proves the owner was disabled while the dialog
    // was up.
    bool ownerEnabledMeanwhile = true;
    QWidget owner;
    owner.show();
    driver.add("frmGridFields", [&](QWidget* w) {
        ownerEnabledMeanwhile = owner.isEnabled();
        press(w, "cmdNoone");
        press(w, "cmdOK");
    });
    QStringList marksAfterRefusal;
    driver.add("frmGridFields", [&](QWidget* w) {
        marksAfterRefusal = marked(w);
        press(w, "cmdCancel");
    });
    frmGridFields::ShowGridColSelectionWindow(&owner);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(owner.isEnabled());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, "Es wurden keine Spalten ausgewählt!\r\n\r\nBitte mindestens eine Spalte markieren.");
    EXPECT_EQ(boxes.boxes[0].style, vbInformation);
    EXPECT_EQ(boxes.boxes[0].title, "Kobrinta");
    EXPECT_TRUE(marksAfterRefusal.isEmpty());
    EXPECT_EQ(window.visibleKeys(), before);
    EXPECT_TRUE(window.calls.isEmpty());
}

// Runs once with Cancel and once with the window's close box. In both runs the grid gets no calls,
// and no frmGridFields window is left open.
TEST_F(GridFields, CancelAndTheCloseBoxChangeNothing)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        const QStringList before = window.visibleKeys();
        DialogDriver driver;
        driver.add("frmGridFields", [closeBox](QWidget* w) {
            press(w, "cmdAll");
            // Unchecking a row makes the pending marks differ from the grid, so any change that
            // reached the grid would show.
            list(w)->item(0)->setCheckState(Qt::Unchecked);
            if (closeBox)
                w->close();
            else
                press(w, "cmdCancel");
        });
        // A null owner is accepted.
        frmGridFields::ShowGridColSelectionWindow(nullptr);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(window.visibleKeys(), before);
        EXPECT_TRUE(window.calls.isEmpty());
        EXPECT_EQ(openWindow("frmGridFields"), nullptr);
    }
}

// Rows 1 and 12 are Artikel and Artikelstandort. _sort stays visible because internal columns keep
// their state.
TEST_F(GridFields, OKMakesExactlyTheMarkedColumnsVisible)
{
    DialogDriver driver;
    driver.add("frmGridFields", [](QWidget* w) {
        press(w, "cmdNoone");
        list(w)->item(1)->setCheckState(Qt::Checked);   // Artikel
        list(w)->item(12)->setCheckState(Qt::Checked);  // Artikelstandort
        press(w, "cmdOK");
    });
    frmGridFields::ShowGridColSelectionWindow(nullptr);
    EXPECT_EQ(window.visibleKeys(), (QStringList{"article_name", "location", "_sort"}));
}

// F1 in both dialogs opens the address stored as key 5's first step, and the browser records it
// once per dialog.
TEST_F(GridFields, F1OpensTheHelpPageInEveryWaitingDialog)
{
    // Resetting at the start and the end keeps the added key 5 from reaching other tests.
    resetGlobalObjectsForTests();
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    ASSERT_TRUE(pool.Add(5, 0, 26, QStringLiteral("https://hilfe.example/")));
    ASSERT_TRUE(pool.Add(5, 1, clsHTMLKeyPool::kEndMark, QString()));
    RecordingOpener browser;
    const auto pressF1 = [](QWidget* w) {
        // sendEvent delivers synchronously, so the URL is recorded before the EXPECT runs.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    };
    frmGridFields chooser;
    pressF1(&chooser);
    frmOptions options;
    pressF1(&options);
    EXPECT_EQ(browser.urls, (QStringList{"https://hilfe.example/", "https://hilfe.example/"}));
    resetGlobalObjectsForTests();
}

} // namespace
