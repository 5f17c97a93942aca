// The settings editor against the logger simulator through a real pcscd: what
// the editor shows is what reaches the logger, the clock goes first, a
// configured logger is refused, the storage command and the factory page work.

#include "FakeDialogs.h"
#include "LinkOnReader.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"
#include "SimulatorProcess.h"
#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "panels/TSettings.h"
#include "resources/Resources.h"
#include "session/LoggerSession.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

using namespace VialtoDataStruct;

namespace {
const QDateTime computerNow(QDate(2025, 3, 10), QTime(9, 15, 0), Qt::OffsetFromUTC, 2 * 3600);

const QString unconfiguredAlarmLogger = QStringLiteral(R"([logger]
model = 12
serial = 204517
status = memory-ok sensor-ok
clock = 2024-01-01 00:00
[settings]
company = ООО «Северфарм»
product = Вакцина
person = Петрова А.А.
period = 10
delay = 5
start = button
lines-per-page = 40
time-zone = +03:00
alarm-high = 8.0
alarm-low = 2.0
time-up = 30
time-down = 15
store-mode = all
)");

QString AlarmLoggerWithStatus(const QString &status)
{
    return QString(unconfiguredAlarmLogger).replace("status = memory-ok sensor-ok", "status = " + status);
}

// Where a write frame starts inside the SRAM packet of a FAST_WRITE APDU.
int IndexOfWrite(const QList<QByteArray> &apdus, const RegisterMap::Area &area)
{
    const QByteArray frameStart =
        QByteArray::fromHex("F710") + char(area.start >> 8) + char(area.start & 0xFF);
    for (int i = 0; i < apdus.size(); ++i)
        if (apdus[i].startsWith(QByteArray::fromHex("FFEF000043A6F0FF")) && apdus[i].mid(9, 4) == frameStart)
            return i;
    return -1;
}
} // namespace

// The editor on the program's own link, on the simulator's reader.
struct EditorOnReader
{
    EditorOnReader()
    {
        SystemClock::Install([] { return computerNow; });
        FindReaderOnLink(link, SimulatorProcess::ReaderName());
        editor.Retranslate();
    }
    ~EditorOnReader() { SystemClock::Install(nullptr); }

    bool ReadState()
    {
        session.PollState(false);
        return session.LastStateError() == 0;
    }
    // What the logger holds now, read afresh over the link (settings, or the factory image in service mode).
    bool ReadBack()
    {
        QSignalSpy read(&session, &LoggerSession::SettingsRead);
        SessionTestPeer::Settings(session) = SettingsStruct::TSettings{};
        SessionTestPeer::Factory(session) = TManufactureSettings{};
        return session.ReadSettings() && read.size() == 1 && read[0][0].toUInt() == 0;
    }
    bool Open()
    {
        if (!ReadState() || !editor.ReadFromNfc() || editor.LastError() != 0)
            return false;
        editor.ShowSettings();
        return true;
    }
    bool PortOpen() { return link.Worker()->Client().Port().isOpen(); }
    template <class T> T *Find(const char *name) const { return editor.findChild<T *>(name); }
    // A write holds the link while the logger restarts (and the editor reads back after it).
    void Click(const char *button)
    {
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!session.Busy(), 5000);
    }

    FakeDialogs dialogs;
    LoggerLink link{LoggerLink::Threading::CallerThread};
    LoggerSession session{&link};
    const StateStruct &state = session.State();
    QStringList storeModes{"все значения", "значения с нарушениями", "без значений"};
    TSettings editor{&session, &storeModes};
};

class TestE2eSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init() { REQUIRE_VIRTUAL_READER(); }
    void whatTheEditorShowsReachesTheLogger();
    void configuredLoggerIsRefused();
    void storageModeCommand();
    void factoryPageInServiceMode();
    void thermometerPatient();
    void tagLeavesDuringTheWrite();
};

void TestE2eSettings::whatTheEditorShowsReachesTheLogger()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, unconfiguredAlarmLogger);
    EditorOnReader f;
    QVERIFY(f.Open());
    QCOMPARE(f.Find<QLineEdit>("companyEdit")->text(), QStringLiteral("ООО «Северфарм»"));

    // What the logger will hold: its own image with the user's changes and the computer's time zone.
    SettingsStruct::TSettings expected = SessionTestPeer::Settings(f.session);
    f.Find<QLineEdit>("personEdit")->setText("Сидоров Б.Б.");
    f.Find<QSpinBox>("periodSpin")->setValue(5);
    f.Find<QDoubleSpinBox>("alarmLowSpin")->setValue(-2.5);
    f.Find<QComboBox>("storeModeCombo")->setCurrentIndex(SettingsStruct::StoreModeViolations);
    ToDeviceText(QStringLiteral("Сидоров Б.Б."), expected.person);
    expected.period = 5;
    expected.alarm.alarmLow = -2.5f;
    expected.alarm.storeMode = SettingsStruct::StoreModeViolations;
    expected.utcHours = 2;
    expected.utcMinutes = 0;
    // A logger started by its button holds no start time: the editor offers the current one.
    expected.startDay = 10;
    expected.startMonth = 3;
    expected.startYear = 25;
    expected.startHour = 9;
    expected.startMinute = 15;

    sim.ClearRecord();
    f.Click("saveButton");
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    const QList<QByteArray> received = sim.Received();
    const int clockWrite = IndexOfWrite(received, RegisterMap::Clock);
    const int settingsWrite = IndexOfWrite(received, RegisterMap::AlarmSettings);
    QVERIFY(clockWrite >= 0);
    QVERIFY(settingsWrite > clockWrite);

    QVERIFY(f.ReadBack());
    const int imageSize = SettingsImageSize(ModelNfcAlarm);
    QCOMPARE(LoggerFixtures::Bytes(f.session.Settings()).left(imageSize),
             LoggerFixtures::Bytes(expected).left(imageSize));

    QVERIFY(f.ReadState());
    QVERIFY(f.state.status & StatusConfigured);
    QVERIFY(f.state.status & StatusClockSet);
    DeviceTime written = 0;
    QVERIFY(DateTimeToDeviceTime(computerNow, written));
    QVERIFY(f.state.time >= written && f.state.time - written < 60);
    // After the restart pause the editor shows the configured logger read-only.
    f.editor.ShowSettings();
    QVERIFY(!f.Find<QPushButton>("saveButton")->isEnabled());
    QVERIFY(!f.session.Busy());
}

