/*
 * Tests for the search-mask manager: the dialog opened by s_SearchmaskControlForm, which lists the
 * masks of the search file for renaming, deleting, loading or searching. Each test queues steps in
 * a DialogDriver; the driver runs them in order against the window named "frmSearchControl" while
 * the form is open. run() then returns the outcome, which tells the caller which mask to load and
 * whether to search. All tests share the global mask store, the search file and INI file in a
 * temporary folder, and a fixed clock. Most of them empty the store and read the file back to
 * check what the dialog wrote.
 */
#include "common/clsSearchmask.h"
#include "common/files.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/SearchMaskTable.h"
#include "platform/clock.h"
#include "search/frmSearchControl.h"
#include "support/DialogDriver.h"
#include "support/RecordingMessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clears the shared store by reading in a single throwaway record and deleting it. Tests call it
// between runs and before reading the file back, so counts taken then reflect only the file.
void emptySearchmask()
{
    (*g_Searchmask).ReadText(QStringLiteral("|key=x|\r\n"));
    (*g_Searchmask).DelItem(QStringLiteral("x"));
}

// Five masks named m1 .. m5 (so the name order is the key order) and the kept form.
const QString kFiveMasks = QStringLiteral("|key=k1|name=m1|date=20260101100000|searchtext=eins|\r\n"
                                          "|key=search_form_save|name=form|searchtext=form|\r\n"
                                          "|key=k2|name=m2|date=20260102100000|searchtext=zwei|\r\n"
                                          "|key=k3|name=m3|date=20260103100000|searchtext=drei|\r\n"
                                          "|key=k4|name=m4|date=20260104100000|searchtext=vier|\r\n"
                                          "|key=k5|name=m5|date=20260105100000|searchtext=fünf|\r\n");

frmSearchControl* dialogOf(QWidget* w)
{
    // Null if the window handed over is not the manager.
    return qobject_cast<frmSearchControl*>(w);
}

QLineEdit* editorOf(frmSearchControl* d)
{
    // The open cell editor is the first visible line edit in the grid's viewport. It is null when
    // no cell is being edited, which typeIntoEditor asserts against.
    for (QLineEdit* e : d->iGrid->viewport()->findChildren<QLineEdit*>())
        if (!e->isHidden())
            return e;
    return nullptr;
}

void typeIntoEditor(frmSearchControl* d, const QString& text)
{
    QLineEdit* editor = editorOf(d);
    ASSERT_NE(editor, nullptr);
    // The text is set and then Return is sent, committing the edit as a user's keypress would.
    editor->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
}

void selectRows(frmSearchControl* d, std::initializer_list<int> rows, int current)
{
    QItemSelectionModel* sel = d->iGrid->selectionModel();
    sel->clearSelection();
    // The current index is set with NoUpdate so it does not select anything itself. The whole rows
    // in `rows` are then selected, so the current row can differ from the selection.
    sel->setCurrentIndex(d->table()->index(current, SearchMaskTable::ColName), QItemSelectionModel::NoUpdate);
    for (int r : rows)
        sel->select(d->table()->index(r, SearchMaskTable::ColName),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class SearchControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The search and INI files live in a fresh temporary folder, and the clock is fixed so
        // stored dates are known.
        ASSERT_TRUE(dir.isValid());
        g_DataPath = dir.path() + u'/';
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_SearchFile = g_DataPath + QStringLiteral("search.dat");
        emptySearchmask();
        Clock::setFixedUtc(QDateTime(QDate(2026, 3, 14), QTime(14, 9, 26), Qt::UTC));
    }
    void TearDown() override
    {
        Clock::clearFixed();
        emptySearchmask();
    }
    // Runs the manager with the steps; fails the test when the steps did not end it.
    SearchControlOutcome run(bool store, const SearchFormValues& form = SearchFormValues())
    {
        // The form is opened without a parent. A run that timed out or left steps unused fails the
        // test.
        const SearchControlOutcome outcome = frmSearchControl::s_SearchmaskControlForm(nullptr, store, form);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_TRUE(driver.done());
        return outcome;
    }
    void step(std::function<void(frmSearchControl*)> action)
    {
        // Each step is wrapped so it receives the manager itself instead of a plain widget.
        driver.add(QStringLiteral("frmSearchControl"), [action](QWidget* w) { action(dialogOf(w)); });
    }
    void close()
    {
        // The last step of most tests, so run() can return.
        step([](frmSearchControl* d) { d->cmdCancel->click(); });
    }
    clsSearchmask& store() { return *g_Searchmask; }

    QTemporaryDir dir;
    RecordingMessageService boxes;
    DialogDriver driver;
};

