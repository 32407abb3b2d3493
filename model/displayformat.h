#pragma once
// The number and date format language of the result grid's columns, rendered in the German
// locale (thousands ".", decimals ","), independent of the process locale.
//
// Numbers: up to three sections "positive;negative;zero". An empty negative section means the
// positive one with a minus sign; a missing zero section means the positive one. Within a
// section: "0" and "#" digit places, "," between digit places groups thousands, "." starts the
// decimals, "\x" and "..." are literal text, a bare "%" multiplies by 100 and shows "%".
// Dates: d dd m mm yy yyyy h hh n nn s ss.
#include "common/datevalue.h"

#include <QString>

QString f_FormatNumber(double value, const QString& format);
QString f_FormatDate(DateValue value, const QString& format);
