/*
 * Tests the number helpers: locale-aware whole-number parsing with half-to-even rounding,
 * answer-number parsing that ignores the user locale, non-negative and postcode checks, boolean
 * words, locale-neutral double formatting, and hex/byte conversions. A program-wide user number
 * locale, set by s_SetUserNumberLocale, decides the signs whenever no locale is passed; each test
 * that changes it sets German again before ending, because the German-default cases depend on it.
 * GermanNumericLocale switches the C library's LC_NUMERIC to show that f_DoubleToText does not
 * follow it.
 */
#include "common/numbers.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Turns a QString into std::string so gtest can print both sides readably when a check fails.
std::string show(const QString& s)
{
    return s.toStdString();
}

// One case: the text, whether f_IsLong accepts it, and what f_ToLong returns, which is 0 whenever
// the text is rejected.
struct LongCase {
    const char* text;
    bool ok;
    qint32 value;
};

// German signs: "," decimal, "." grouping.
const LongCase kGermanLongs[] = {
    {"42", true, 42},
    {"  42  ", true, 42},
    {"\t7\t", true, 7},
    {"-7", true, -7},
    {"+7", true, 7},
    {"0000000000001", true, 1},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"abc", false, 0},
    {"12a", false, 0},
    {"1 2", false, 0},
    {"- 5", false, 0},
    {"--5", false, 0},
    {",", false, 0},
    {"-", false, 0},
    {".5", false, 0},
    {"1.000", true, 1000},
    {"1.234.567", true, 1234567},
    {"1.2.3", true, 123},
    {"1.000,49", true, 1000},
    // half to even, decided on the exact digits
    {"0,5", true, 0},
    {"1,5", true, 2},
    {"2,5", true, 2},
    {"3,5", true, 4},
    {"-2,5", true, -2},
    {"-3,5", true, -4},
    {"2,5000000000000000000001", true, 3},
    {"2,4999999999999999999999", true, 2},
    {"0,05", true, 0},
    {"0,51", true, 1},
    {"2147483646,5", true, 2147483646},
    {"2147483647,5", false, 0},
    {"-2147483648,5", true, -2147483647 - 1},
    {"-2147483648,6", false, 0},
    {"1,5,5", false, 0},
    {"1,", true, 1},
    {"1E3", true, 1000},
    {"1e+3", true, 1000},
    {"15E-1", true, 2},
    {"25E-1", true, 2},
    {"1E-1", true, 0},
    {"1E10", false, 0},
    {"0E999999999999", true, 0},
    {"1E999999999999", false, 0},
    {"1E-999999999999", true, 0},
    {"1E", false, 0},
    {"&H1F", true, 31},
    {"&hff", true, 255},
    {"&HFFFFFFFF", true, -1},
    {"&H100000000", false, 0},
    {"&O17", true, 15},
    {"&O8", false, 0},
    {"&H", false, 0},
    {"&", false, 0},
};

TEST(Numbers, ConvertsWithGermanSigns)
{
    // Each case is run through the explicit German locale and through the default overloads, which
    // must give the same answers.
    for (const LongCase& c : kGermanLongs) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(f_IsLong(text, NumberLocale::german()), c.ok) << c.text;
        EXPECT_EQ(f_ToLong(text, NumberLocale::german()), c.value) << c.text;
        // The program-wide default is German.
        EXPECT_EQ(f_IsLong(text), c.ok) << c.text;
        EXPECT_EQ(f_ToLong(text), c.value) << c.text;
    }
}

