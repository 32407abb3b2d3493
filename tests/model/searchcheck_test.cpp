/*
 * Drives the search form check f_SearchWindowThinking and the price parser f_ParsePrice through
 * tables of form variants, recording every message box instead of showing it. Each case starts
 * from a form that passes, changes one or two fields, and then compares the returned verdict with
 * the boxes that were raised. A passing check also copies the form into the g_Search globals,
 * which the tests read back afterwards. Warnings stop the search without asking anything.
 * Questions let a recorded answer of OK or Cancel decide the result, and they come in a fixed
 * order: the wildcard question first, then the length question.
 */
#include "core/globals.h"
#include "model/catfile.h"
#include "model/searchcheck.h"
#include "model/searchstate.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The expected warnings are matched exactly against the box prompt, so any change to the wording
// of a message in the check must be repeated here.
const QString kMinWarning = QStringLiteral("Bitte einen gültigen Mindestpreis eingeben!");
const QString kMaxWarning = QStringLiteral("Bitte einen gültigen Maximalpreis eingeben!");
const QString kOrderWarning = QStringLiteral("Der Maximalpreis muß mindestens genauso hoch sein wie der Mindestpreis!");
const QString kPLZWarning = QStringLiteral("Bitte eine gültige Postleitzahl aus Deutschland eingeben!");
const QString kNoTextWarning = QStringLiteral("Es muß mindestens ein Suchtext oder eine Unterkategorie angegeben werden.");
// Question boxes carry a title and are identified by it through prompts(); warnings have no title
// and are matched by their prompt.
const QString kWildcardTitle = QStringLiteral("Hinweis zum Jokerzeichen");
const QString kLongTitle = QStringLiteral("Maximale Länge pro Suchbegriff");

// Builds a list selection from its position in the list and the item data stored at that position.
ListChoice at(qint32 position, qint32 itemData)
{
    return ListChoice{position, itemData};
}

// A form that passes: a search text and every list on its first entry.
SearchFormValues validForm()
{
    SearchFormValues f;
    f.ComboSearchText = QStringLiteral("lampe");
    f.ComboKategorie = at(0, 0);
    f.ComboGebote = at(0, -1);
    f.ComboBuyType = at(0, 0);
    f.ComboCondition = at(0, 0);
    f.ComboLocation = at(0, kLocationHomeSite);
    f.ComboDistance = at(0, 0);
    f.ComboEndet = at(0, 0);
    f.ComboBusinessType = at(0, 0);
    return f;
}

// SetUp gives each test its own data folder holding a small category file. The category list must
// load there before the check can resolve any category choice.
class FormCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data path keeps a trailing slash because file names are appended to it directly, as
        // on the next line.
        g_DataPath = dir.path() + u'/';
        g_CatFile = g_DataPath + QStringLiteral("cat.dat");
        writeBytes(g_CatFile, "1;01.01.2026\r\n15A;0;Kunst\r\n3D3;161;Bilder\r\n");
        // Stops the test here if the category file does not load, since every category case would
        // then fail for an unrelated reason.
        ASSERT_TRUE(f_ReadMainCategories().has_value());
    }
    // For each recorded box, takes the title when there is one and the prompt otherwise, so one
    // list can hold questions and warnings in the order they were raised.
    QStringList prompts() const
    {
        QStringList p;
        for (const auto& b : boxes.boxes)
            p << (b.title.isEmpty() ? b.prompt : b.title);
        return p;
    }

    QTemporaryDir dir;
    RecordingMessageService boxes;
};