TEST_F(SearchControl, SaveModeOnAnEmptyFileShowsTheNewMaskWithItsNameInEdit)
{
    SearchFormValues form;
    form.ComboSearchText = QStringLiteral("  lego technik ");
    // The mask's nightsearch field is expected to take the value 1 from this form value.
    form.chkNachtsuche = 1;
    int rows = -1;
    bool editing = false;
    bool loadEnabled = true;
    QString shownName;
    step([&](frmSearchControl* d) {
        rows = d->table()->rowCount();
        shownName = d->table()->rowName(0);
        editing = d->isEditing();
        loadEnabled = d->cmdLoad->isEnabled();
        // Closing is refused while the name is in edit.
        d->cmdCancel->click();
    });
    step([&](frmSearchControl* d) { typeIntoEditor(d, QStringLiteral("Lego für Felix")); });
    close();
    const SearchControlOutcome outcome = run(true, form);

    EXPECT_EQ(rows, 1);
    // The new mask's name is the form's search text with its blanks trimmed: "  lego technik "
    // becomes "lego technik".
    EXPECT_EQ(shownName, QStringLiteral("lego technik"));
    EXPECT_TRUE(editing);
    EXPECT_FALSE(loadEnabled);
    EXPECT_TRUE(outcome.maskToLoad.isEmpty());
    EXPECT_FALSE(outcome.startSearch);
    // The mask reached the file, with the name the user gave it.
    emptySearchmask();
    store().ReadText(f_ReadFile(g_SearchFile));
    ASSERT_EQ(store().ItemCount(), 1);
    EXPECT_EQ(store().ColValue(1, QStringLiteral("name")), QStringLiteral("Lego für Felix"));
    EXPECT_EQ(store().ColValue(1, QStringLiteral("searchtext")), QStringLiteral("lego technik"));
    EXPECT_EQ(store().ColValue(1, QStringLiteral("date")), QStringLiteral("20260314150926"));
    EXPECT_EQ(store().ColValue(1, QStringLiteral("nightsearch")), QStringLiteral("1"));
}

TEST_F(SearchControl, DeletingTheSelectedRowsKeepsTheRowBelowTheCurrentOne)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    QStringList keysLeft;
    QString currentKey;
    step([&](frmSearchControl* d) {
        // Rows 2 and 4 of 5 selected, row 4 current.
        selectRows(d, {1, 3}, 3);
        d->cmdDelete->click();
        for (int r = 0; r < d->table()->rowCount(); ++r)
            keysLeft << d->table()->rowKey(r);
        currentKey = d->table()->rowKey(d->currentRow());
    });
    close();
    run(false);

    EXPECT_EQ(keysLeft, QStringList({"k1", "k3", "k5"}));
    EXPECT_EQ(currentKey, QStringLiteral("k5"));
    emptySearchmask();
    store().ReadText(f_ReadFile(g_SearchFile));
    // The file keeps four records: the three masks left plus the saved form.
    EXPECT_EQ(store().ItemCount(), 4);
    EXPECT_FALSE(store().KeyExists(QStringLiteral("k2")));
    EXPECT_FALSE(store().KeyExists(QStringLiteral("k4")));
    // The kept search form is never listed and never deleted here.
    EXPECT_TRUE(store().KeyExists(QStringLiteral("search_form_save")));
}

