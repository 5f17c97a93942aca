// logger-sim's scenario files, the statistics it computes as a logger would,
// and where its memory shows each block to the vendor functions.

#include "LoggerMemory.h"
#include "Scenario.h"
#include "SessionBlocks.h"

#include "model/ArchiveValues.h"
#include "model/DeviceText.h"
#include "model/StatisticsBlock.h"

#include <QtTest>

using namespace LoggerSim;

namespace {

// Checks the path from a scenario's text to the blocks a reader would see. The parser fills a
// Scenario or reports the line that stopped it, ComputeStatistics sums up a session, and
// LoggerMemory lays the sessions out as archive and statistics blocks served in quarters. The
// parsing tests work on text, the statistics tests on sessions built in code, and the last test
// runs a text through to memory. Parse only warns about a bad text and returns whatever was filled
// in, so the failure shows in the checks that follow.
Scenario Parse(const QString &text)
{
    Scenario scenario;
    QString error;
    if (!ParseScenario(text, scenario, error))
        qWarning("%s", qPrintable(error));
    return scenario;
}

// The calendar structure counts days and months from 0, so 1 May goes in as day 0 of month 4.
// DeviceTime counts seconds, which lets the tests add to it directly.
DeviceTime Time(int year, int month, int day, int hour, int minute)
{
    DeviceTime time = 0;
    CalendarToDeviceTime(
        {0, quint8(minute), quint8(hour), quint8(day - 1), quint8(month - 1), 0, quint16(year)}, time);
    return time;
}

// Fills in raw temperatures without flags; tests set violations and sensor errors on the samples
// afterwards. The session is left closed, the default of SessionScript, and a test that needs a
// running one clears that flag.
SessionScript Session(const QVector<double> &celsius, int interval = 10)
{
    SessionScript session;
    session.start = Time(2024, 5, 1, 0, 0);
    session.intervalMinutes = interval;
    for (double value : celsius)
        session.samples.append({LoggerFixtures::RawOf(value), false, false, 0});
    return session;
}

} // namespace

class TestLoggerSimScenario : public QObject
{
    Q_OBJECT

private slots:
    void readsTheBuiltInDemo();
    void readsLoggerSettingsAndFactory();
    void readsValues_data();
    void readsValues();
    void rejectsWithTheLine_data();
    void rejectsWithTheLine();
    void computesStatistics();
    void meanKineticTemperature_data();
    void meanKineticTemperature();
    void registersProfileViolations();
    void placesBlocksInMemory();
};

void TestLoggerSimScenario::readsTheBuiltInDemo()
{
    // Qt does not register resources by itself when they are linked in from a static library.
    // Without this call the file below would then not be found.
    Q_INIT_RESOURCE(loggersim);
    Scenario demo;
    QString error;
    QVERIFY2(LoadScenario(QStringLiteral(":/logger-sim/demo.scenario"), demo, error), qPrintable(error));
    QCOMPARE(demo.state.model, quint32(ModelNfcAlarm));
    QCOMPARE(demo.chip, TagChip::Plus2k);
    QCOMPARE(demo.sessions.size(), 3);
    QVERIFY(demo.sessions[0].closed && demo.sessions[1].closed && demo.Recording());
    // The recording mode has to agree with the last session being open, or the state would
    // contradict the archive.
    QCOMPARE(demo.state.status & VialtoDataStruct::StatusModeMask,
             int(VialtoDataStruct::StatusModeRecording));
    QVERIFY(demo.state.status & VialtoDataStruct::StatusConfigured);
    QVERIFY(demo.state.options & VialtoDataStruct::OptionViolationsRecorded);
    QCOMPARE(FromDeviceText(demo.settings.company), QStringLiteral("ООО «Северфарм»"));
    QCOMPARE(demo.settings.alarm.alarmHigh, 8.0f);
    int violations = 0;
    for (const SessionScript &session : demo.sessions)
        for (const Sample &sample : session.samples)
            violations += sample.violation ? 1 : 0;
    QVERIFY(violations > 0);
}

