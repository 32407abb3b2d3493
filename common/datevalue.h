#pragma once
// The date value the whole program computes with: days since 30 December 1899 as a double,
// the time of day as the fraction. The only place that converts to and from QDateTime.
#include <QDateTime>

using DateValue = double;

namespace datevalue {

// A local date/time (the value carries no zone) to a date value; invalid gives 0.
DateValue fromDateTime(const QDateTime& local);
// A date value to a local QDateTime, to the millisecond.
QDateTime toDateTime(DateValue value);
DateValue fromDate(const QDate& date);
// Whole days part, rounded toward the epoch as the platform's Int does (floor).
QDate toDate(DateValue value);
// The date value of a calendar time, or 0 for an impossible one.
DateValue make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace datevalue
