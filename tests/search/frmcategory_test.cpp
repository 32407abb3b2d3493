// The category picker and the update window: the tree it shows, choosing a category for the
// search form, its close box, and the update run from the picker against the loopback server.
#include "common/files.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/catfile.h"
#include "model/categorytree.h"
#include "platform/clock.h"
#include "search/SearchPanel.h"
#include "search/frmCatUpdate.h"
#include "search/frmCategory.h"
#include "support/ChannelPoolFixture.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// "Kunst" (353) and "Auto" (11116) as main categories; under "Auto" "Autoteile" (9801) and
// under that "Bremsen" (131090).
const QByteArray kCatFile = "123457;30.11.2026\r\n"
                            "15A;0;Kunst\r\n"
                            "2B57;0;Auto\r\n"
                            "2672;2B6C;Autoteile\r\n"
                            "20029;2649;Bremsen\r\n";

// The path the loopback server answers on; responses scripted for it are served in order, one per
// request.
const QByteArray kApiPath = "/api.ebay.com/ws/api.dll";

// Wraps `inner` in a GetCategoriesResponse envelope that reports success.
QByteArray answer(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetCategoriesResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
           "<Ack>Success</Ack><Version>1193</Version>" +
           inner + "</GetCategoriesResponse>";
}

// Builds a category list answer: one Category per (id, parent) pair, named "Kategorie <id>",
// followed by the given count. In the update test, pairs whose parent equals their id end up as
// the form's main categories, and "9801" with parent "11116" ends up beneath one of them.
QByteArray categories(const QList<std::pair<QByteArray, QByteArray>>& idAndParent, const QByteArray& count)
{
    QByteArray b = "<CategoryArray>";
    for (const auto& [id, parent] : idAndParent)
        b += "<Category><CategoryID>" + id + "</CategoryID><CategoryName>Kategorie " + id +
             "</CategoryName><CategoryParentID>" + parent + "</CategoryParentID></Category>";
    return answer(b + "</CategoryArray><CategoryCount>" + count + "</CategoryCount>");
}

// Entries as "text=data".
QStringList entries(const QComboBox* combo)
{
    // For example the combo's first entry reads "Alle=0".
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return list;
}

QStringList childTexts(const QTreeWidgetItem* item)
{
    // A null item gives an empty list, so a missing root fails the comparison instead of crashing.
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Fixture: a main window named "frmMain" holding a search panel whose category combo is filled
// from the category file written here. The picker is loaded as a hidden child of that window.
// Deleting the main window in TearDown takes the picker and any update window with it. g_Closing
// is set true around that delete, the state in which the picker's close box really closes.
class Picker : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        g_SMCheckPending = false;
        g_Closing = false;
        g_ErrorPool->Clear();
        s_ClearCategoryTree();
        // The file must be on disk before the combo is filled and before the picker is loaded,
        // since both read it.
        writeBytes(g_CatFile, kCatFile);
        main = new QWidget;
        main->setObjectName(QStringLiteral("frmMain"));
        panel = new SearchPanel(main);
        auto* layout = new QVBoxLayout(main);
        layout->addWidget(panel);
        panel->s_FillCatCombo(0);
        main->show();
        cat = loadCategoryWindow(main);
    }
    void TearDown() override
    {
        g_Closing = true;
        delete main; // the picker and its update window go with it
        // Runs the deferred deletions queued by the widgets' teardown before the category tree is
        // cleared.
        flushDeferredDeletes();
        g_Closing = false;
        s_ClearCategoryTree();
        ChannelPoolFixture::TearDown();
    }
    void choose(qint32 id)
    {
        // The node lookup must find the id. Making the node current is what a user's click on it
        // does.
        QTreeWidgetItem* item = cat->nodeOf(id);
        ASSERT_NE(item, nullptr) << id;
        cat->Tree->setCurrentItem(item);
    }
    // The update window is a child of the picker; this is null until the update button has been
    // pressed.
    frmCatUpdate* updateWindow() const { return cat->findChild<frmCatUpdate*>(); }

    // Records message boxes instead of showing them; several tests expect it to stay empty.
    RecordingMessageService boxes;
    QWidget* main = nullptr;
    SearchPanel* panel = nullptr;
    frmCategory* cat = nullptr;
};