void TestLoggerSimScenario::readsLoggerSettingsAndFactory()
{
    const Scenario scenario =
        Parse(QStringLiteral("# a comment\n"
                             "[logger]\nmodel = 13\nfirmware = 2.17\nserial = 123\n"
                             "uid = 04:a1:b2:c3:d4:e5:80\nclock = 2024-03-15 10:30:15\n"
                             "options = extended-range\next-status = 0x14\n"
                             "[settings]\nstart = 2024-04-02 07:45\ntime-zone = -03:30\n"
                             "range2 = above once 8.5 45\nrange8 = below summary -1.0 10\n"
                             "[factory]\npoint1 = 40.0 39.5\n"));
    const VialtoDataStruct::StateStruct &state = scenario.state;
    // The major number sits in the upper 16 bits and the minor in the lower, so 2.17 becomes
    // 0x00020011.
    QCOMPARE(state.version, quint32(2 << 16 | 17));
    // Time takes no seconds, so the 15 of 10:30:15 are added.
    QCOMPARE(state.time, Time(2024, 3, 15, 10, 30) + 15);
    QCOMPARE(state.options, quint8(VialtoDataStruct::OptionExtendedRange));
    QCOMPARE(state.extStatus, quint8(0x14));
    // Without a status line: memory and sensor OK, clock set, configured by the settings section.
    QCOMPARE(state.status, quint8(0xF0));
    QCOMPARE(scenario.uid, QByteArray::fromHex("04A1B2C3D4E580"));
    const auto &settings = scenario.settings;
    // A start given as a date turns off the start by button.
    QCOMPARE(settings.startByButton, 0u);
    // Unlike the calendar structure in Time, the settings count day and month from 1, and keep the
    // year as two digits.
    QCOMPARE(settings.startDay, 2);
    QCOMPARE(settings.startMonth, 4);
    QCOMPARE(settings.startYear, 24);
    QCOMPARE(settings.startHour, 7);
    QCOMPARE(settings.startMinute, 45);
    // The sign is carried by the hours alone: -03:30 is stored as -3 and an unsigned 30.
    QCOMPARE(settings.utcHours, -3);
    QCOMPARE(settings.utcMinutes, 30u);
    // Ranges are numbered from 1 in the text and from 0 in memory, so range2 is range[1].
    QCOMPARE(settings.profile.range[1].flags, quint8(ProfileRangeAbove | ProfileRangeOnce));
    QCOMPARE(settings.profile.range[1].threshold, 8.5f);
    QCOMPARE(settings.profile.range[1].duration, 45);
    // Below and summary are the absence of the Above and Once flags, so this range has no flag set
    // although it is configured.
    QCOMPARE(settings.profile.range[7].flags, quint8(0));
    QCOMPARE(scenario.factory.p1Measured, 39.5f);
    QCOMPARE(scenario.factory.serial, 123); // the logger's serial unless the factory section names one
}

void TestLoggerSimScenario::readsValues_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QVector<quint16>>("raw");
    QTest::addColumn<QVector<quint8>>("violation");
    QTest::addColumn<QVector<bool>>("sensorError");

    // A raw value counts tenths of a degree from -50: (4.5 + 50) * 10 = 545.
    QTest::newRow("one value") << "4.5" << QVector<quint16>{545} << QVector<quint8>{0}
                               << QVector<bool>{false};
    QTest::newRow("repeated") << "-5*3" << QVector<quint16>{450, 450, 450} << QVector<quint8>{0, 0, 0}
                              << QVector<bool>{false, false, false};
    // The count includes both ends of the ramp: three values from 2.0 to 3.0 are 2.0, 2.5 and 3.0.
    QTest::newRow("ramp") << "2.0..3.0*3" << QVector<quint16>{520, 525, 530} << QVector<quint8>{0, 0, 0}
                          << QVector<bool>{false, false, false};
    // 2047 is the highest raw value accepted, which makes 154.7 the upper end.
    QTest::newRow("ends of the range")
        << "-50 154.7" << QVector<quint16>{0, 2047} << QVector<quint8>{0, 0} << QVector<bool>{false, false};
    // The digits after v name ranges, each with its own bit: 13 gives bits 0 and 2, or 0x05. A
    // bare v means range 1. The letter e marks a sensor error and leaves the temperature as it is.
    QTest::newRow("violation, ranges, error")
        << "9v 9v13 9e" << QVector<quint16>{590, 590, 590} << QVector<quint8>{0x01, 0x05, 0}
        << QVector<bool>{false, false, true};
    // A flag after the ramp applies to all its values, and a count of 2 leaves just the two ends.
    QTest::newRow("flags on a ramp") << "8..9v2*2" << QVector<quint16>{580, 590}
                                     << QVector<quint8>{0x02, 0x02} << QVector<bool>{false, false};
}