// The user picks rows with the mouse, Ctrl held for all but the first, and presses Delete.
// Names run against the file's order, so the grid shows the masks the other way round: the
// file keeps its own order for the masks that stay.
TEST_F(SearchControl, AScatteredSelectionGoesAndTheFileKeepsItsOrder)
{
    QString file;
    for (int i = 1; i <= 9; ++i) {
        // Mask i gets the letter 'j' - i as its name: k1 is named "i" and k9 "a". Sorted by name,
        // the grid therefore lists k9 first and k1 last. The form record is written after k4.
        file += QStringLiteral("|key=k%1|name=%2|searchtext=s%1|\r\n").arg(i).arg(QChar(u'j' - i));
        if (i == 4)
            file += QStringLiteral("|key=search_form_save|name=form|searchtext=form|\r\n");
    }
    ASSERT_TRUE(f_WriteFile(g_SearchFile, file));
    const auto rowKeys = [](frmSearchControl* d) {
        QStringList keys;
        for (int r = 0; r < d->table()->rowCount(); ++r)
            keys << d->table()->rowKey(r);
        return keys;
    };
    const auto click = [](frmSearchControl* d, int row, Qt::KeyboardModifiers modifiers) {
        const QModelIndex cell = d->table()->index(row, SearchMaskTable::ColSearchtext);
        // The cell is scrolled into view first, so the click at its centre lands on it.
        d->iGrid->scrollTo(cell);
        QTest::mouseClick(d->iGrid->viewport(), Qt::LeftButton, modifiers, d->iGrid->visualRect(cell).center());
    };
    QStringList shown, left;
    QString currentKey;
    step([&](frmSearchControl* d) {
        shown = rowKeys(d);
        // Rows 1, 3, 5 and 7; the last one clicked is current.
        click(d, 0, Qt::NoModifier);
        for (int row : {2, 4, 6})
            click(d, row, Qt::ControlModifier);
        QTest::keyClick(d->iGrid, Qt::Key_Delete);
        left = rowKeys(d);
        currentKey = d->currentRow() < 0 ? QString() : d->table()->rowKey(d->currentRow());
    });
    close();
    run(false);

    EXPECT_EQ(shown, QStringList({"k9", "k8", "k7", "k6", "k5", "k4", "k3", "k2", "k1"}));
    EXPECT_EQ(left, QStringList({"k8", "k6", "k4", "k2", "k1"}));
    // The row below the current one that went.
    EXPECT_EQ(currentKey, QStringLiteral("k2"));
    EXPECT_EQ(f_ReadFile(g_SearchFile), QStringLiteral("|key=k1|name=i|searchtext=s1|\r\n"
                                                       "|key=k2|name=h|searchtext=s2|\r\n"
                                                       "|key=k4|name=f|searchtext=s4|\r\n"
                                                       "|key=search_form_save|name=form|searchtext=form|\r\n"
                                                       "|key=k6|name=d|searchtext=s6|\r\n"
                                                       "|key=k8|name=b|searchtext=s8|\r\n"));

    // Opened again, the manager shows what is left.
    QStringList again;
    step([&](frmSearchControl* d) {
        again = rowKeys(d);
        d->cmdCancel->click();
    });
    run(false);
    EXPECT_EQ(again, QStringList({"k8", "k6", "k4", "k2", "k1"}));
}

TEST_F(SearchControl, ARenameToBlanksIsRefusedAndTheOldNameStays)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    QString nameAfterBlank;
    QString nameAfterRename;
    step([&](frmSearchControl* d) {
        // Row 2 in name order is m3, which is k3.
        selectRows(d, {2}, 2);
        d->cmdRename->click();
    });
    step([&](frmSearchControl* d) { typeIntoEditor(d, QStringLiteral("   ")); });
    step([&](frmSearchControl* d) {
        // A name of blanks only is refused; the row keeps "m3".
        nameAfterBlank = d->table()->rowName(2);
        d->cmdRename->click();
    });
    step([&](frmSearchControl* d) { typeIntoEditor(d, QStringLiteral("a drei")); });
    step([&](frmSearchControl* d) {
        // Renamed, the mask sorts first.
        nameAfterRename = d->table()->rowName(0);
        d->cmdCancel->click();
    });
    run(false);

    EXPECT_EQ(nameAfterBlank, QStringLiteral("m3"));
    EXPECT_EQ(nameAfterRename, QStringLiteral("a drei"));
    emptySearchmask();
    store().ReadText(f_ReadFile(g_SearchFile));
    EXPECT_EQ(store().ColValueByKey(QStringLiteral("k3"), QStringLiteral("name")), QStringLiteral("a drei"));
}

// One button press: which button, whether a row is current, and the outcome the caller is expected
// to receive.
struct ButtonCase {
    const char* button;
    bool withCurrentRow;
    const char* maskToLoad;
    bool startSearch;
};

