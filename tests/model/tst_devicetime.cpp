/*
 * Checks the conversion of device time, seconds since 1970-01-01 without a time zone, to and from
 * calendar fields, QDateTime and text. Converting to a calendar works for the whole 32-bit range,
 * while converting back accepts 1970 to 2099 and refuses the rest. The converters back return a
 * bool and write their output only on success, which the tests check with a preset value. The
 * round trip over each day joins both directions.
 */
#include "model/DeviceTime.h"

#include <QTest>

// Needed so that QtTest can hold a DeviceCalendar in a data column and QFETCH can take it out
// again.
Q_DECLARE_METATYPE(DeviceCalendar)

namespace {
// Builds the zero-based month and day that the device structure uses: February 29th is stored as
// month 1, day 28. Nothing is checked here, so impossible dates reach the converter. WeekDay stays
// 0 even where that is wrong, and rows such as the epoch, a Thursday, are still valid, so the
// converter must ignore it.
DeviceCalendar Calendar(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0)
{
    // month and day 1-based here, as people write dates
    DeviceCalendar c{};
    c.Year = quint16(year);
    c.Month = quint8(month - 1);
    c.Day = quint8(day - 1);
    c.Hours = quint8(hours);
    c.Minutes = quint8(minutes);
    c.Seconds = quint8(seconds);
    return c;
}
} // namespace

