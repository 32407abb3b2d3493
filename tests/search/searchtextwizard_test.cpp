/*
 * Drives the search-text wizard through its static entry f_SearchTextWizard. It checks what the
 * wizard shows for a given text and the text it returns once closed. Each test registers a
 * DialogDriver handler under the dialog's object name. The handler runs while the modal call is
 * blocked: it reads or fills the fields and the group list by object name, then presses a button.
 * The fixture keeps a shown owner widget, so the wizard can disable and re-enable it. Message
 * boxes the wizard raises are read back from boxes.boxes.
 */
#include "search/frmSearchTextWizard.h"

#include "support/DialogDriver.h"
#include "support/RecordingMessageService.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Source literals are UTF-8; converting them explicitly keeps letters such as ü, Š and Ł intact in
// the texts fed in and expected.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QLineEdit* edit(QWidget* w, const char* name)
{
    return control<QLineEdit>(w, name);
}

// The list of alternative groups, one row per group, in the order the wizard keeps them.
QListWidget* rows(QWidget* w)
{
    return control<QListWidget>(w, "iGridOR");
}

// Collects every row's text in list order, so a test can compare the whole group list in one
// check; an empty list gives an empty QStringList.
QStringList rowTexts(QWidget* w)
{
    QStringList out;
    for (int i = 0; i < rows(w)->count(); ++i)
        out << rows(w)->item(i)->text();
    return out;
}

// ASSERT_NE in a void helper returns only from this helper, not from the test; the streamed name
// tells which button was not found.
void press(QWidget* w, const char* name)
{
    QPushButton* b = control<QPushButton>(w, name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

class SearchTextWizard : public ::testing::Test {
protected:
    // The owner is shown so it is a real window whose enabled state the tests can watch while the
    // wizard runs and after it closes.
    void SetUp() override { owner.show(); }
    QWidget owner;
    RecordingMessageService boxes;
};

// Traced: "a -b \"c d\" (e, f) -(g, h)" splits into the required "a \"c d\"", the excluded "b g h"
// (an excluded group is flattened into single words) and the group "e f". It composes back as "a
// \"c d\" -b -g -h (e,f)", with group words joined by commas and no spaces.
TEST_F(SearchTextWizard, RoundTripFillsTheFieldsAndComposesTheText)
{
    DialogDriver driver;
    QString andText, notText, orText, caption;
    QStringList listed;
    bool ownerEnabled = true;
    driver.add("frmSearchTextWizard", [&](QWidget* w) {
        caption = w->windowTitle();
        andText = edit(w, "txtAND")->text();
        notText = edit(w, "txtNOT")->text();
        orText = edit(w, "txtOR")->text();
        listed = rowTexts(w);
        // Sampled inside the handler, that is, while the wizard is open.
        ownerEnabled = owner.isEnabled();
        press(w, "cmdOK");
    });
    const QString result = frmSearchTextWizard::f_SearchTextWizard(&owner, u("a -b \"c d\" (e, f) -(g, h)"));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(caption, u("Suchtext Assistent"));
    EXPECT_EQ(andText, u("a \"c d\""));
    EXPECT_EQ(notText, u("b g h"));
    EXPECT_EQ(orText, u("e f"));
    EXPECT_EQ(listed, QStringList{u("e f")});
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.isEnabled());
    // The pending group equals the listed one and is not taken twice.
    EXPECT_EQ(result, u("a \"c d\" -b -g -h (e,f)"));
}

// Traced: " rot blau " is trimmed when added, and "schwarz", added later, lands above it. "ROT
// BLAU" matches an existing group regardless of case, so it is not added. Deleting row 0 removes
// "schwarz". Clicking the remaining row copies its text into the field. The typed "gross  klein"
// is taken in on OK, with its double space collapsed, ahead of the listed group.
TEST_F(SearchTextWizard, EditingGroupsAndTakingInATypedOne)
{
    DialogDriver driver;
    QStringList afterAdd, afterDuplicate, afterDelete;
    QString picked;
    driver.add("frmSearchTextWizard", [&](QWidget* w) {
        edit(w, "txtAND")->setText(u("handy hülle"));
        edit(w, "txtNOT")->setText(u("defekt"));
        edit(w, "txtOR")->setText(u(" rot blau "));
        press(w, "cmdAddOR");
        edit(w, "txtOR")->setText(u("schwarz"));
        press(w, "cmdAddOR");
        afterAdd = rowTexts(w);
        edit(w, "txtOR")->setText(u("ROT BLAU"));
        press(w, "cmdAddOR");
        afterDuplicate = rowTexts(w);
        rows(w)->setCurrentRow(0);
        press(w, "cmdDelOR");
        afterDelete = rowTexts(w);
        // The signal is emitted directly, which stands in for a mouse click on the row.
        emit rows(w)->itemClicked(rows(w)->item(0));
        picked = edit(w, "txtOR")->text();
        // Typed but not added: still taken in on OK.
        edit(w, "txtOR")->setText(u("gross  klein"));
        press(w, "cmdOK");
    });
    const QString result = frmSearchTextWizard::f_SearchTextWizard(&owner, QString());
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(afterAdd, (QStringList{u("schwarz"), u("rot blau")}));
    EXPECT_EQ(afterDuplicate, afterAdd);
    EXPECT_EQ(afterDelete, QStringList{u("rot blau")});
    EXPECT_EQ(picked, u("rot blau"));
    EXPECT_EQ(result, u("handy hülle -defekt (gross,klein) (rot,blau)"));
}

TEST_F(SearchTextWizard, CancelAndTheCloseBoxGiveTheEmptyText)
{
    // Runs the same flow once with the cancel button and once with the window's close box; both
    // must give the empty text and re-enable the owner.
    for (const bool closeBox : {false, true}) {
        DialogDriver driver;
        driver.add("frmSearchTextWizard", [closeBox](QWidget* w) {
            edit(w, "txtAND")->setText(u("geändert"));
            if (closeBox)
                w->close();
            else
                press(w, "cmdCancel");
        });
        EXPECT_EQ(frmSearchTextWizard::f_SearchTextWizard(&owner, u("handy")), QString()) << closeBox;
        EXPECT_FALSE(driver.timedOut);
        EXPECT_TRUE(owner.isEnabled());
    }
}

// Input of blanks only, confirmed with every field left empty, gives the empty text rather than
// blanks.
TEST_F(SearchTextWizard, ConfirmingEmptyFieldsGivesTheEmptyText)
{
    DialogDriver driver;
    driver.add("frmSearchTextWizard", [](QWidget* w) { press(w, "cmdOK"); });
    EXPECT_EQ(frmSearchTextWizard::f_SearchTextWizard(&owner, u("   ")), QString());
    EXPECT_FALSE(driver.timedOut);
}

// The start of the refusal message; the full message continues with the offending characters and a
// request to remove or replace them.
const QString kUnsendable = u("Der Suchtext enthält Zeichen, die nicht an eBay übertragen werden können: ");

// A character the code page has no byte for would fall out of its term, and an exclusion in
// front of it with it ("-Łada" would come back as the required "ada"): such a text is refused
// with the send check's words, before the wizard opens ...
TEST_F(SearchTextWizard, ATextWithCharactersARequestCannotCarryIsRefused)
{
    // Each text puts a character the send check rejects behind an exclusion.
    for (const char* text : {"Škoda -Łada", "lampe -\xc2\x81" "defekt"}) {
        SCOPED_TRACE(text);
        // Cleared for each text, so the count of one box belongs to that text alone.
        boxes.boxes.clear();
        DialogDriver driver;
        bool opened = false;
        driver.add("frmSearchTextWizard", [&](QWidget* w) {
            opened = true;
            press(w, "cmdOK");
        });
        EXPECT_EQ(frmSearchTextWizard::f_SearchTextWizard(&owner, u(text)), QString());
        EXPECT_FALSE(opened);
        EXPECT_TRUE(owner.isEnabled());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(kUnsendable)) << boxes.boxes[0].prompt.toStdString();
    }
    // Only Ł is named in the full message: Š passes the check, so the message lists just the
    // characters that fail.
    boxes.boxes.clear();
    EXPECT_EQ(frmSearchTextWizard::f_SearchTextWizard(&owner, u("Škoda -Łada")), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, kUnsendable + u("Ł\r\n\r\nBitte entferne oder ersetze diese Zeichen."));
}

