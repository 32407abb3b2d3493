#pragma once
// The date value the whole program computes with: days since 30 December 1899 as a double,
// the time of day as the fraction. The only place that converts to and from QDateTime.
#include <QDateTime>

using DateValue = double;

namespace datevalue {

// A local date/time (the value carries no zone) to a date value, from its date and time
// fields; without a valid date and time, 0.
DateValue fromDateTime(const QDateTime& local);
// The same from the date and time fields themselves.
DateValue fromDateAndTime(const QDate& date, const QTime& time);
// A date value to a local QDateTime, to the millisecond. A time that the local zone skips
// keeps its fields and comes back in UTC; a value that is no date (not finite, or beyond
// any calendar) gives an invalid QDateTime.
QDateTime toDateTime(DateValue value);
// The value's date and time fields as a UTC QDateTime, to the millisecond, with no look at
// the local zone (for a value that holds UTC); invalid for a value that is no date.
QDateTime toUtcDateTime(DateValue value);
DateValue fromDate(const QDate& date);
// The date of the value: its whole days, cut toward the epoch (-1.25 is 29.12.1899, as the
// fraction counts forward in the day on both sides of it). Invalid for a value with no date.
QDate toDate(DateValue value);
// The date value of a calendar time, or 0 for an impossible one.
DateValue make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace datevalue