TEST_F(Picker, FirstPickBuildsTheTreeWithTheFormsCategorySelected)
{
    EXPECT_FALSE(cat->isVisible());
    EXPECT_EQ(cat->parentWidget(), main);
    // The tree is empty until the first pick builds it.
    EXPECT_EQ(cat->Tree->topLevelItemCount(), 0);
    panel->ComboKategorie->setCurrentIndex(2); // "Auto"

    frmCategory::s_PickCategory(panel);

    EXPECT_TRUE(cat->isVisible());
    EXPECT_EQ(cat->windowTitle(), QStringLiteral("Kategorien"));
    // The main window takes no input meanwhile, the picker does; nothing blocks the main
    // window's close box.
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(cat->isEnabled());
    EXPECT_TRUE(cat->cmdAbbrechen->isEnabled());
    EXPECT_EQ(cat->windowModality(), Qt::NonModal);
    EXPECT_EQ(cat->windowType(), Qt::Dialog);
    EXPECT_FALSE(cat->txtBitteWarten->isVisible());
    EXPECT_TRUE(cat->cmdOK->isEnabled());
    ASSERT_EQ(cat->Tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = cat->Tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Alle"));
    EXPECT_EQ(root->data(0, kTreeKeyRole).toString(), QStringLiteral("f0"));
    // The main categories are sorted by name: "Auto" comes before "Kunst" although the file lists
    // "Kunst" first.
    EXPECT_EQ(childTexts(root), (QStringList{"Auto", "Kunst"}));
    EXPECT_EQ(cat->Tree->currentItem(), cat->nodeOf(11116));
    EXPECT_TRUE(cat->nodeOf(11116)->isExpanded());
    // Each node carries "f" followed by its id in the key role; the root's is "f0".
    EXPECT_EQ(cat->nodeOf(131090)->data(0, kTreeKeyRole).toString(), QStringLiteral("f131090"));
    EXPECT_TRUE(f_CategoryNodeExists(131090));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A category the tree does not have selects the root.
    cat->cmdAbbrechen_Click();
    EXPECT_TRUE(main->isEnabled());
    // Id 4711 is not in the tree, so the root is selected and the chosen id reads 0.
    s_ReadCategoryTree(4711);
    ASSERT_EQ(cat->Tree->topLevelItemCount(), 1);
    EXPECT_EQ(cat->Tree->currentItem(), cat->Tree->topLevelItem(0));
    EXPECT_EQ(cat->selectedCategoryID(), 0);
}

TEST_F(Picker, OkPutsTheChosenCategoryIntoTheForm)
{
    frmCategory::s_PickCategory(panel);
    const QStringList before = entries(panel->ComboKategorie);

    // A main category: its entry is selected, nothing added.
    choose(353);
    cat->cmdOK->click();
    EXPECT_FALSE(cat->isVisible());
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 353);
    EXPECT_EQ(entries(panel->ComboKategorie), before);

    // A subcategory chosen twice joins once, as ".../name".
    for (int i = 0; i < 2; ++i) {
        frmCategory::s_PickCategory(panel);
        choose(131090);
        cat->cmdOK->click();
    }
    EXPECT_EQ(entries(panel->ComboKategorie), before + QStringList{".../Bremsen=131090"});
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 131090);

    // Opened again, the picker shows the form's category.
    frmCategory::s_PickCategory(panel);
    EXPECT_EQ(cat->Tree->currentItem(), cat->nodeOf(131090));
    // The choice made before Cancel is dropped; the form keeps 131090.
    choose(9801);
    cat->cmdAbbrechen->click();
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 131090);
}