class SearchControlButtons : public SearchControl, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SearchControlButtons, SayWhatTheCallerMustDo)
{
    const ButtonCase& c = GetParam();
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    bool stillOpen = false;
    step([&](frmSearchControl* d) {
        if (c.withCurrentRow) {
            selectRows(d, {1}, 1);
        } else {
            // A row selected, but none current.
            QItemSelectionModel* sel = d->iGrid->selectionModel();
            sel->clear();
            sel->select(d->table()->index(1, SearchMaskTable::ColName),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        d->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    });
    if (!c.withCurrentRow) {
        // Without a current row nothing is loaded and the manager stays open.
        step([&](frmSearchControl* d) {
            stillOpen = d->isVisible();
            d->cmdCancel->click();
        });
    }
    const SearchControlOutcome outcome = run(false);

    EXPECT_EQ(outcome.maskToLoad, QString::fromLatin1(c.maskToLoad));
    EXPECT_EQ(outcome.startSearch, c.startSearch);
    if (!c.withCurrentRow) {
        EXPECT_TRUE(stillOpen);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, SearchControlButtons,
                         ::testing::Values(ButtonCase{"cmdSearch", true, "k2", true},
                                           ButtonCase{"cmdLoad", true, "k2", false},
                                           ButtonCase{"cmdLoad", false, "", false},
                                           // A search chosen without a mask starts nothing.
                                           ButtonCase{"cmdSearch", false, "", false}));

TEST_F(SearchControl, ClosingWritesTheFileAndTheWindowSettingsAndTheyComeBack)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    step([&](frmSearchControl* d) {
        // Sorting by date descending, setting the search-text column to 222 pixels and closing
        // with the close box should store all three in the INI's "searchcontrol" section.
        d->table()->sort(SearchMaskTable::ColDate, Qt::DescendingOrder);
        d->iGrid->setColumnWidth(SearchMaskTable::ColSearchtext, 222);
        d->close(); // the close box
    });
    run(false);
    const auto ini = [](const char* key) {
        return f_ReadINIValue(g_INIFile, QStringLiteral("searchcontrol"), QString::fromLatin1(key));
    };
    EXPECT_EQ(ini("grid_sorting"), QStringLiteral("date:desc"));
    EXPECT_TRUE(ini("grid_layout").contains(QStringLiteral("searchtext:222")));
    for (const char* key : {"form_top", "form_left", "form_width", "form_height", "form_state"})
        EXPECT_FALSE(ini(key).isEmpty()) << key;
    EXPECT_TRUE(f_FileExists(g_SearchFile));

    QStringList keys;
    int width = 0;
    step([&](frmSearchControl* d) {
        for (int r = 0; r < d->table()->rowCount(); ++r)
            keys << d->table()->rowKey(r);
        width = d->iGrid->columnWidth(SearchMaskTable::ColSearchtext);
        d->cmdCancel->click();
    });
    run(false);
    // On reopening, the stored sort applies: the dates rise with the key numbers, so
    // date-descending lists k5 first.
    EXPECT_EQ(keys, QStringList({"k5", "k4", "k3", "k2", "k1"}));
    EXPECT_EQ(width, 222);
}

TEST_F(SearchControl, AFailedWriteTellsTheUser)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    step([&](frmSearchControl* d) {
        // Something that is no file now stands where the file goes, so it cannot be replaced.
        QFile::remove(g_SearchFile);
        QDir().mkpath(g_SearchFile + QStringLiteral("/inside"));
        d->cmdCancel->click();
    });
    run(false);
    // The user gets exactly one message box, and it names the file.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("search.dat")));
    EXPECT_TRUE(QFileInfo(g_SearchFile).isDir());
}

// The tests run under LANG=C.UTF-8: the names sort in German order, umlauts beside their
// letters, and the time stored shows in German, as the result grid does.
TEST_F(SearchControl, NamesSortGermanAndTheDateIsGermanWhateverTheLocale)
{
    // The test checks that the system locale is C, so the German order and date below cannot come
    // from the system.
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    ASSERT_TRUE(f_WriteFile(g_SearchFile, QStringLiteral("|key=a|name=Zebra|date=20261212101112|\r\n"
                                                         "|key=b|name=Öl|date=20261212101113|\r\n"
                                                         "|key=c|name=Äpfel|date=20261212101114|\r\n"
                                                         "|key=d|name=birne|date=20261212101115|\r\n")));
    const auto names = [](frmSearchControl* d) {
        QStringList out;
        for (int r = 0; r < d->table()->rowCount(); ++r)
            out << d->table()->rowName(r);
        return out;
    };
    QStringList ascending, descending;
    QString date;
    step([&](frmSearchControl* d) {
        ascending = names(d);
        // Row 0 in ascending name order is "Äpfel", whose stored date 20261212101114 shows as
        // "12.12.2026 10:11:14".
        date = d->table()->index(0, SearchMaskTable::ColDate).data().toString();
        // The user sorts by name the other way round with a click on its header.
        QHeaderView* header = d->iGrid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(SearchMaskTable::ColName) + 5, header->height() / 2);
        // The header is clicked only when the sort is ascending, so one click leaves it
        // descending.
        if (d->table()->sortOrder() == Qt::AscendingOrder)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        descending = names(d);
        d->cmdCancel->click();
    });
    run(false);
    // Umlauts sort next to their base letters and case is ignored: "Äpfel" sits with A, "Öl" with
    // O, and "birne" comes between them.
    EXPECT_EQ(ascending, QStringList({"Äpfel", "birne", "Öl", "Zebra"}));
    EXPECT_EQ(descending, QStringList({"Zebra", "Öl", "birne", "Äpfel"}));
    EXPECT_EQ(date, QStringLiteral("12.12.2026 10:11:14"));
}

