// The rules of a logger's settings, without an editor: pages, who may write,
// the time zone a logger is given, and a template's values within their limits.

#include "LoggerFixtures.h"
#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "session/SettingsRules.h"

#include <QtTest>

using namespace VialtoDataStruct;
using namespace SettingsRules;

// Lets Page, and with it QList<Page>, be a column of test data. The macro has to stand outside any
// namespace and before the first use of the type.
Q_DECLARE_METATYPE(SettingsRules::Page)

namespace {
// Both bits together mean configured and running. A logger with StatusConfigured alone has lost
// its clock and counts as writable again.
constexpr quint8 Done = StatusConfigured | StatusClockSet;

StateStruct StateOf(quint32 model, quint8 status, quint8 options = 0)
{
    // Zeroed first, so the rules under test see no other state than the three values given.
    StateStruct state{};
    state.model = model;
    state.status = status;
    state.options = options;
    return state;
}

// Stands for the start time already on show. ReadTemplate falls back on its parts where a
// template's value cannot be read.
const QDateTime shownStart = DeviceDateTime(QDate(2025, 6, 15), QTime(10, 30));
} // namespace

// The tables and their tests stand in pairs. Values in a row must have exactly the type of their
// column, hence the casts such as quint32(ModelNfc) and quint8(0); a plain int would be rejected
// by Qt Test at run time.
class TestSettingsRules : public QObject
{
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QList<Page>>("pages");
        QTest::newRow("NFC") << quint32(ModelNfc) << false << QList<Page>{Page::Common};
        QTest::newRow("NFC-A") << quint32(ModelNfcAlarm) << false << QList<Page>{Page::Common, Page::Alarm};
        QTest::newRow("USB-I") << quint32(ModelUsbProfile) << false << QList<Page>{Page::Common, Page::Profile};
        QTest::newRow("thermometer") << quint32(ModelThermometer) << false << QList<Page>{Page::Patient};
        // Service mode overrides the model: the alarm logger loses both of its usual pages and
        // gets the factory page.
        QTest::newRow("service mode") << quint32(ModelNfcAlarm) << true << QList<Page>{Page::Factory};
        // A code that belongs to no model gives an empty list, not the common page.
        QTest::newRow("unknown model") << quint32(9) << false << QList<Page>{};
    }
    void pages()
    {
        QFETCH(quint32, model);
        QFETCH(bool, service);
        QFETCH(QList<Page>, pages);
        QCOMPARE(PagesFor(model, service), pages);
    }

    void writable_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<quint8>("status");
        QTest::addColumn<bool>("settingsOnly");
        QTest::addColumn<bool>("savedFile");
        QTest::addColumn<bool>("writable");
        QTest::newRow("NFC new") << quint32(ModelNfcAlarm) << quint8(0) << false << false << true;
        // An NFC logger is closed to writing when it is configured and its clock is set. With the
        // clock lost it must be set up again, so it stays writable.
        QTest::newRow("NFC configured, clock lost") << quint32(ModelNfcAlarm) << quint8(StatusConfigured) << false << false << true;
        QTest::newRow("NFC configured and running") << quint32(ModelNfcAlarm) << Done << false << false << false;
        // For USB the status is 0 in this row and the next; what decides is whether the volume
        // offers settings only or an archive.
        QTest::newRow("USB SETTINGS.BIN") << quint32(ModelUsbAlarm) << quint8(0) << true << false << true;
        QTest::newRow("USB ARCHIVE.BIN") << quint32(ModelUsbAlarm) << quint8(0) << false << false << false;
        // Differs from the row "USB SETTINGS.BIN" by the file path alone. Data opened from a file
        // has no logger behind it to write to.
        QTest::newRow("saved file") << quint32(ModelUsbAlarm) << quint8(0) << true << true << false;
        // The same status closes an NFC alarm logger, but not the thermometer.
        QTest::newRow("thermometer") << quint32(ModelThermometer) << Done << false << false << true;
    }
    void writable()
    {
        QFETCH(quint32, model);
        QFETCH(quint8, status);
        QFETCH(bool, settingsOnly);
        QFETCH(bool, savedFile);
        QFETCH(bool, writable);
        LoggerStorageInfo storage;
        storage.SettingsOnly = settingsOnly;
        // A path marks the data as read from a saved file; for a connected logger it stays unset.
        if (savedFile)
            storage.FilePath = "/tmp/ARCHIVE.BIN";
        QCOMPARE(Writable(StateOf(model, status), storage), writable);
    }

    void timeZone_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<qint32>("hours");
        QTest::addColumn<quint32>("minutes");
        QTest::addColumn<int>("computer");
        QTest::addColumn<int>("shown");
        // The stored -3:30 is ignored for a writable logger, which will be given the computer's
        // zone of 330 minutes.
        QTest::newRow("writable takes the computer's") << true << -3 << 30u << 330 << 330;
        // The minutes are stored unsigned and take their sign from the hours, so with 0 hours
        // nothing west of UTC can be expressed. -30 therefore becomes -60, a full hour, and -10 in
        // the next row becomes 0.
        QTest::newRow("writable, half hour west rounds to an hour") << true << 0 << 0u << -30 << -60;
        QTest::newRow("writable, a few minutes west is UTC") << true << 0 << 0u << -10 << 0;
        // The limit is 14 * 60 + 59 = 899 minutes.
        QTest::newRow("writable, beyond 14:59 is clamped") << true << 0 << 0u << 1000 << 899;
        // The minutes count in the direction of the hours: -(3 * 60 + 30) = -210, not -180 + 30 =
        // -150.
        QTest::newRow("configured keeps its own") << false << -3 << 30u << 330 << -210;
        // Minutes are limited to 59 and not carried into the hours: 2 * 60 + 59 = 179, where 75
        // would give 195.
        QTest::newRow("stored minutes above 59") << false << 2 << 75u << 0 << 179;
        // Hours are limited before the sum: -20 becomes -14, and -14 * 60 = -840.
        QTest::newRow("stored hours beyond 14") << false << -20 << 0u << 0 << -840;
    }
    void timeZone()
    {
        QFETCH(bool, writable);
        QFETCH(qint32, hours);
        QFETCH(quint32, minutes);
        QFETCH(int, computer);
        QFETCH(int, shown);
        SettingsStruct::TSettings settings{};
        settings.utcHours = hours;
        settings.utcMinutes = minutes;
        QCOMPARE(TimeZoneMinutes(writable, settings, computer), shown);
    }

    // Unlike SeriesTemplate::Check, which refuses such values, ReadTemplate moves a number into
    // its range and leaves out what it cannot read. An empty QVariant in the last column means
    // that the value was not taken.
    void templateValuesWithinLimits_data()
    {
        QTest::addColumn<quint8>("options");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("period above") << quint8(0) << "PERIOD" << "600" << QVariant(60);
        QTest::newRow("period below") << quint8(0) << "PERIOD" << "0" << QVariant(1);
        QTest::newRow("delay") << quint8(0) << "DELAY" << " 30 " << QVariant(30);
        QTest::newRow("lines") << quint8(0) << "LINESPERPAGE" << "-5" << QVariant(1);
        QTest::newRow("not a number") << quint8(0) << "PERIOD" << "ten" << QVariant();
        // With no option bits the upper limit is 55. The next row has the extended range, where
        // 99.94 fits and is rounded to one decimal, 99.9.
        QTest::newRow("threshold normal range") << quint8(0) << "TUP" << "99.94" << QVariant(55.0);
        QTest::newRow("threshold extended range") << OptionExtendedRange << "TUP" << "99.94" << QVariant(99.9);
        QTest::newRow("threshold not finite") << quint8(0) << "TDOWN" << "nan" << QVariant();
        QTest::newRow("alarm duration") << quint8(0) << "TIMEUP" << "500" << QVariant(120);
        QTest::newRow("store mode in range") << quint8(0) << "STOREMODE" << "2" << QVariant(2);
        // A mode is a choice and not a quantity, so 3 is dropped and not moved to the nearest
        // mode, 2.
        QTest::newRow("store mode out of range") << quint8(0) << "STOREMODE" << "3" << QVariant();
    }
    void templateValuesWithinLimits()
    {
        QFETCH(quint8, options);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QVariant, read);
        const TemplateSettings settings =
            ReadTemplate({{key, text}}, StateOf(ModelNfcAlarm, 0, options), 3, shownStart);
        // Maps an attribute's name to the field it should have filled. A new row needs its key
        // here, or at() below throws.
        const std::map<QString, QVariant> values{
            {"PERIOD", settings.period ? QVariant(*settings.period) : QVariant()},
            {"DELAY", settings.delay ? QVariant(*settings.delay) : QVariant()},
            {"LINESPERPAGE", settings.linesPerPage ? QVariant(*settings.linesPerPage) : QVariant()},
            {"TUP", settings.alarmHigh ? QVariant(*settings.alarmHigh) : QVariant()},
            {"TDOWN", settings.alarmLow ? QVariant(*settings.alarmLow) : QVariant()},
            {"TIMEUP", settings.timeUp ? QVariant(*settings.timeUp) : QVariant()},
            {"STOREMODE", settings.storeMode ? QVariant(*settings.storeMode) : QVariant()}};
        QCOMPARE(values.at(key), read);
    }

    void templateTextsAndRanges()
    {
        // 80 letters are more than the owner's text may hold; the test expects the name cut to
        // OwnerTextLength, not dropped.
        const QString longName(80, QChar(u'Я'));
        const TemplateSettings read = ReadTemplate(
            {{"COMPANY", "Аптека\t№1"}, {"PERSON", longName}, {"T3", "-99"}, {"TIME3", "5000"}, {"ONCE3", "7"},
             {"MAX3", "0"}},
            StateOf(ModelNfcProfile, 0), 3, shownStart);
        QCOMPARE(read.company.value_or(QString()), QStringLiteral("Аптека№1"));
        QCOMPARE(read.person->size(), OwnerTextLength);
        QVERIFY(!read.product);
        // Attributes count ranges from 1 and the array from 0, so T3 lands in ranges[2]. -99 is
        // raised to the normal sensor's lower limit, -25.
        QCOMPARE(read.ranges[2].threshold.value_or(0), -25.0);
        QCOMPARE(read.ranges[2].duration.value_or(0), 3000);
        // Any number but 0 should switch the flag on, so 7 reads as true. The fallbacks in these
        // lines differ from the expected values, so a field left unset fails the comparison.
        QCOMPARE(read.ranges[2].once.value_or(false), true);
        QCOMPARE(read.ranges[2].above.value_or(true), false);
        // Attributes of the third range must not spill into the others.
        QVERIFY(!read.ranges[0].threshold);
    }

    void templateStartTime_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QDateTime>("start");
        // Absent parts start the year and the day; unreadable ones keep the shown start's.
        QTest::newRow("absent parts") << QString() << QString() << DeviceDateTime(QDate(2000, 1, 1), QTime(0, 0));
        QTest::newRow("given") << "26" << "7" << DeviceDateTime(QDate(2026, 1, 1), QTime(7, 0));
        // The year and hour come from shownStart, 2025 and 10. The month, day and minutes are
        // absent, not unreadable, so they become 1, 1 and 0, and the 30 minutes of shownStart do
        // not come through.
        QTest::newRow("unreadable") << "x" << "y" << DeviceDateTime(QDate(2025, 1, 1), QTime(10, 0));
    }
    void templateStartTime()
    {
        QFETCH(QString, year);
        QFETCH(QString, hours);
        QFETCH(QDateTime, start);
        QMap<QString, QString> values;
        // A null string means that the row leaves the attribute out. It must not be put in as an
        // empty value, which would be present but unreadable, a different case.
        if (!year.isNull())
            values["YEAR"] = year;
        if (!hours.isNull())
            values["HOURS"] = hours;
        const TemplateSettings read = ReadTemplate(values, StateOf(ModelNfc, 0), 3, shownStart);
        QCOMPARE(read.start.value_or(QDateTime()), start);
    }

    void impossibleStartTimeIsNotTaken()
    {
        // YEAR is absent and so counts as 2000, a leap year, but February has no 30th even then.
        // The start is left unset as a whole, not shifted into March.
        const TemplateSettings read =
            ReadTemplate({{"MONTH", "2"}, {"DATE", "30"}}, StateOf(ModelNfc, 0), 3, shownStart);
        QVERIFY(!read.start);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settingsrules.moc"