// An empty price passes, but a price of blanks does not. Minus one is refused here even though
// f_ParsePrice itself accepts "-3". "12.99" fails because a point is only read as a thousands
// separator. The postal code is checked only once a distance other than the first entry is chosen:
// 1000 and 99999 are refused and 1001 passes. Without a search text, a subcategory is still enough
// to search, but no category or a main category is not.
TEST_F(FormCheck, PricesAndPostalCodes)
{
    const struct {
        const char* name;
        std::function<void(SearchFormValues&)> change;
        const QString* warning;  // nullptr: passes
    } cases[] = {
        {"empty prices", [](SearchFormValues&) {}, nullptr},
        {"minimum 0", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("0"); }, nullptr},
        {"minimum -1", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("-1"); }, &kMinWarning},
        {"minimum blanks", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("  "); }, &kMinWarning},
        {"minimum with point", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("12.99"); }, &kMinWarning},
        {"minimum letters", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("zehn"); }, &kMinWarning},
        {"maximum letters", [](SearchFormValues& f) { f.txtPriceMax = QStringLiteral("1,2,3"); }, &kMaxWarning},
        {"equal bounds",
         [](SearchFormValues& f) {
             f.txtPriceMin = QStringLiteral("10");
             f.txtPriceMax = QStringLiteral("10");
         },
         nullptr},
        {"maximum below minimum",
         [](SearchFormValues& f) {
             f.txtPriceMin = QStringLiteral("10");
             f.txtPriceMax = QStringLiteral("9");
         },
         &kOrderWarning},
        {"minimum alone", [](SearchFormValues& f) { f.txtPriceMin = QStringLiteral("10"); }, nullptr},
        {"no distance, letters as code",
         [](SearchFormValues& f) { f.txtPLZ = QStringLiteral("abc"); }, nullptr},
        {"distance, code 1000",
         [](SearchFormValues& f) {
             f.ComboDistance = at(1, 10);
             f.txtPLZ = QStringLiteral("1000");
         },
         &kPLZWarning},
        {"distance, code 99999",
         [](SearchFormValues& f) {
             f.ComboDistance = at(1, 10);
             f.txtPLZ = QStringLiteral("99999");
         },
         &kPLZWarning},
        {"distance, code 1001",
         [](SearchFormValues& f) {
             f.ComboDistance = at(1, 10);
             f.txtPLZ = QStringLiteral("1001");
         },
         nullptr},
        {"no text, all categories", [](SearchFormValues& f) { f.ComboSearchText = QStringLiteral("  "); }, &kNoTextWarning},
        {"no text, main category",
         [](SearchFormValues& f) {
             f.ComboSearchText.clear();
             f.ComboKategorie = at(1, 353);
         },
         &kNoTextWarning},
        {"no text, subcategory",
         [](SearchFormValues& f) {
             f.ComboSearchText.clear();
             f.ComboKategorie = at(2, 1000);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // The recorder and the form are both reset for every row, so boxes from an earlier row
        // cannot be counted again.
        boxes.boxes.clear();
        SearchFormValues f = validForm();
        c.change(f);
        EXPECT_EQ(f_SearchWindowThinking(f), c.warning == nullptr) << c.name;
        if (c.warning) {
            ASSERT_EQ(boxes.boxes.size(), 1) << c.name;
            EXPECT_EQ(boxes.boxes[0].prompt, *c.warning) << c.name;
            // Warnings offer only OK, so no recorded answer can change their outcome.
            EXPECT_EQ(boxes.boxes[0].style, vbOKOnly | vbExclamation) << c.name;
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty()) << c.name;
        }
    }
}

// Checks that a passing form reaches the globals. The search text is trimmed, and "1.299,50"
// becomes 1299.5. The distance, category, condition, buy type, end time, business type and
// location take the item data of their choices. Checkboxes count only when set to 1.
TEST_F(FormCheck, ValuesReachTheState)
{
    SearchFormValues f = validForm();
    f.ComboSearchText = QStringLiteral("  alte lampe ");
    f.txtPriceMin = QStringLiteral("1.299,50");
    f.txtPriceMax = QStringLiteral("2000");
    f.ComboDistance = at(2, 15);
    f.txtPLZ = QStringLiteral("01067");
    f.ComboKategorie = at(1, 353);
    f.ComboCondition = at(2, 2);
    f.ComboBuyType = at(3, 5);
    f.ComboEndet = at(3, 60);
    f.ComboBusinessType = at(1, 1);
    f.ComboLocation = at(2, 77);
    f.chkSearchInDesc = 1;
    f.chkPayPal = 2;  // grey counts as unticked
    f.chkShipFree = 1;
    f.chkNachtsuche = 1;
    ASSERT_TRUE(f_SearchWindowThinking(f));
    EXPECT_EQ(g_SearchText, QStringLiteral("alte lampe"));
    EXPECT_DOUBLE_EQ(g_SearchPriceMin, 1299.5);
    EXPECT_DOUBLE_EQ(g_SearchPriceMax, 2000);
    EXPECT_EQ(g_SearchPLZ, QStringLiteral("01067"));
    EXPECT_EQ(g_SearchDistance, 15);
    EXPECT_EQ(g_SearchCatID, 353);
    EXPECT_EQ(g_SearchCondition, 2);
    EXPECT_EQ(g_SearchBuyType, 5);
    EXPECT_EQ(g_SearchEndsWithin, 60);
    EXPECT_EQ(g_SearchBusinessType, 1);
    EXPECT_EQ(g_SearchLocationOn, 1);
    EXPECT_EQ(g_SearchLocationID, 77);
    EXPECT_TRUE(g_SearchInDesc);
    EXPECT_FALSE(g_SearchPayPal);
    EXPECT_TRUE(g_SearchShipFree);
    EXPECT_TRUE(g_SearchNacht);
    // These two globals are cleared even though this form has no field that sets them.
    EXPECT_FALSE(g_SearchTippFehler);
    EXPECT_FALSE(g_SearchRabatt);

    // The home site switches the location filter off and keeps the country id.
    f.ComboLocation = at(0, kLocationHomeSite);
    ASSERT_TRUE(f_SearchWindowThinking(f));
    EXPECT_EQ(g_SearchLocationOn, 0);
    EXPECT_EQ(g_SearchLocationID, 77);
}