void TestLoggerSimScenario::readsValues()
{
    QFETCH(QString, values);
    QFETCH(QVector<quint16>, raw);
    QFETCH(QVector<quint8>, violation);
    QFETCH(QVector<bool>, sensorError);

    const Scenario scenario =
        Parse(QStringLiteral("[logger]\nmodel = 13\n[session]\nvalues = %1\n").arg(values));
    QCOMPARE(scenario.sessions.size(), 1);
    const QVector<Sample> &samples = scenario.sessions[0].samples;
    // Checked first, because a mismatch ends the test here, before the loop could index past the
    // end of the shorter list.
    QCOMPARE(samples.size(), raw.size());
    for (int i = 0; i < samples.size(); ++i) {
        QCOMPARE(samples[i].raw, raw[i]);
        QCOMPARE(samples[i].violation, violation[i]);
        QCOMPARE(samples[i].sensorError, sensorError[i]);
    }
}

void TestLoggerSimScenario::rejectsWithTheLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown section") << "[logger]\nmodel = 12\n[battery]\n"
                                     << "line 3: unknown section";
    QTest::newRow("unknown key") << "[logger]\nmodel = 12\ncolour = red\n"
                                 << "line 3: unknown key";
    QTest::newRow("key before a section") << "model = 12\n"
                                          << "line 1: a key before";
    QTest::newRow("model out of range") << "[logger]\nmodel = 14\n"
                                        << "line 2: model";
    // 155 would be raw 2050, past 2047. The message quotes the one value at fault, not the whole
    // list.
    QTest::newRow("value above the raw range") << "[logger]\nmodel = 12\n[session]\nvalues = 4 155\n"
                                               << "line 4: \"155\"";
    QTest::newRow("ramp without a count") << "[logger]\nmodel = 12\n[session]\nvalues = 1..2\n"
                                          << "line 4:";
    // A comma is not a decimal separator here, so the text is refused rather than split into 4 and
    // 5.
    QTest::newRow("not a value") << "[logger]\nmodel = 12\n[session]\nvalues = 4,5\n"
                                 << "line 4: \"4,5\"";
    // The fault lies in having a session at all, so the message names the line of the section and
    // not that of its values.
    QTest::newRow("sessions of the thermometer") << "[logger]\nmodel = 4\n[session]\nvalues = 36.6\n"
                                                 << "line 3: model 4 keeps no archive";
    // The parser can tell that an open session is not the last one when the next header comes, so
    // that header's line is reported.
    QTest::newRow("recording before the last") << "[logger]\nmodel = 12\n[session]\nclosed = no\n[session]\n"
                                               << "line 5: only the last session";
    QTest::newRow("low battery in three-byte records") << "[logger]\nmodel = 13\n[session]\nvalues = 4b\n"
                                                       << "line 3: three-byte records";
    QTest::newRow("patient of a logger") << "[logger]\nmodel = 12\n[patient]\nname = X\n"
                                         << "line 4:";
    // The set of known keys depends on the model, so a key of the alarm settings is reported like
    // a misspelt one.
    QTest::newRow("alarm key of a base model") << "[logger]\nmodel = 11\n[settings]\nalarm-high = 8\n"
                                               << "line 4: unknown key \"alarm-high\"";
    // 64 Cyrillic letters, one more than the 63 allowed.
    QTest::newRow("text too long")
        << QStringLiteral("[logger]\nmodel = 11\n[settings]\ncompany = %1\n").arg(QString(64, QChar(0x0416)))
        << "line 4: company holds at most 63";
    // 2024 is a leap year, so 29 February would pass and the 30th does not.
    QTest::newRow("no such day") << "[logger]\nmodel = 11\nclock = 2024-02-30 10:00\n"
                                 << "line 3:";
    QTest::newRow("short uid") << "[logger]\nmodel = 11\nuid = 04 A1 B2\n"
                               << "line 3: uid";
}