TEST_F(Picker, EnterInTheTreeTakesTheChosenCategoryAndEscLeavesTheFormAsItWas)
{
    const struct {
        Qt::Key key;
        qint32 chosen, expected;
    } cases[] = {{Qt::Key_Return, 353, 353}, {Qt::Key_Enter, 11116, 11116}, {Qt::Key_Escape, 353, 11116}};
    for (const auto& c : cases) {
        frmCategory::s_PickCategory(panel);
        ASSERT_TRUE(cat->isVisible());
        choose(c.chosen);
        QTest::keyClick(cat->Tree, c.key);
        EXPECT_FALSE(cat->isVisible()) << c.key;
        EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), c.expected) << c.key;
    }
}

TEST_F(Picker, CloseBoxOnlyHidesThePickerUntilTheProgramEnds)
{
    frmCategory::s_PickCategory(panel);
    const QPointer<frmCategory> guard(cat);
    // While g_Closing is false, close() returns false and only hides the picker. After the
    // deferred deletes the guard shows the widget still exists and its tree is intact.
    EXPECT_FALSE(cat->close());
    EXPECT_FALSE(cat->isVisible());
    flushDeferredDeletes();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(cat->Tree->topLevelItemCount(), 1);

    // Emptied at shut-down, the tree is gone for the lookups too.
    s_KillTree(cat->Tree);
    EXPECT_FALSE(f_CategoryTreeHasNodes());
    EXPECT_FALSE(f_CategoryNodeExists(0));

    // Once the program is closing, the close box is accepted.
    g_Closing = true;
    EXPECT_TRUE(cat->close());
}

TEST_F(Picker, WithoutTheFileThePickerAsksForAnUpdate)
{
    // With the category file gone, the picker shows the hint to update and builds no tree. OK then
    // leaves the form at 0.
    s_KillFile(g_CatFile);
    frmCategory::s_PickCategory(panel);
    EXPECT_TRUE(cat->txtBitteWarten->isVisible());
    EXPECT_EQ(cat->txtBitteWarten->text(), QStringLiteral("Bitte auf den Button 'Aktualisieren' klicken!"));
    EXPECT_EQ(cat->Tree->topLevelItemCount(), 0);
    cat->cmdOK->click();
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 0);
}

TEST_F(Picker, UpdateFromThePickerRebuildsTreeAndFormKeepingTheChoices)
{
    // Four answers are scripted for the API path: the version answer first, then three category
    // lists. Their union gives the new tree used below: main categories 11116 and 77, with 9801
    // beneath 11116.
    server.script(kApiPath,
                  {LoopbackResponse::ok(answer("<CategoryVersion>200000</CategoryVersion>"), "text/xml;charset=UTF-8"),
                   LoopbackResponse::ok(categories({{"11116", "11116"}, {"77", "77"}}, "2"), "text/xml;charset=UTF-8"),
                   LoopbackResponse::ok(categories({{"11116", "11116"}, {"9801", "11116"}}, "2"),
                                        "text/xml;charset=UTF-8"),
                   LoopbackResponse::ok(categories({{"77", "77"}}, "1"), "text/xml;charset=UTF-8")});
    panel->ComboKategorie->setCurrentIndex(2); // "Auto" (11116)
    frmCategory::s_PickCategory(panel);
    // 9801 is chosen before the update to check that the choice survives the rebuild of the tree.
    choose(9801);

    cat->cmdCatUpdate->click();
    frmCatUpdate* update = updateWindow();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isVisible());
    EXPECT_EQ(update->windowTitle(), QStringLiteral("Kobrinta Kategorienupdate"));
    // The picker takes no input meanwhile, the update window does; nothing blocks the main
    // window's close box.
    EXPECT_FALSE(cat->isEnabled());
    EXPECT_TRUE(update->isEnabled());
    EXPECT_EQ(update->windowModality(), Qt::NonModal);
    // Processes events until the update reports finished or kWaitMs runs out.
    ASSERT_TRUE(pumpUntil([&] { return update->finished(); }, kWaitMs));

    EXPECT_TRUE(update->succeeded());
    EXPECT_EQ(update->lblState->text(), QStringLiteral("Kategorienupdate erfolgreich ausgeführt."));
    // After success the label shows today's date from Clock and the version from the first answer.
    EXPECT_EQ(update->lblLastUpdate->text(), QStringLiteral("Letzte Aktualisierung: ") +
                                                 Clock::now().date().toString(QStringLiteral("dd.MM.yyyy")) +
                                                 QStringLiteral(" (Version 200000)"));
    EXPECT_FALSE(update->cmdCancel->isVisible());
    EXPECT_TRUE(update->cmdClose->isVisible());
    // The new file's main categories in the form, the earlier choices still selected.
    EXPECT_EQ(entries(panel->ComboKategorie),
              (QStringList{"Alle=0", "Kategorie 11116=11116", "Kategorie 77=77"}));
    EXPECT_EQ(panel->ComboKategorie->currentData().toInt(), 11116);
    EXPECT_EQ(childTexts(cat->Tree->topLevelItem(0)), (QStringList{"Kategorie 11116", "Kategorie 77"}));
    EXPECT_EQ(cat->Tree->currentItem(), cat->nodeOf(9801));
    // The old subcategory 131090 is not in the new list, so its node is gone.
    EXPECT_EQ(cat->nodeOf(131090), nullptr);

    const QPointer<frmCatUpdate> guard(update);
    update->cmdClose->click();
    flushDeferredDeletes();
    // Closing a finished update window deletes it once deferred deletes run. The picker takes
    // input again, and the main window stays disabled because the picker is still open.
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(cat->isVisible());
    EXPECT_TRUE(cat->isEnabled());
    EXPECT_FALSE(main->isEnabled());
}