TEST(Numbers, LocaleDecidesTheSigns)
{
    // English signs swap the roles: "." is the decimal sign and "," is dropped as grouping, so
    // "1,5" reads as 15, and "2.5" rounds half to even to 2.
    const LongCase english[] = {
        {"1.5", true, 2},
        {"2.5", true, 2},
        {"1,000", true, 1000},
        {"1,5", true, 15},
        {"1,000.5", true, 1000},
    };
    for (const LongCase& c : english)
        EXPECT_EQ(f_ToLong(QString::fromUtf8(c.text), NumberLocale::english()), c.value) << c.text;

    // Under the German default, "." is grouping, so "1.5" reads as 15.
    EXPECT_EQ(f_ToLong(QStringLiteral("1.5")), 15);
    s_SetUserNumberLocale(NumberLocale::english());
    EXPECT_EQ(f_ToLong(QStringLiteral("1.5")), 2);
    // Under English signs "-1.5" rounds to -2, so it is not non-negative.
    EXPECT_FALSE(f_IsNonNegativeLong(QStringLiteral("-1.5")));
    // Sets German again so later tests see the program-wide default.
    s_SetUserNumberLocale(NumberLocale::german());
    EXPECT_EQ(f_ToLong(QStringLiteral("1.5")), 15);
}

// eBay writes its numbers with "." and no thousands sign, whatever the user's settings.
TEST(Numbers, AnswerNumbersIgnoreTheUserLocale)
{
    struct Case {
        const char* text;
        double number;  // f_AnswerNumber
        bool isLong;
        qint32 whole;   // f_AnswerLong
    };
    // Whole values round half to even, so "12.50" gives 12 and "98.7" gives 99. f_AnswerNumber
    // keeps the leading number even when the text is rejected, as "1,234.5" gives 1.0.
    // "3000000000" parses as a number but exceeds qint32, so it is not a long.
    const Case cases[] = {
        {"100.0", 100.0, true, 100},
        {"0.0", 0.0, true, 0},
        {"1234.5", 1234.5, true, 1234},
        {"98.7", 98.7, true, 99},
        {"12.50", 12.5, true, 12},
        {" -3.25 ", -3.25, true, -3},
        {"1E3", 1000.0, true, 1000},
        {".5", 0.5, true, 0},
        {"1,234.5", 1.0, false, 0},
        {"1.234,5", 1.234, false, 0},
        {"12.50 EUR", 12.5, false, 0},
        {"7e", 7.0, false, 0},
        {"&H10", 0.0, false, 0},
        {"", 0.0, false, 0},
        {"abc", 0.0, false, 0},
        {".", 0.0, false, 0},
        {"-", 0.0, false, 0},
        {"3000000000", 3e9, false, 0},
        {"1e999", 0.0, false, 0},
        {"1000000000000000000000000000000000000000000000000000000000000000000000.5", 1e69, false, 0},
    };
    // Every case must give the same result under both user locales.
    for (const NumberLocale& user : {NumberLocale::german(), NumberLocale::english()}) {
        s_SetUserNumberLocale(user);
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            EXPECT_DOUBLE_EQ(f_AnswerNumber(text), c.number) << c.text;
            EXPECT_EQ(f_IsAnswerLong(text), c.isLong) << c.text;
            EXPECT_EQ(f_AnswerLong(text), c.whole) << c.text;
        }
    }
    // Sets German again so the f_ToLong check below, and later tests, see the default.
    s_SetUserNumberLocale(NumberLocale::german());
    // What the answer parsers must not use: the user's conversion reads the point as a group sign.
    EXPECT_EQ(f_ToLong(QStringLiteral("100.0")), 1000);
}