void TestLoggerSimScenario::rejectsWithTheLine()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    Scenario scenario;
    QString error;
    QVERIFY(!ParseScenario(text, scenario, error));
    // Only the beginning is compared, which pins the line number and leaves the rest of the
    // wording free.
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestLoggerSimScenario::computesStatistics()
{
    SessionScript session = Session({2.0, 4.0, 6.0, 100.0});
    session.samples[3].sensorError = true; // counted, but not a temperature
    session.samples[1].violation = 1;
    const LoggerFixtures::Statistics alarm =
        ComputeStatistics(session, 7, ModelNfcAlarm, VialtoDataStruct::SettingsStruct::TSettings{}, 3, 4);
    QCOMPARE(alarm.session, quint32(7));
    // The sample with the sensor error is included here, while its 100 degrees stay out of the
    // minimum, the maximum and the average: (2 + 4 + 6) / 3 = 4.
    QCOMPARE(alarm.valuesCount, quint32(4));
    QCOMPARE(alarm.tMin, 2.0f);
    QCOMPARE(alarm.tMax, 6.0f);
    QCOMPARE(alarm.tAvg, 4.0f);
    QCOMPARE(alarm.sessionStart, session.start);
    // The end is the time of the last sample, so four samples lie three intervals of 600 s apart.
    QCOMPARE(alarm.sessionEnd, session.start + 3 * 600);
    QCOMPARE(alarm.closed, quint8(1));
    QCOMPARE(alarm.firstBlock, quint32(3));
    QCOMPARE(alarm.lastBlock, quint32(4));
    QCOMPARE(alarm.violationFlag, quint32(1));

    session.closed = false;
    const LoggerFixtures::Statistics base =
        ComputeStatistics(session, 7, ModelNfc, VialtoDataStruct::SettingsStruct::TSettings{}, 3, 4);
    // While a session is running, its statistics carry this marker in place of the number 7 that
    // was passed in.
    QCOMPARE(base.session, SessionInProgress);
    QCOMPARE(base.closed, quint8(0));
    QCOMPARE(base.violationFlag, quint32(0)); // no alarm function
}

void TestLoggerSimScenario::meanKineticTemperature_data()
{
    QTest::addColumn<QVector<double>>("celsius");
    QTest::addColumn<double>("mkt");

    QTest::newRow("constant") << QVector<double>{5.0, 5.0, 5.0} << 5.0;
    // 10000 / -ln((exp(-10000 / 273.15) + exp(-10000 / 303.15)) / 2) - 273.15
    QTest::newRow("0 and 30 degC") << QVector<double>{0.0, 30.0} << 23.9936;
    // With no samples there is nothing to average, and the result is 0 rather than the outcome of
    // a division by zero.
    QTest::newRow("none") << QVector<double>{} << 0.0;
}

void TestLoggerSimScenario::meanKineticTemperature()
{
    QFETCH(QVector<double>, celsius);
    QFETCH(double, mkt);
    // The expected values are given to four decimals at most, so the comparison allows 0.001.
    QVERIFY2(qAbs(MeanKineticTemperature(celsius) - mkt) < 1e-3,
             qPrintable(QString::number(MeanKineticTemperature(celsius))));
}

void TestLoggerSimScenario::registersProfileViolations()
{
    // Range 1 counts once: two runs, two violations. Range 3 counts in sum: one violation of 30 minutes.
    SessionScript session = Session({9, 9, 5, 9, 5, -3, 5, -3, -3}, 10);
    // The bits are set by hand, since ComputeStatistics takes the violations from the samples. The
    // settings decide how they are grouped.
    for (int i : {0, 1, 3})
        session.samples[i].violation |= 0x01;
    for (int i : {5, 7, 8})
        session.samples[i].violation |= 0x04;
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    // Range 3, range[2], keeps zero flags, which means below and counted in sum.
    settings.profile.range[0].flags = ProfileRangeOnce | ProfileRangeAbove;
    const LoggerFixtures::Statistics s = ComputeStatistics(session, 1, ModelNfcProfile, settings, 0, 0);
    QCOMPARE(s.violationCount, 3);
    // Checked before the entries are indexed. Inside the lambda a failing QCOMPARE would leave
    // just the lambda and not the test.
    QCOMPARE(s.violations.size(), 3);
    const auto check = [&](int i, int sample, int minutes, int rangeIndex) {
        QCOMPARE(s.violations[i].time, session.start + DeviceTime(sample * 600));
        QCOMPARE(s.violations[i].Duration(), minutes);
        QCOMPARE(s.violations[i].RangeIndex(), rangeIndex);
    };
    // Samples 0 and 1 form one run of 2 * 10 minutes. Sample 2 is back in range, so sample 3
    // begins a second violation of 10 minutes.
    check(0, 0, 20, 0);
    check(1, 3, 10, 0);
    // Samples 5, 7 and 8 are added up to 3 * 10 minutes across the gap at sample 6, and the
    // violation is dated to the first of them.
    check(2, 5, 30, 2);
}