// ... and when typed into a field, OK names the characters and the wizard stays open with
// everything the user typed, until the text can be sent.
TEST_F(SearchTextWizard, OkKeepsTheWizardOpenWhileAFieldHoldsSuchACharacter)
{
    // Two handlers: the first presses OK with Ł in a field, and the refused OK leaves the wizard
    // open for the second handler, which then corrects the field.
    DialogDriver driver;
    QStringList afterFirstOk;
    qsizetype boxesAfterFirstOk = -1;
    driver.add("frmSearchTextWizard", [&](QWidget* w) {
        edit(w, "txtAND")->setText(u("Škoda"));
        edit(w, "txtNOT")->setText(u("Łada"));
        edit(w, "txtOR")->setText(u("fabia octavia"));
        press(w, "cmdOK");
    });
    driver.add("frmSearchTextWizard", [&](QWidget* w) {
        // Counted inside the second handler, which shows the box came from the first OK and not
        // from the later one.
        boxesAfterFirstOk = boxes.boxes.size();
        afterFirstOk = {edit(w, "txtAND")->text(), edit(w, "txtNOT")->text(), edit(w, "txtOR")->text()};
        afterFirstOk += rowTexts(w);
        edit(w, "txtNOT")->setText(u("Lada"));
        press(w, "cmdOK");
    });
    // The result is lowercased: "Škoda" becomes "škoda" and the corrected "Lada" becomes "lada".
    const QString result = frmSearchTextWizard::f_SearchTextWizard(&owner, QString());
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(boxesAfterFirstOk, 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, kUnsendable + u("Ł\r\n\r\nBitte entferne oder ersetze diese Zeichen."));
    EXPECT_EQ(afterFirstOk, (QStringList{u("Škoda"), u("Łada"), u("fabia octavia")}));
    EXPECT_EQ(result, u("škoda -lada (fabia,octavia)"));
}

// Builds the dialog without running it and checks its captions; the group titles keep their
// leading and trailing spaces exactly, and one has two trailing spaces.
TEST_F(SearchTextWizard, ShowsTheDesignTexts)
{
    frmSearchTextWizard dlg;
    QStringList titles;
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>())
        titles << box->title();
    EXPECT_TRUE(titles.contains(u(" Begriffe einbeziehen ")));
    EXPECT_TRUE(titles.contains(u(" Begriffe ausschließen ")));
    EXPECT_TRUE(titles.contains(u(" Verschiedene Schreibweisen  ")));
    EXPECT_EQ(control<QPushButton>(&dlg, "cmdAddOR")->text(), u("&Hinzufügen"));
    EXPECT_EQ(control<QPushButton>(&dlg, "cmdDelOR")->text(), u("&Entfernen"));
    EXPECT_EQ(control<QPushButton>(&dlg, "cmdOK")->text(), u("&Ok"));
    EXPECT_EQ(control<QPushButton>(&dlg, "cmdCancel")->text(), u("&Schließen"));
}

} // namespace
