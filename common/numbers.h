#pragma once
// Number tests and conversions shared by settings, keys, input fields and request builders.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QtGlobal>

// The signs the locale-aware text-to-number conversion accepts. The program's users run it
// under German settings, so the program-wide default is German ("1.234,5"); it is a setting
// of our own rather than the process locale, because the process locale of a Linux desktop
// (or of a test run under C.UTF-8) says nothing about how the user types numbers here.
struct NumberLocale {
    QChar decimalSign;
    QChar groupSign;

    static NumberLocale german() { return {QLatin1Char(','), QLatin1Char('.')}; }
    static NumberLocale english() { return {QLatin1Char('.'), QLatin1Char(',')}; }
};

// The locale f_IsLong/f_ToLong use when none is given; German until changed.
NumberLocale f_UserNumberLocale();
void s_SetUserNumberLocale(const NumberLocale& locale);

// Whether text converts to a signed 32-bit integer: blanks around it, an optional leading sign,
// decimal digits with the locale's group signs in the integer part, the locale's decimal sign
// with a fraction, an exponent ("E"/"e" with optional sign), or "&H"/"&O" hexadecimal/octal
// (read as a 32-bit pattern, "&HFFFFFFFF" is -1). Fractions round half to even, exactly on
// the decimal digits. Empty texts, letters and values outside the 32-bit range fail.
bool f_IsLong(const QString& text);
bool f_IsLong(const QString& text, const NumberLocale& locale);
bool f_IsNonNegativeLong(const QString& text);
bool f_IsNonNegativeLong(const QString& text, const NumberLocale& locale);
// The converted value, or 0 when the text does not convert.
qint32 f_ToLong(const QString& text);
qint32 f_ToLong(const QString& text, const NumberLocale& locale);
// Numbers in eBay's and the discount service's answers ("100.0", "98.7", "12.50", "1E3") are
// no user input: "." is their decimal sign and they have no thousands sign, whatever the
// user's locale. Every answer parser reads its numbers through these three, never through
// f_IsLong/f_ToLong, which would read "100.0" as one thousand under German settings.
//
// The value of the longest leading run of the text that forms a number: blanks before it,
// an optional sign, digits with an optional "." and fraction, an optional complete exponent;
// 0 when there is none (also for "", "abc" and values beyond the double range). "12.50 EUR"
// gives 12.5.
double f_AnswerNumber(const QString& text);
// Whether the whole text (blanks around allowed) is such a number.
bool f_IsAnswerNumber(const QString& text);
// Whether the whole text (blanks around allowed) is such a number within the 32-bit range
// once rounded half to even ("98.5" is 98); no group signs, no "&H" forms.
bool f_IsAnswerLong(const QString& text);
// Its rounded value, or 0 when f_IsAnswerLong is false.
qint32 f_AnswerLong(const QString& text);

// A postcode as the eBay sites' countries write them: 4 or 5 digits and nothing else (no
// blanks, signs or separators), with 1000 < value <= 99998.
bool f_IsValidPLZ(const QString& text);

// "wahr", "true", "ja", "yes", "-1" and "falsch", "false", "nein", "no", "0" in any case and
// with blanks around; anything else gives defaultValue.
bool f_ParseBoolean(const QString& text, bool defaultValue);

// Locale-neutral number text for URLs: "." as decimal point, no grouping, up to 15 significant
// digits, exponent form ("1E+15", "0" + "1E-05") outside 1E-4 .. 1E15. Values below one keep
// the leading zero ("0.5", "-0.25"); zero gives "00", as the query builders have always sent
// it. Not-a-number and infinities give "".
QString f_DoubleToText(double value);


// Decimal text of n with a "0" in front for 0..9.
QString f_TwoDigits(qint32 n);
// Upper-case hexadecimal of n (as 32-bit pattern), with a "0" in front when its low byte is
// below 16: two digits for 0..255.
QString f_HexByte(qint32 n);
// (length - 1) / 2 + 1 bytes (one byte 0 for an empty text); byte k is the hex pair at 2k,
// read as far as its leading hex digits.
QByteArray f_HexToBytes(const QString& hex);
// Two upper-case hex digits per byte.
QString f_BytesToHex(const QByteArray& bytes);
// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other character.
int f_HexDigitValue(QChar c);