TEST(Numbers, NonNegativeAndPostcodes)
{
    // Postcodes must be five plain digits from 01001 to 99998, so signs, spaces, grouping,
    // exponents, hex and a sixth digit fail even where the text is a non-negative number. "-0,4"
    // still counts as non-negative because it rounds to 0.
    const struct {
        const char* text;
        bool nonNegative;
        bool plz;
    } cases[] = {
        {"0", true, false},
        {"-1", false, false},
        {"-0,4", true, false}, // rounds to 0
        {"x", false, false},
        {"1000", true, false},
        {"1001", true, true},
        {"01067", true, true},
        {" 80331 ", true, false}, // the form trims before it checks
        {"80331", true, true},
        {"99998", true, true},
        {"99999", true, false},
        {"1000,6", true, false},
        {"10.115", true, false},
        {"+10115", true, false},
        {"1e4", true, false},
        {"&H2710", true, false},
        {"101150", true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(f_IsNonNegativeLong(text), c.nonNegative) << c.text;
        EXPECT_EQ(f_IsValidPLZ(text), c.plz) << c.text;
    }
}

TEST(Numbers, ParsesBooleans)
{
    const struct {
        const char* text;
        // -1 means the word is not recognised, so the passed default is expected back.
        int expected; // -1: the default
    } cases[] = {
        {" JA ", 1}, {"wahr", 1}, {"True", 1}, {"yes", 1}, {"-1", 1},
        {"FALSCH", 0}, {"false", 0}, {" Nein", 0}, {"no", 0}, {"0", 0},
        {"1", -1}, {"", -1}, {"jein", -1}, {"\tja", -1}, {"j a", -1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Running both defaults shows that an unrecognised text, such as "1" or a tab-led "ja",
        // returns whatever default the caller passes, while surrounding spaces are trimmed.
        for (bool def : {false, true}) {
            const bool expected = c.expected < 0 ? def : c.expected == 1;
            EXPECT_EQ(f_ParseBoolean(text, def), expected) << c.text << " default " << def;
        }
    }
}

TEST(Numbers, DoubleToTextIsLocaleNeutral)
{
    // The expected forms: zero and negative zero give "00", 0.1 + 0.2 prints as 0.3 because the
    // binary error is rounded away, and values from 1e15 up or below 0.0001 switch to an exponent
    // with a sign and two digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "00"},
        {-0.0, "00"},
        {12.5, "12.5"},
        {-12.5, "-12.5"},
        {1.0, "1"},
        {-1.0, "-1"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"},
        {1234567.891, "1234567.891"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {-2.5e20, "-2.5E+20"},
        {0.0001, "0.0001"},
        {0.00001, "01E-05"},
        {-0.00001, "-01E-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_DoubleToText(c.value)), c.text) << c.value;
    // NaN and infinity have no text form and give an empty string.
    EXPECT_EQ(f_DoubleToText(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(f_DoubleToText(std::numeric_limits<double>::infinity()), QString());
}

// Puts the C library's number formatting under German settings (decimal sign ","), as Qt does
// at start-up on a German desktop; builds the locale into a temporary folder where the system
// has not generated it. Restores "C" on leaving.
class GermanNumericLocale {
public:
    // Tries installed German locales first. Otherwise it builds one with localedef into the
    // temporary folder and points LOCPATH there. If any prerequisite is absent, the object stays
    // inactive and the test skips.
    GermanNumericLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (use(name))
                return;
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty() || !QFile::exists(QStringLiteral("/usr/share/i18n/locales/de_DE"))
            || !m_dir.isValid())
            return;
        // -c makes localedef write the locale even when it reports warnings; the output lies
        // inside m_dir, so it is removed along with that folder.
        QProcess::execute(localedef, {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("de_DE"),
                                      QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                      m_dir.path() + QStringLiteral("/de_DE.UTF-8")});
        ::setenv("LOCPATH", QFile::encodeName(m_dir.path()).constData(), 1);
        // Retries now that LOCPATH points at the freshly built locale.
        use("de_DE.UTF-8");
    }
    ~GermanNumericLocale()
    {
        // Only LC_NUMERIC was changed, so only it is set back to "C".
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    bool use(const char* name)
    {
        // A locale counts only if setlocale accepted it and its decimal sign really is ",".
        m_active = std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(",");
        return m_active;
    }
    // Holds the built locale for the object's lifetime; QTemporaryDir deletes the folder on
    // destruction.
    QTemporaryDir m_dir;
    bool m_active = false;
};

TEST(Numbers, DoubleToTextIgnoresTheProcessLocale)
{
    GermanNumericLocale german;
    if (!german.active())
        GTEST_SKIP() << "no German locale on this machine";
    // Confirms snprintf really writes ",", so the checks below prove f_DoubleToText ignores the
    // process locale; ASSERT stops the test if the switch did not take.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    ASSERT_STREQ(probe, "12,5"); // the C library itself now writes German numbers

    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"}, {-12.5, "-12.5"}, {0.5, "0.5"}, {-0.25, "-0.25"}, {0.0, "00"},
        {1234567.891, "1234567.891"}, {1e15, "1E+15"}, {0.00001, "01E-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(f_DoubleToText(c.value)), c.text) << c.value;
}

TEST(Numbers, DigitsAndHex)
{
    // f_TwoDigits pads to at least two digits. f_HexByte pads to at least two uppercase hex
    // digits, and shows negatives as 32-bit two's complement, so -5 gives FFFFFFFB.
    const struct {
        qint32 n;
        const char* two;
        const char* hex;
    } cases[] = {
        {0, "00", "00"},
        {9, "09", "09"},
        {10, "10", "0A"},
        {15, "15", "0F"},
        {16, "16", "10"},
        {255, "255", "FF"},
        {256, "256", "0100"},
        {4095, "4095", "FFF"},
        {-5, "-5", "FFFFFFFB"},
        {-1, "-1", "FFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(f_TwoDigits(c.n)), c.two) << c.n;
        EXPECT_EQ(show(f_HexByte(c.n)), c.hex) << c.n;
    }
}

TEST(Numbers, HexBytesBothWays)
{
    // The cases show that empty text yields one zero byte, an odd final digit becomes its own byte
    // ("ABC" gives AB 0C), and reading stops at the first non-hex character, so "G1" also yields
    // one zero byte.
    const struct {
        const char* hex;
        QByteArray bytes;
    } cases[] = {
        {"", QByteArray(1, '\0')},
        {"0AFF", QByteArray("\x0A\xFF", 2)},
        {"0aff", QByteArray("\x0A\xFF", 2)},
        {"A", QByteArray("\x0A", 1)},
        {"ABC", QByteArray("\xAB\x0C", 2)},
        {"1G", QByteArray("\x01", 1)},
        {"G1", QByteArray(1, '\0')},
        {"00FF10", QByteArray("\x00\xFF\x10", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_HexToBytes(QString::fromLatin1(c.hex)).toHex(), c.bytes.toHex()) << c.hex;

    EXPECT_EQ(show(f_BytesToHex(QByteArray("\x0A\xFF", 2))), "0AFF");
    EXPECT_EQ(show(f_BytesToHex(QByteArray())), "");
    // All 256 byte values must survive a round trip through uppercase hex.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(f_BytesToHex(all), QString::fromLatin1(all.toHex().toUpper()));
    EXPECT_EQ(f_HexToBytes(f_BytesToHex(all)), all);
}

} // namespace

TEST(AnswerNumber, ReadsTheNumberAtTheStartWhateverTheLocale)
{
    // f_AnswerNumber skips leading whitespace and reads the longest number at the start. "5E" and
    // "5E+" keep 5 because the exponent is incomplete, "1.2.3" stops at 1.2, "1,5" stops at 1, and
    // an overflowing "1e999" gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"80", 80},       {"100.00", 100},  {"-1", -1},     {" \t4.9 0", 4.9}, {"9950", 9950},
        {".5", 0.5},      {"-.25", -0.25},  {"1.5E3", 1500}, {"2e-2x", 0.02},  {"5E", 5},
        {"5E+", 5},       {"12abc", 12},    {"1,5", 1},     {"abc", 0},       {"", 0},
        {"-", 0},         {"+7", 7},        {"1.2.3", 1.2}, {"1e999", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(f_AnswerNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(AnswerNumber, WholeTextIsANumber)
{
    // Unlike f_AnswerNumber, this accepts only when the whole trimmed text is a number, so "12
    // EUR" and "1,5" are rejected.
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"98.7", true}, {" 100.0 ", true}, {"-3", true}, {"1E3", true}, {"12 EUR", false},
        {"", false},    {".", false},      {"1,5", false}, {"+", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f_IsAnswerNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}