void TestLoggerSimScenario::placesBlocksInMemory()
{
    // 130 + 10 values closed, 125 still recording: blocks 0-1, 2, 3 and the newest one in RAM.
    const Scenario scenario = Parse(QStringLiteral("[logger]\nmodel = 12\n"
                                                   "[session]\nvalues = 4*130\n[session]\nvalues = 5*10\n"
                                                   "[session]\nclosed = no\nvalues = 6*125\n"
                                                   "[faults]\nbroken-crc = statistics 1\n"));
    // A block holds 123 of these records: 130 values fill block 0 and put 7 in block 1, 10 go to
    // block 2, and 125 fill block 3 and leave 2 in RAM.
    const LoggerMemory memory(scenario);
    const VialtoDataStruct::StateStruct state = memory.State();
    // Counts the stored blocks 0 to 3. The block in RAM is not included, though its records are in
    // the 265 below.
    QCOMPARE(state.archiveBlocks, quint32(4));
    QCOMPARE(state.sessions, quint32(3));
    QCOMPARE(state.records, quint32(265));

    // Puts a block together from its four quarters of 64 bytes, the way a reader has to fetch it.
    // If one quarter is refused, the block counts as absent.
    const auto block = [&](MemoryArea area, quint32 number) {
        ArcBlock result{};
        for (quint32 part = 0; part < 4; ++part) {
            const std::optional<QByteArray> quarter = memory.Quarter(area, number * 4 + part);
            if (!quarter)
                return std::optional<ArcBlock>();
            std::memcpy(reinterpret_cast<char *>(&result) + part * 64, quarter->constData(), 64);
        }
        return std::optional<ArcBlock>(result);
    };
    const std::optional<ArcBlock> data3 = block(MemoryArea::Archive, 3);
    const std::optional<ArcBlock> ram = block(MemoryArea::Archive, ArchiveLastBlock);
    // The newest block can be read under ArchiveLastBlock but not under its own number 4.
    QVERIFY(data3 && ram && !block(MemoryArea::Archive, 4));
    QCOMPARE(data3->Session(), quint32(3));
    QCOMPARE(data3->recordCount, quint8(123));
    QCOMPARE(ram->Session(), quint32(3));
    QCOMPARE(ram->recordCount, quint8(2));
    // The scenario names no interval, so this also relies on the default of one minute: 123
    // records later is 123 * 60 s.
    QCOMPARE(ram->StartTime(), data3->StartTime() + 123 * 60);

    const std::optional<ArcBlock> first = block(MemoryArea::Statistics, 0);
    const std::optional<ArcBlock> second = block(MemoryArea::Statistics, 1);
    const std::optional<ArcBlock> current = block(MemoryArea::Statistics, StatisticsLastBlock);
    // Only closed sessions have a numbered statistics block, here 0 and 1. The running one is
    // found under StatisticsLastBlock.
    QVERIFY(first && second && current && !block(MemoryArea::Statistics, 2));
    // The fault names statistics block 1, counted from 0, so the second block alone fails its CRC.
    QVERIFY(first->CrcMatches() && !second->CrcMatches() && current->CrcMatches());
    QCOMPARE(DecodeStatisticsBlock(*first)->lastBlock, quint32(1));
    // Decoding does not depend on the CRC: the spoiled block still gives its fields.
    QCOMPARE(DecodeStatisticsBlock(*second)->firstBlock, quint32(2));
    QCOMPARE(DecodeStatisticsBlock(*current)->session, SessionInProgress);
    QCOMPARE(DecodeStatisticsBlock(*current)->firstBlock, quint32(3));
    // The range of the running session takes in the block in RAM, which has the next number after
    // the stored 0 to 3.
    QCOMPARE(DecodeStatisticsBlock(*current)->lastBlock, quint32(4));
}

QTEST_MAIN(TestLoggerSimScenario)
#include "tst_loggersim_scenario.moc"
