/*
 * Converts the logger's 32-bit seconds count to calendar fields, QDateTime and display text, and
 * back. DeviceCalendar is the hub: each conversion passes through it, and its day and month count
 * from 0, so the Qt side adds or subtracts 1. Going to the calendar accepts any value, while the
 * way back checks ranges and can fail.
 */
#include "model/DeviceTime.h"

namespace {
constexpr quint32 SecondsPerDay = 86400;

const quint8 *MonthLengths(int year)
{
    // The leap-year lengths are the second dozen of the table.
    return DaysInMonthTable + (IsLeapYear(year) ? 12 : 0);
}

quint32 DaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}
} // namespace

bool IsLeapYear(int year)
{
    if (year % 4 != 0)
        return false;
    if (year % 100 != 0)
        return true;
    return year % 400 == 0;
}

DeviceCalendar DeviceTimeToCalendar(DeviceTime time)
{
    DeviceCalendar calendar{};
    const quint32 secondOfDay = time % SecondsPerDay;
    calendar.Seconds = quint8(secondOfDay % 60);
    calendar.Minutes = quint8(secondOfDay % 3600 / 60);
    calendar.Hours = quint8(secondOfDay / 3600);

    quint32 days = time / SecondsPerDay;
    calendar.WeekDay = quint8((days + 4) % 7); // 1970-01-01 was a Thursday

    int year = DeviceYearFirst;
    // Ends after at most 136 steps, as the largest 32-bit time falls in 2106.
    while (days >= DaysInYear(year)) {
        days -= DaysInYear(year);
        ++year;
    }
    const quint8 *lengths = MonthLengths(year);
    int month = 0;
    // days is now less than the year's length, so month stays within 0..11. Day 59 of 1970 loses
    // 31 and 28, leaving month 2, day 0: 1 March.
    while (days >= lengths[month]) {
        days -= lengths[month];
        ++month;
    }
    calendar.Year = quint16(year);
    calendar.Month = quint8(month);
    calendar.Day = quint8(days);
    return calendar;
}

bool CalendarToDeviceTime(const DeviceCalendar &c, DeviceTime &out)
{
    // The month must be checked before it indexes the length table below.
    if (c.Seconds >= 60 || c.Minutes >= 60 || c.Hours > 23 || c.Month > 11 || c.Day > 30)
        return false;
    if (c.Year < DeviceYearFirst || c.Year > DeviceYearLast)
        return false;
    const quint8 *lengths = MonthLengths(c.Year);
    // Day 28, the 29th, passes for February in a leap year only.
    if (c.Day >= lengths[c.Month])
        return false;

    quint32 days = c.Day;
    for (int month = 0; month < c.Month; ++month)
        days += lengths[month];
    for (int year = DeviceYearFirst; year < c.Year; ++year)
        days += DaysInYear(year);
    // Fits 32 bits because the year is at most 2099, whose last second is DeviceTimeLast.
    out = days * SecondsPerDay + c.Hours * 3600u + c.Minutes * 60u + c.Seconds;
    return true;
}

QDateTime DeviceDateTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, DeviceTimeSpec);
}

QDateTime DeviceTimeToDateTime(DeviceTime time)
{
    const DeviceCalendar c = DeviceTimeToCalendar(time);
    return DeviceDateTime(QDate(c.Year, c.Month + 1, c.Day + 1), QTime(c.Hours, c.Minutes, c.Seconds, 0));
}

// Works to whole seconds: milliseconds are dropped, and the time spec of dateTime is not looked
// at.
bool DateTimeToDeviceTime(const QDateTime &dateTime, DeviceTime &out)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Out-of-range fields would be cut by the byte-wide calendar record, so
    // they are refused before it is filled.
    if (!date.isValid() || !time.isValid() || date.year() < DeviceYearFirst || date.year() > DeviceYearLast)
        return false;
    DeviceCalendar calendar{};
    calendar.Year = quint16(date.year());
    calendar.Month = quint8(date.month() - 1);
    calendar.Day = quint8(date.day() - 1);
    calendar.Hours = quint8(time.hour());
    calendar.Minutes = quint8(time.minute());
    calendar.Seconds = quint8(time.second());
    return CalendarToDeviceTime(calendar, out);
}

QString DeviceTimeText(DeviceTime time)
{
    const DeviceCalendar c = DeviceTimeToCalendar(time);
    // One digit for each '0' of the pattern below, in the same order; the two must change
    // together, and with DeviceTimeFormat.
    const int digits[] = {(c.Day + 1) / 10, (c.Day + 1) % 10,  (c.Month + 1) / 10, (c.Month + 1) % 10,
                          c.Year / 1000,    c.Year / 100 % 10, c.Year / 10 % 10,   c.Year % 10,
                          c.Hours / 10,     c.Hours % 10,      c.Minutes / 10,     c.Minutes % 10};
    QChar text[16];
    const char pattern[] = "00.00.0000 00:00";
    int next = 0;
    for (int i = 0; i < 16; ++i)
        text[i] = pattern[i] == '0' ? QChar('0' + digits[next++]) : QChar(pattern[i]);
    return QString(text, 16);
}