// A list with no selection does not stop the search. It raises one box that names the check
// function, and it leaves the matching global as it was, which here is the 7 set just before the
// call.
TEST_F(FormCheck, ListWithoutChoiceIsReportedAndKeepsItsValue)
{
    SearchFormValues f = validForm();
    f.ComboCondition = ListChoice{};
    g_SearchCondition = 7;
    EXPECT_TRUE(f_SearchWindowThinking(f));
    EXPECT_EQ(g_SearchCondition, 7);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("f_SearchWindowThinking")));
}

// Expected mapping of the bid list's item data. With -1 there is no bid filter (mode 0, value 0).
// Zero and positive values give mode 3 with a value one higher, so 10 gives 11. The other
// negatives give mode 1: -2 gives 0, -3 gives 1, -10 gives 10 and -30 gives 30.
TEST_F(FormCheck, BidEntries)
{
    const struct {
        qint32 itemData;
        qint32 mode;
        qint32 value;
    } cases[] = {{-1, 0, 0}, {0, 3, 1}, {1, 3, 2}, {10, 3, 11}, {-2, 1, 0},
                 {-3, 1, 1}, {-10, 1, 10}, {-30, 1, 30}};
    for (const auto& c : cases) {
        SearchFormValues f = validForm();
        f.ComboGebote = at(1, c.itemData);
        // Both globals are preset to 99 so that a case the check leaves untouched cannot pass on a
        // value left by an earlier row.
        g_SearchBidsMode = g_SearchBidsValue = 99;
        ASSERT_TRUE(f_SearchWindowThinking(f)) << c.itemData;
        EXPECT_EQ(g_SearchBidsMode, c.mode) << c.itemData;
        EXPECT_EQ(g_SearchBidsValue, c.value) << c.itemData;
    }
}

// A wildcard in front of a word asks the wildcard question, while a trailing one or lone stars do
// not. A word of 99 characters asks the length question and one of 98 does not. Commas do not
// split a word for this limit, so "a," plus 98 characters is too long, while blanks do split. When
// both questions are due, Cancel on the first ends the check before the second is asked.
TEST_F(FormCheck, QuestionsComeInOrderAndCanStopTheSearch)
{
    const QString long99(99, QLatin1Char('a'));
    const QString long98(98, QLatin1Char('a'));
    const struct {
        QString text;
        QList<int> answers;
        QStringList asked;
        bool result;
    } cases[] = {
        {QStringLiteral("*spiel"), {vbOK}, {kWildcardTitle}, true},
        {QStringLiteral("foo *bar"), {vbCancel}, {kWildcardTitle}, false},
        {QStringLiteral("spiel*"), {}, {}, true},
        {QStringLiteral("* *"), {}, {}, true},
        {long98, {}, {}, true},
        {long99, {vbOK}, {kLongTitle}, true},
        {long99, {vbCancel}, {kLongTitle}, false},
        {QStringLiteral("a,") + long98, {vbOK}, {kLongTitle}, true},
        {long98 + QStringLiteral("  ") + long98, {}, {}, true},
        {QStringLiteral("*x ") + long99, {vbOK, vbOK}, {kWildcardTitle, kLongTitle}, true},
        {QStringLiteral("*x ") + long99, {vbCancel}, {kWildcardTitle}, false},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        // Answers are handed out in order, one per question. An empty list is used only for rows
        // where no question is expected.
        boxes.answers = c.answers;
        SearchFormValues f = validForm();
        f.ComboSearchText = c.text;
        EXPECT_EQ(f_SearchWindowThinking(f), c.result) << c.text.toStdString();
        EXPECT_EQ(prompts(), c.asked) << c.text.toStdString();
        for (const auto& b : boxes.boxes)
            EXPECT_EQ(b.style, vbOKCancel | vbInformation);
    }
}