void TestE2eSettings::configuredLoggerIsRefused()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, AlarmLoggerWithStatus("configured memory-ok sensor-ok"));
    EditorOnReader f;
    QVERIFY(f.Open());
    sim.ClearRecord();
    f.Click("saveButton");
    QCOMPARE(f.dialogs.Texts().value(0),
             QStringLiteral("Метка уже конфигурирована.\nОперация выполняется однократно."));
    QVERIFY(IndexOfWrite(sim.Received(), RegisterMap::Clock) >= 0);
    QCOMPARE(IndexOfWrite(sim.Received(), RegisterMap::AlarmSettings), -1);
    QVERIFY(f.ReadState());
    QVERIFY(f.state.status & StatusClockSet);
    QVERIFY(!f.session.Busy());
}

void TestE2eSettings::storageModeCommand()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, AlarmLoggerWithStatus("waiting memory-ok sensor-ok"));
    EditorOnReader f;
    QVERIFY(f.Open());
    f.Click("storageButton");
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QVERIFY(f.ReadState());
    QCOMPARE(f.state.status & StatusModeMask, int(StatusModeOff));
}

void TestE2eSettings::factoryPageInServiceMode()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, QStringLiteral("[logger]\nmodel = 13\nserial = 0\next-status = service\n"
                                        "[factory]\npoint0 = 0.0 0.4\npoint1 = 40.0 39.2\n"));
    EditorOnReader f;
    QVERIFY(f.Open());
    QCOMPARE(f.Find<QDoubleSpinBox>("p1MeasuredSpin")->value(), 39.2);
    f.Find<QSpinBox>("serialSpin")->setValue(4321);
    f.Find<QDoubleSpinBox>("p0MeasuredSpin")->setValue(0.6);
    f.Click("saveButton");
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QVERIFY(f.ReadBack());
    const TManufactureSettings &onLogger = f.session.Factory();
    QCOMPARE(onLogger.serial, 4321);
    QCOMPARE(onLogger.p0Measured, 0.6f);
    QCOMPARE(onLogger.p1Measured, 39.2f);
    QVERIFY(f.ReadState());
    QCOMPARE(f.state.serial, 4321u);
}

void TestE2eSettings::thermometerPatient()
{
    SimulatorProcess sim;
    START_SIMULATOR(
        sim, QStringLiteral("[logger]\nmodel = 4\nserial = 777\n[patient]\nname = Иванов И.И.\n"
                            "sex = male\nage = 40\nblood = A(II) Rh+\nadmission = 2025-03-01 10:00\n"));
    EditorOnReader f;
    QVERIFY(f.Open());
    QCOMPARE(f.Find<QLineEdit>("patientNameEdit")->text(), QStringLiteral("Иванов И.И."));
    f.Find<QLineEdit>("diagnosisEdit")->setText("ОРВИ");
    f.Find<QSpinBox>("ageSpin")->setValue(41);
    f.Click("saveButton");
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QVERIFY(f.ReadBack());
    const PatientStruct &onLogger = f.session.Settings().patient;
    QCOMPARE(FromDeviceText(onLogger.diagnosis), QStringLiteral("ОРВИ"));
    QCOMPARE(onLogger.sexAge, quint8(82));
    QCOMPARE(FromDeviceText(onLogger.patientName), QStringLiteral("Иванов И.И."));
}

// The tag leaves the field after the clock and a part of the settings went
// over: the write is reported as failed, never as done, and the editor lets
// go of the reader, which finds the logger again once it is back.
void TestE2eSettings::tagLeavesDuringTheWrite()
{
    SimulatorProcess sim;
    // Open: the state and the settings (8 exchanges); the write: the clock, then 3 parts of the settings.
    START_SIMULATOR(sim, unconfiguredAlarmLogger + "[faults]\nleave-after = 13\nleave-pause = 1500\n");
    EditorOnReader f;
    QVERIFY(f.Open());
    sim.ClearRecord();
    f.Click("saveButton");
    const QList<QByteArray> received = sim.Received();
    QVERIFY(IndexOfWrite(received, RegisterMap::Clock) >= 0);
    QVERIFY(IndexOfWrite(received, RegisterMap::AlarmSettings) >= 0);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, Dialogs::Kind::Warning);
    QVERIFY2(f.dialogs.messages[0].text.startsWith("Ошибка записи настроек:\nОшибка чтения NTAG"),
             qPrintable(f.dialogs.messages[0].text));
    QVERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
    QTRY_VERIFY_WITH_TIMEOUT(f.ReadState(), 5000);
    QCOMPARE(f.state.model, quint32(ModelNfcAlarm));
}

QTEST_MAIN(TestE2eSettings)
#include "tst_e2e_settings.moc"