TEST_F(Picker, CloseBoxOfARunningUpdateCancelsIt)
{
    // The answer is held back for 5 s, so the close box is pressed while the update still waits
    // for it.
    server.script(kApiPath, {LoopbackResponse::ok(answer("<CategoryVersion>200000</CategoryVersion>"),
                                                  "text/xml;charset=UTF-8")
                                 .delay(5000)});
    frmCategory::s_PickCategory(panel);
    cat->cmdCatUpdate->click();
    frmCatUpdate* update = updateWindow();
    ASSERT_NE(update, nullptr);
    // The update runs inside the window's timer event; the close box is pressed from the
    // events it handles while it waits for eBay.
    bool pressed = false;
    bool closed = true;
    bool cancelRequested = false;
    QString lastUpdate;
    bool cancelShown = false;
    QTimer closeBox;
    closeBox.setInterval(10);
    // The timer fires every 10 ms from the events the update processes while it waits. It acts
    // once, and only when the run has started and the server has seen a request. It records the
    // window's state just before and after pressing close.
    QObject::connect(&closeBox, &QTimer::timeout, [&] {
        if (pressed || update->cancelTag != QStringLiteral("run") || server.requestCount() == 0)
            return;
        pressed = true;
        lastUpdate = update->lblLastUpdate->text();
        cancelShown = update->cmdCancel->isVisible();
        closed = update->close();
        cancelRequested = g_UserCancel;
    });
    closeBox.start();
    ASSERT_TRUE(pumpUntil([&] { return update->finished(); }, kWaitMs));
    closeBox.stop();

    ASSERT_TRUE(pressed);
    // During the run the label still shows the date and version from the old file's first line.
    EXPECT_EQ(lastUpdate, QStringLiteral("Letzte Aktualisierung: 30.11.2026 (Version 123457)"));
    EXPECT_TRUE(cancelShown);
    // A running update refuses to close, but the press sets g_UserCancel.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(cancelRequested);
    EXPECT_EQ(update->lblState->text(), QStringLiteral("Kategorien-Update abgebrochen"));
    // The cancelled run leaves the category file byte for byte as it was and the download buffer
    // empty.
    EXPECT_EQ(readBytes(g_CatFile), kCatFile);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    // Once finished, the window closes.
    EXPECT_TRUE(update->close());
}

} // namespace