class TestDeviceTime : public QObject
{
    Q_OBJECT
private slots:
    void leapYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("2019") << 2019 << false;
        QTest::newRow("2020") << 2020 << true;
        // Century years are leap years only when divisible by 400, which sets 1900 and 2100 apart
        // from 2000.
        QTest::newRow("1900 century") << 1900 << false;
        QTest::newRow("2000 fourth century") << 2000 << true;
        QTest::newRow("2100 century") << 2100 << false;
    }
    void leapYears()
    {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(IsLeapYear(year), leap);
    }

    void text_data()
    {
        QTest::addColumn<quint32>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("epoch") << 0u << "01.01.1970 00:00";
        QTest::newRow("leap day 2000") << 951782400u << "29.02.2000 00:00";
        // Many European clocks skip 02:30 on this date. The text must still show it, which fails
        // if the value passes through local time.
        QTest::newRow("spring-forward hour in Europe") << 1711852200u << "31.03.2024 02:30";
        // The text stops at minutes and drops the 59 seconds; it does not round up to the next
        // year.
        QTest::newRow("last second") << 4102444799u << "31.12.2099 23:59";
    }
    void text()
    {
        QFETCH(quint32, time);
        QFETCH(QString, expected);
        QCOMPARE(DeviceTimeText(time), expected);
    }

    // Week days count from Sunday as 0, so the epoch, a Thursday, is 4. The last two rows lie past
    // 2099 and must still convert in this direction.
    void toCalendar_data()
    {
        QTest::addColumn<quint32>("time");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("weekDay");
        QTest::newRow("epoch") << 0u << "1970-01-01 00:00:00" << 4;
        QTest::newRow("leap day 2000") << 951782400u << "2000-02-29 00:00:00" << 2;
        QTest::newRow("last second") << 4102444799u << "2099-12-31 23:59:59" << 4;
        QTest::newRow("beyond 2099") << 4107456000u << "2100-02-28 00:00:00" << 0;
        QTest::newRow("largest value") << 0xFFFFFFFFu << "2106-02-07 06:28:15" << 0;
    }
    void toCalendar()
    {
        QFETCH(quint32, time);
        QFETCH(QString, expected);
        QFETCH(int, weekDay);
        const DeviceCalendar c = DeviceTimeToCalendar(time);
        // Month and day are zero-based in the structure, hence the + 1 before they are compared
        // with a written date.
        QCOMPARE(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", c.Year, c.Month + 1, c.Day + 1, c.Hours,
                                   c.Minutes, c.Seconds),
                 expected);
        QCOMPARE(int(c.WeekDay), weekDay);
    }

    void fromCalendar_data()
    {
        QTest::addColumn<DeviceCalendar>("calendar");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("time");
        QTest::newRow("epoch") << Calendar(1970, 1, 1) << true << 0u;
        QTest::newRow("last second") << Calendar(2099, 12, 31, 23, 59, 59) << true << 4102444799u;
        QTest::newRow("2020-02-29") << Calendar(2020, 2, 29) << true << 1582934400u;
        QTest::newRow("2019-02-29") << Calendar(2019, 2, 29) << false << 0u;
        // The date exists, but the accepted range ends with 2099.
        QTest::newRow("2100-02-28") << Calendar(2100, 2, 28) << false << 0u;
        QTest::newRow("1969-12-31") << Calendar(1969, 12, 31) << false << 0u;
        QTest::newRow("April 31st") << Calendar(2024, 4, 31) << false << 0u;
        QTest::newRow("month 13") << Calendar(2024, 13, 1) << false << 0u;
        QTest::newRow("hour 24") << Calendar(2024, 1, 1, 24) << false << 0u;
        QTest::newRow("minute 60") << Calendar(2024, 1, 1, 0, 60) << false << 0u;
        QTest::newRow("second 60") << Calendar(2024, 1, 1, 0, 0, 60) << false << 0u;
    }
    void fromCalendar()
    {
        QFETCH(DeviceCalendar, calendar);
        QFETCH(bool, valid);
        QFETCH(quint32, time);
        // A nonzero start value reveals a failed conversion that stores 0.
        DeviceTime out = 12345;
        QCOMPARE(CalendarToDeviceTime(calendar, out), valid);
        QCOMPARE(out, valid ? time : 12345u); // untouched on failure
    }

    void everyDayRoundTrips()
    {
        // One time of day per date, moving through the day, so that every
        // date of the range and every hour, minute and second are exercised.
        const quint32 days = (DeviceTimeLast + 1) / 86400;
        for (quint32 day = 0; day < days; ++day) {
            // 7919 shares no factor with 86400, so no two days of the range get the same time of
            // day. Day 11, for example, gives 87109 % 86400 = 709, which is 00:11:49.
            const DeviceTime time = day * 86400 + (day * 7919) % 86400;
            const DeviceCalendar c = DeviceTimeToCalendar(time);
            DeviceTime back = 0;
            QVERIFY2(CalendarToDeviceTime(c, back), qPrintable(QString::number(time)));
            QCOMPARE(back, time);
            // Day 0 is a Thursday, 4, so day 3 gives 7 % 7 = 0, a Sunday.
            QCOMPARE(int(c.WeekDay), int((day + 4) % 7));
        }
    }

    void beyond2099DoesNotConvertBack()
    {
        DeviceTime out = 0;
        QVERIFY(!CalendarToDeviceTime(DeviceTimeToCalendar(4107456000u), out));
    }

    void toDateTime()
    {
        // QDateTime compares instants, so a result built in local time would fail here on a
        // machine whose zone is not UTC.
        QCOMPARE(DeviceTimeToDateTime(951782400u), QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC));
        QCOMPARE(DeviceTimeToDateTime(4102444799u).toString("dd.MM.yyyy hh:mm:ss"),
                 QString("31.12.2099 23:59:59"));
    }

    // The date and time fields are taken as written, whatever their time specification: the local
    // and the UTC form of 2000-02-29 00:00 give the same number. An invalid QDateTime is refused
    // like one out of range.
    void fromDateTime_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("time");
        QTest::newRow("last second") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << true
                                     << 4102444799u;
        QTest::newRow("leap day") << QDateTime(QDate(2000, 2, 29), QTime(0, 0)) << true << 951782400u;
        QTest::newRow("utc fields taken as they are")
            << QDateTime(QDate(2000, 2, 29), QTime(0, 0), Qt::UTC) << true << 951782400u;
        QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)) << false << 0u;
        QTest::newRow("2100") << QDateTime(QDate(2100, 1, 1), QTime(0, 0)) << false << 0u;
        QTest::newRow("invalid") << QDateTime() << false << 0u;
    }
    void fromDateTime()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(bool, valid);
        QFETCH(quint32, time);
        DeviceTime out = 777;
        QCOMPARE(DateTimeToDeviceTime(dateTime, out), valid);
        QCOMPARE(out, valid ? time : 777u);
    }
};

QTEST_APPLESS_MAIN(TestDeviceTime)
#include "tst_devicetime.moc"