// Pins the full text of both questions, including their CRLF line breaks, for a search text that
// raises both, which also fixes their order.
TEST_F(FormCheck, QuestionTexts)
{
    SearchFormValues f = validForm();
    f.ComboSearchText = QStringLiteral("*x ") + QString(99, QLatin1Char('b'));
    ASSERT_TRUE(f_SearchWindowThinking(f));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Das Jokerzeichen (*) kann nur HINTER Suchbegriffen eingesetzt werden, z.B.:\r\n\r\n"
                             "fahrrad* (sucht Fahrrad, Fahrradsitz, Fahrradhelm, etc.)\r\n\r\n"
                             "Die Verwendung des Jokers VOR Suchbegriffen wird seitens eBay nicht unterstützt. Der "
                             "Begriff mit dem vorangestellten Joker wird bei der Suche ignoriert!\r\n\r\n"
                             "Soll die Suche trotzdem gestartet werden?"));
    EXPECT_EQ(boxes.boxes[1].prompt,
              QStringLiteral("Die maximale Länge pro Suchbegriff beträgt 98 Zeichen. Dies gilt auch für Wortlisten, "
                             "die mit Komma getrennt werden.\r\n\r\n"
                             "Bitte setze nach spätestens 98 Zeichen ein Leerzeichen, ansonsten werden die überlangen "
                             "Wortfolgen ignoriert.\r\n\r\n"
                             "Soll die Suche trotzdem gestartet werden?"));
}

// Commas are read as the decimal mark and points as thousands separators that must be followed by
// three digits. So "1.299" is 1299, while "1.29" and "12.99" are refused. Surrounding blanks are
// ignored, a leading comma is allowed, and a minus sign is accepted. An empty text, a second
// comma, an exponent or letters yield no value.
TEST_F(FormCheck, StrictPriceFormat)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"12,99", 12.99},   {"12", 12.0},          {" 5 ", 5.0},          {"1.299", 1299.0},
                 {"1.299,00", 1299.0}, {",5", 0.5},         {"-3", -3.0},          {"12.99", std::nullopt},
                 {"1.29", std::nullopt}, {"12,9,9", std::nullopt}, {"", std::nullopt}, {"1e3", std::nullopt},
                 {"abc", std::nullopt}};
    for (const auto& c : cases) {
        const std::optional<double> v = f_ParsePrice(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v && c.value) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

// Windows-1252 leaves five bytes unassigned; the codec carries them as the C1 controls of the
// same number, and a pasted one must not reach eBay as "%81" and the like. The characters the
// code page does have beside them pass.
TEST_F(FormCheck, TheCodePagesUnassignedBytesCannotBeSent)
{
    const struct {
        char16_t character;
        bool sendable;
    } cases[] = {{0x81, false}, {0x8D, false}, {0x8F, false}, {0x90, false}, {0x9D, false},
                 {0x20AC, true}, {0x201A, true}, {0x0160, true}, {0x017E, true}, {0x0178, true}};
    for (const auto& c : cases) {
        const QString ch(QChar(c.character));
        SCOPED_TRACE(int(c.character));
        boxes.boxes.clear();
        SearchFormValues f = validForm();
        f.ComboSearchText = QStringLiteral("lampe ") + ch + QStringLiteral("x");
        // The helper returns each offending character once. The form check then refuses the search
        // and names those characters in a single warning box.
        EXPECT_EQ(f_UnsendableCharacters(f.ComboSearchText), c.sendable ? QStringList() : QStringList{ch});
        EXPECT_EQ(f_SearchWindowThinking(f), c.sendable);
        if (c.sendable) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Der Suchtext enthält Zeichen, die nicht an eBay übertragen "
                                                        "werden können: ")
                                             + ch + QStringLiteral("\r\n\r\nBitte entferne oder ersetze diese Zeichen."));
    }
}

} // namespace
