#pragma once

// The logger's clock: seconds since 1970-01-01 00:00:00 of its own wall-clock
// calendar, with no time zone and no daylight saving, valid for 1970..2099.
// Record times, start times and the clock register all use it.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

using DeviceTime = quint32;

struct DeviceCalendar
{
    quint8 Seconds; // 0..59
    quint8 Minutes; // 0..59
    quint8 Hours;   // 0..23
    quint8 Day;     // 0-based day of the month, 0..30
    quint8 Month;   // 0-based month, 0 = January
    quint8 WeekDay; // 0 = Sunday; produced from a DeviceTime, ignored on input
    quint16 Year;   // 1970..2099
};

constexpr quint16 DeviceYearFirst = 1970;
constexpr quint16 DeviceYearLast = 2099;
constexpr DeviceTime DeviceTimeLast = 4102444799u; // 2099-12-31 23:59:59

// Month lengths of a common year, then of a leap year.
inline constexpr quint8 DaysInMonthTable[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                                                31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int year);

// Every 32-bit value maps to a date, also beyond 2099.
DeviceCalendar DeviceTimeToCalendar(DeviceTime time);
// False, leaving out untouched, when a field is out of range.
bool CalendarToDeviceTime(const DeviceCalendar &calendar, DeviceTime &out);

// A logger wall-clock time as a QDateTime: the logger's calendar fields in
// UTC spec, since the logger's clock has no daylight saving and a local time
// in the computer's daylight-saving gap would be invalid. Format it; never
// convert it to another zone.
constexpr Qt::TimeSpec DeviceTimeSpec = Qt::UTC;
QDateTime DeviceDateTime(const QDate &date, const QTime &time);
QDateTime DeviceTimeToDateTime(DeviceTime time);
// Takes the QDateTime's own date and time fields; false outside 1970..2099.
bool DateTimeToDeviceTime(const QDateTime &dateTime, DeviceTime &out);

// How every time of the logger is shown and read back from a shown text.
constexpr char DeviceTimeFormat[] = "dd.MM.yyyy hh:mm";
// The time as DeviceTimeFormat gives it, written from the calendar fields
// directly: an archive table formats tens of thousands of them, and the
// logger's wall clock has no daylight saving, so a time that the desktop's
// zone skips still shows.
QString DeviceTimeText(DeviceTime time);