// A hand-edited or damaged file may hold a mask without its "key" field: it is listed, and it
// can be renamed, loaded and deleted like any other.
TEST_F(SearchControl, AMaskWithoutKeyIsManaged)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, QStringLiteral("|name=Ohne Schlüssel|searchtext=lampe|\r\n") + kFiveMasks));
    const auto rowNamed = [](frmSearchControl* d, const QString& name) {
        for (int r = 0; r < d->table()->rowCount(); ++r)
            if (d->table()->rowName(r) == name)
                return r;
        return -1;
    };
    step([&](frmSearchControl* d) {
        const int row = rowNamed(d, QStringLiteral("Ohne Schlüssel"));
        ASSERT_GE(row, 0);
        selectRows(d, {row}, row);
        d->cmdRename->click();
    });
    step([&](frmSearchControl* d) { typeIntoEditor(d, QStringLiteral("Lampe ohne Schlüssel")); });
    step([&](frmSearchControl* d) {
        const int row = rowNamed(d, QStringLiteral("Lampe ohne Schlüssel"));
        ASSERT_GE(row, 0);
        selectRows(d, {row}, row);
        d->cmdLoad->click();
    });
    const SearchControlOutcome loaded = run(false);
    // The keyless mask still gets a key that the caller can load by, and through it the store
    // returns the mask's search text.
    ASSERT_FALSE(loaded.maskToLoad.isEmpty());
    EXPECT_EQ(store().ColValueByKey(loaded.maskToLoad, QStringLiteral("searchtext")), QStringLiteral("lampe"));
    EXPECT_TRUE(f_ReadFile(g_SearchFile).contains(QStringLiteral("|name=Lampe ohne Schlüssel|")));

    step([&](frmSearchControl* d) {
        const int row = rowNamed(d, QStringLiteral("Lampe ohne Schlüssel"));
        ASSERT_GE(row, 0);
        selectRows(d, {row}, row);
        d->cmdDelete->click();
        d->cmdCancel->click();
    });
    run(false);
    EXPECT_FALSE(f_ReadFile(g_SearchFile).contains(QStringLiteral("Schlüssel")));
    // What remains is kFiveMasks: five masks plus the saved form, six records in all.
    EXPECT_EQ(store().ItemCount(), 6);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A name typed with characters the file's code page has no byte for comes back as typed.
