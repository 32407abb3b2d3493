#pragma once
// Numbers as eBay's answers and our own data files write them: "." as the decimal sign,
// whatever the user's number settings. The user's German form reading (f_ToLong and
// friends) would take "100.0" for a thousand.
#include <QString>
#include <QtGlobal>

namespace answernum {

// The longest leading run of the text (blanks before it skipped) that forms a number: an
// optional sign, digits with an optional "." and fraction, an optional exponent ("E" or "e",
// optional sign, digits). 0 when the text does not start with a number.
double value(const QString& text);
// Whether the whole text, blanks around it allowed, is such a number.
bool isNumber(const QString& text);
// A whole number in the answer ("17", "-3", "100.0"): the value rounded half to even, when the
// text is a number that fits 32 bits; otherwise false and *out untouched.
bool toLong(const QString& text, qint32* out);

} // namespace answernum