TEST_F(SearchControl, NamesOutsideTheCodePageComeBackAsTyped)
{
    ASSERT_TRUE(f_WriteFile(g_SearchFile, kFiveMasks));
    // The name mixes Polish letters, an arrow, a CJK character and an emoji.
    const QString name = QStringLiteral("Łódź → 中 🎁");
    step([&](frmSearchControl* d) {
        selectRows(d, {2}, 2);
        d->cmdRename->click();
    });
    step([&](frmSearchControl* d) { typeIntoEditor(d, name); });
    close();
    run(false);
    // No character was replaced by '?' on the way to the file.
    EXPECT_FALSE(f_ReadFile(g_SearchFile).contains(u'?'));

    // The store is emptied so the next run has to show the name as read back from the file.
    emptySearchmask();
    QStringList shown;
    step([&](frmSearchControl* d) {
        for (int r = 0; r < d->table()->rowCount(); ++r)
            shown << d->table()->index(r, SearchMaskTable::ColName).data().toString();
        d->cmdCancel->click();
    });
    run(false);
    EXPECT_TRUE(shown.contains(name)) << shown.join(u',').toStdString();
    EXPECT_EQ(store().ColValueByKey(QStringLiteral("k3"), QStringLiteral("name")), name);
}

} // namespace

namespace {

// Makes the delegate's protected initStyleOption callable, so the test can fill a style option the
// way the view's delegate does.
struct CellProbe : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// The cell's text as the view draws it, cut where its column gives it no room.
QString drawnText(QTableView* view, int row, int column)
{
    CellProbe probe;
    const QModelIndex index = view->model()->index(row, column);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = QFontMetrics(view->font());
    option.rect = view->visualRect(index);
    // The rectangle is narrowed by one pixel for the grid line. The text area is taken from the
    // style, less the focus-frame margin plus one on each side, and the text is elided at the
    // right to that width. The result differs from the cell's text exactly when the view would cut
    // it.
    option.rect.setWidth(option.rect.width() - 1);  // the grid line
    probe.initStyleOption(&option, index);
    const QRect textRect = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return option.fontMetrics.elidedText(option.text, Qt::ElideRight, textRect.width() - 2 * margin);
}

} // namespace

TEST_F(SearchControl, TypeWordsAndDatesShowWholeAndAStoredUsersWidthStays)
{
    // One mask of each type plus a late date, so the type and date columns must fit their widest
    // texts.
    ASSERT_TRUE(f_WriteFile(g_SearchFile,
                            QStringLiteral("|key=k1|name=m1|date=20261230235959|searchtext=eins|\r\n"
                                           "|key=k2|name=m2|date=20260102100000|searchtext=zwei|typingerror=1|\r\n"
                                           "|key=k3|name=m3|date=20260103100000|searchtext=drei|promosearch=1|\r\n"
                                           "|key=k4|name=m4|date=20260104100000|searchtext=vier|nightsearch=1|\r\n")));
    // An earlier version stored the design widths, and the user had sized the search text.
    ASSERT_TRUE(f_WriteINIValue(QStringLiteral("searchcontrol"), QStringLiteral("grid_layout"),
                                QStringLiteral("name:140,type:110,searchtext:222,date:110"), g_INIFile));
    QStringList cut;
    int searchText = 0;
    int lastColumnEnd = 0;
    int viewportWidth = 0;
    step([&](frmSearchControl* d) {
        for (int r = 0; r < d->table()->rowCount(); ++r)
            for (const int c : {int(SearchMaskTable::ColType), int(SearchMaskTable::ColDate)}) {
                const QString text = d->table()->index(r, c).data().toString();
                if (drawnText(d->iGrid, r, c) != text)
                    cut << text + QStringLiteral(" in ") + QString::number(d->iGrid->columnWidth(c));
            }
        searchText = d->iGrid->columnWidth(SearchMaskTable::ColSearchtext);
        // Without a stored size the window is wide enough for all of its columns.
        QHeaderView* header = d->iGrid->horizontalHeader();
        // The date column is the last one; its right edge must lie within the viewport.
        lastColumnEnd = header->sectionViewportPosition(SearchMaskTable::ColDate) + header->sectionSize(SearchMaskTable::ColDate);
        viewportWidth = d->iGrid->viewport()->width();
        d->cmdCancel->click();
    });
    run(false);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    // The search-text width the user set, 222, is kept even though the type and date widths from
    // the same stored layout do not hold.
    EXPECT_EQ(searchText, 222);
    EXPECT_LE(lastColumnEnd, viewportWidth);
}
