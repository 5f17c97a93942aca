/*
 * Tests the settings editor together with a session and a simulated logger, mostly over NFC. A
 * test sets the logger's record and status, opens the editor through EditorFixture, works its
 * widgets by object name, and then checks the logger's memory, the frames it received and the
 * messages collected in f.dialogs. Status and record are mostly set before Open, because the
 * editor takes its pages and values from them. Where frames are counted by position or kind, the
 * list is usually cleared after Open so that reading does not count. The session may stay busy
 * after a call returns, so tests wait for it before they check the port.
 */
#include "EditorFixture.h"
#include "SessionTestPeer.h"
#include "model/DeviceText.h"
#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"
#include "model/SystemClock.h"
#include "panels/TManufactureSettingsWidget.h"
#include "panels/TSettings.h"
#include "panels/TViolationsProfileTree.h"
#include "panels/TimeOffsetSpinBox.h"
#include "resources/Resources.h"
#include "session/LoggerSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace VialtoDataStruct;

class TestTSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void pagesPerModel_data();
    void pagesPerModel();
    void labelsShowTheEditorsLimits_data();
    void labelsShowTheEditorsLimits();
    void writableOnlyWhileItMayBeConfigured_data();
    void writableOnlyWhileItMayBeConfigured();
    void emptyOwnerTextDisablesSaving();
    void nfcWriteSetsTheClockFirst();
    void configuredLoggerGetsOnlyItsClock();
    void busyLinkIsLeftAlone();
    void failedWritesAreReported_data();
    void failedWritesAreReported();
    void missingReaderSetsTheErrorCode();
    void storageButtonSendsTheCommand();
    void serviceModeWritesTheFactoryImage_data();
    void serviceModeWritesTheFactoryImage();
    void patientByte_data();
    void patientByte();
    void timeZoneFollowsTheComputerOnlyWhenWritable();
    void zeroedRecordStartsAtTheCurrentTime();
    void templateOfAnotherModel();
    void templateValuesStayInRange();
    void brokenTemplatesChangeNothing_data();
    void brokenTemplatesChangeNothing();
    void unknownModelHasNoTemplate();
    void templateNeverReplacesAProtectedFile_data();
    void templateNeverReplacesAProtectedFile();
};

void TestTSettings::pagesPerModel_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<quint8>("extStatus");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("storeMode");
    QTest::addColumn<bool>("readButton");
    QTest::newRow("NFC") << quint32(ModelNfc) << quint8(0) << QStringList{"ОБЩИЕ"} << false << true;
    QTest::newRow("NFC-A") << quint32(ModelNfcAlarm) << quint8(0) << QStringList{"ОБЩИЕ", "СИГНАЛИЗАТОР"}
                           << true << true;
    QTest::newRow("NFC-I") << quint32(ModelNfcProfile) << quint8(0) << QStringList{"ОБЩИЕ", "ТЕМП.ПРОФИЛЬ"}
                           << true << true;
    QTest::newRow("thermometer") << quint32(ModelThermometer) << quint8(0) << QStringList{"ПАЦИЕНТ"} << false
                                 << true;
    // Service mode replaces the pages of the model with the factory page. The store mode list is
    // not hidden itself, although its page is not among those shown.
    QTest::newRow("service mode") << quint32(ModelNfcAlarm) << ExtStatusService << QStringList{"ЗАВОДСКИЕ"}
                                  << true << true;
}

void TestTSettings::pagesPerModel()
{
    QFETCH(quint32, model);
    QFETCH(quint8, extStatus);
    QFETCH(QStringList, pages);
    QFETCH(bool, storeMode);
    QFETCH(bool, readButton);
    EditorFixture f(model);
    // Must come before Open, which chooses the pages.
    f.state.extStatus = extStatus;
    QVERIFY(f.Open());
    QCOMPARE(f.Pages(), pages);
    // The pages scroll above the buttons.
    QVERIFY(f.Find<QScrollArea>("formScroll")->isAncestorOf(f.Find<QTabWidget>("pages")));
    // isHidden tells whether the widget itself was hidden. isVisible would also be false merely
    // because the editor's window is not on screen.
    QCOMPARE(!f.Find<QComboBox>("storeModeCombo")->isHidden(), storeMode);
    QCOMPARE(!f.Button("readButton")->isHidden(), readButton);
    QVERIFY(f.Find<QLabel>("statusText")->isHidden());
    // Open can return while the session still holds the link; waiting lets it finish before the
    // fixture is destroyed.
    QTRY_VERIFY(!f.session.Busy());
}

void TestTSettings::labelsShowTheEditorsLimits_data()
{
    QTest::addColumn<quint8>("options");
    QTest::addColumn<QString>("range");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::newRow("normal sensor") << quint8(0) << "-25..+55" << -25.0 << 55.0;
    QTest::newRow("extended range") << quint8(OptionExtendedRange) << "-40..+120" << -40.0 << 120.0;
}

// The rows' labels say the limits their editors keep to.
void TestTSettings::labelsShowTheEditorsLimits()
{
    QFETCH(quint8, options);
    QFETCH(QString, range);
    EditorFixture f(ModelNfcAlarm);
    f.state.options = options;
    // No logger is read here: Retranslate alone has to bring the new options into both the labels
    // and the limits of the spin boxes.
    f.editor.Retranslate();
    QStringList texts;
    for (const QLabel *label : f.editor.findChildren<QLabel *>())
        texts << label->text();
    for (const QString &text :
         {"Верхний порог сигнализации (" + range + " °C)", "Нижний порог сигнализации (" + range + " °C)",
          QString("Длительность до нарушения (1..120мин, 0-выкл)"),
          QString("Наименование организации (от 1 до 63 символов)"), QString("Период измерения (1..60мин)"),
          QString("Время задержки старта (0..240мин)")})
        QVERIFY2(texts.contains(text), qPrintable(text));
    auto *high = f.Find<QDoubleSpinBox>("alarmHighSpin");
    // QTEST compares with the named column of the current data row, so no QFETCH is needed for the
    // limits.
    QTEST(high->minimum(), "lowest");
    QTEST(high->maximum(), "highest");
    QCOMPARE(f.Find<QSpinBox>("periodSpin")->maximum(), 60);
    QCOMPARE(f.Find<QSpinBox>("delaySpin")->maximum(), 240);
    QCOMPARE(f.Find<QLineEdit>("companyEdit")->maxLength(), 63);
}

void TestTSettings::writableOnlyWhileItMayBeConfigured_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<bool>("settingsOnly");
    QTest::addColumn<bool>("writable");
    QTest::newRow("NFC configured, clock running")
        << quint32(ModelNfcAlarm) << configuredAndRunning << true << false;
    // The logger is already configured, but a clock that is not set makes the editor writable
    // again, so that the clock can be set.
    QTest::newRow("NFC configured, clock not set")
        << quint32(ModelNfcAlarm) << quint8(configuredAndRunning & ~StatusClockSet) << true << true;
    QTest::newRow("NFC new") << quint32(ModelNfcProfile) << unconfigured << true << true;
    QTest::newRow("USB with SETTINGS.BIN") << quint32(ModelUsbAlarm) << unconfigured << true << true;
    // Same model and status as the row above; for USB the kind of file on the volume decides.
    QTest::newRow("USB with ARCHIVE.BIN") << quint32(ModelUsbAlarm) << unconfigured << false << false;
}

void TestTSettings::writableOnlyWhileItMayBeConfigured()
{
    QFETCH(quint32, model);
    QFETCH(quint8, status);
    QFETCH(bool, settingsOnly);
    QFETCH(bool, writable);
    EditorFixture f(model, status);
    if (IsModelIn(model, UsbModelsMask)) {
        f.OpenUsb(settingsOnly);
        // A USB logger is not read by button, so the read button is hidden and not just disabled.
        QVERIFY(f.Button("readButton")->isHidden());
    } else {
        QVERIFY(f.Open());
    }
    QCOMPARE(f.Button("saveButton")->isEnabled(), writable);
    QCOMPARE(f.Button("storageButton")->isEnabled(), writable);
    QCOMPARE(f.Find<QWidget>("commonPage")->isEnabled(), writable);
    QCOMPARE(f.Find<QWidget>("alarmPage")->isEnabled(), writable);
    QCOMPARE(f.Button("loadTemplateButton")->isEnabled(), writable);
    // The values are shown even when nothing may be changed.
    QCOMPARE(f.Find<QLineEdit>("companyEdit")->text(), QStringLiteral("ООО Тест"));
}

void TestTSettings::emptyOwnerTextDisablesSaving()
{
    EditorFixture f(ModelNfc);
    QVERIFY(f.Open());
    auto *company = f.Find<QLineEdit>("companyEdit");
    QVERIFY(f.Button("saveButton")->isEnabled());
    company->clear();
    QVERIFY(!f.Button("saveButton")->isEnabled());
    QVERIFY(company->styleSheet().contains("background"));
    // The product field holds a valid text and serves as the sample of the normal look, so the
    // test need not know the colours.
    QVERIFY(company->styleSheet() != f.Find<QLineEdit>("productEdit")->styleSheet());
    company->setText("ООО Север");
    QVERIFY(f.Button("saveButton")->isEnabled());
    QCOMPARE(company->styleSheet(), f.Find<QLineEdit>("productEdit")->styleSheet());
}

void TestTSettings::nfcWriteSetsTheClockFirst()
{
    EditorFixture f(ModelNfcAlarm);
    QVERIFY(f.Open());
    f.Find<QSpinBox>("periodSpin")->setValue(15);
    f.Find<QDoubleSpinBox>("alarmHighSpin")->setValue(7.5);
    f.Find<QLineEdit>("productEdit")->setText("Инсулин");
    // Drops what opening the editor sent, so the positions found below belong to the save alone.
    f.logger.requests.clear();
    f.sleep.sleeps.clear();
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);

    DeviceTime expectedClock = 0;
    QVERIFY(DateTimeToDeviceTime(computerNow, expectedClock));
    QCOMPARE(f.logger.clock, expectedClock);
    const int clockWrite = IndexOfFrame(f.logger.requests, WriteOf(RegisterMap::Clock));
    const int settingsWrite = IndexOfFrame(f.logger.requests, WriteOf(RegisterMap::AlarmSettings));
    // Checked on its own because a negative index for a missing clock frame would satisfy the next
    // comparison.
    QVERIFY(clockWrite >= 0);
    // A higher index means sent later: the clock has to be set before the settings are written.
    QVERIFY(settingsWrite > clockWrite);
    QVERIFY(f.sleep.sleeps.contains(500));

    const int imageSize = SettingsImageSize(ModelNfcAlarm);
    // Compares only as many bytes as the settings image of this model has; the rest of the record
    // is not part of the write.
    QCOMPARE(f.LoggerBytes(imageSize), f.ImageBytes(imageSize));
    QCOMPARE(f.logger.settings.period, 15);
    QCOMPARE(f.logger.settings.alarm.alarmHigh, 7.5f);
    QCOMPARE(FromDeviceText(f.logger.settings.product), QStringLiteral("Инсулин"));
    // The test never touched the zone: 5 hours 30 minutes come from the computer, as in
    // timeZoneFollowsTheComputerOnlyWhenWritable.
    QCOMPARE(f.logger.settings.utcHours, 5);
    QCOMPARE(f.logger.settings.utcMinutes, 30u);
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
    // The link is free again, yet reading stays off after a save: the logger restarts, and the
    // editor reads it again by itself after a pause.
    QVERIFY(!f.Button("readButton")->isEnabled());
}

void TestTSettings::configuredLoggerGetsOnlyItsClock()
{
    // With StatusClockSet cleared the save button is enabled although the logger is configured.
    // With the clock set the editor would be read-only and the click would do nothing.
    EditorFixture f(ModelNfcAlarm, quint8(configuredAndRunning & ~StatusClockSet));
    QVERIFY(f.Open());
    f.logger.requests.clear();
    const QByteArray before = f.LoggerBytes(sizeof(SettingsStruct::TSettings));
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::Clock)), 1);
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::AlarmSettings)), 0);
    // The whole record must be unchanged, not just the part that belongs to this model.
    QCOMPARE(f.LoggerBytes(sizeof(SettingsStruct::TSettings)), before);
    QCOMPARE(f.dialogs.Texts(), QStringList{"Метка уже конфигурирована.\nОперация выполняется однократно."});
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
}

void TestTSettings::busyLinkIsLeftAlone()
{
    EditorFixture f(ModelNfcAlarm);
    QVERIFY(f.Open());
    QVERIFY(f.Button("saveButton")->isEnabled());
    // A download the logger refuses holds the link until it is interrupted.
    QVERIFY(f.session.StartDownload(LoggerSession::Archive));
    f.logger.requests.clear();
    // The read is refused with a message and does not wait for the link or break off the download.
    QVERIFY(!f.editor.ReadFromNfc());
    QCOMPARE(f.dialogs.Texts(), QStringList{"Остановите загрузку архива и повторите операцию"});
    for (const char *name : {"readButton", "saveButton", "storageButton"})
        QVERIFY2(!f.Button(name)->isEnabled(), name);
    // Loading a template only fills the editor and needs no link, so it stays allowed during a
    // download.
    QVERIFY(f.Button("loadTemplateButton")->isEnabled());
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QTest::mouseClick(f.Button("storageButton"), Qt::LeftButton);
    // Disabled buttons ignore the clicks, so only the frames of the download itself, which begin
    // with F720, may have gone out. qAsConst keeps the loop from detaching the list.
    for (const QByteArray &frame : qAsConst(f.logger.requests))
        QVERIFY2(frame.startsWith(QByteArray::fromHex("F720")), frame.toHex(' ').constData());
    QVERIFY(f.session.Busy());
    f.session.InterruptDownload();
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
    // The buttons come back as they were.
    QVERIFY(f.Button("saveButton")->isEnabled());
    QVERIFY(f.Button("storageButton")->isEnabled());
}

void TestTSettings::failedWritesAreReported_data()
{
    QTest::addColumn<quint8>("status");
    QTest::addColumn<QString>("firstMessage");
    // A failed clock write comes first here, but the last message is still about the settings, so
    // the save goes on after the clock error. With the clock already set, the settings error is
    // the first one too.
    QTest::newRow("clock not set") << unconfigured << "Ошибка сихронизации времени, попробуйте ещё раз:\n";
    QTest::newRow("clock set") << quint8(unconfigured | StatusClockSet) << "Ошибка записи настроек:\n";
}

void TestTSettings::failedWritesAreReported()
{
    QFETCH(quint8, status);
    QFETCH(QString, firstMessage);
    EditorFixture f(ModelNfcAlarm, status);
    QVERIFY(f.Open());
    // The logger goes silent only after a good Open, so the failure belongs to the save.
    f.logger.silent = true;
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QVERIFY(!f.dialogs.Texts().isEmpty());
    QVERIFY(f.dialogs.Texts().first().startsWith(firstMessage));
    QVERIFY(f.dialogs.Texts().last().startsWith("Ошибка записи настроек:\n"));
    // A success message after the errors would leave the user believing the logger was configured.
    QVERIFY(!f.dialogs.Texts().contains("Настройки успешно записаны\n"));
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
    // The re-read after the restart pause fails too and says so.
    QTRY_VERIFY(f.Find<QLabel>("statusText")->text().startsWith("Ошибка чтения настроек:\n"));
    QVERIFY(!f.Find<QLabel>("statusText")->isHidden());
}

void TestTSettings::missingReaderSetsTheErrorCode()
{
    // The last argument leaves the reader out, so the port cannot be opened at all.
    EditorFixture f(ModelNfcAlarm, unconfigured, false);
    QVERIFY(!f.Open());
    QCOMPARE(f.editor.LastError(), ModbusClientNfc::NtagPassthroughModePort::ReaderNotFound);
    QTRY_VERIFY(!f.session.Busy());
    // A factory read must not leave an older success behind.
    f.state.extStatus = ExtStatusService;
    // The call returns true even though there is no reader, so LastError is what tells how a
    // factory read went.
    QVERIFY(f.editor.ReadFromNfc());
    QCOMPARE(f.editor.LastError(), ModbusClientNfc::NtagPassthroughModePort::ReaderNotFound);
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QVERIFY(!f.dialogs.Texts().contains("Настройки успешно записаны\n"));
    QTRY_VERIFY(!f.session.Busy());
}

void TestTSettings::storageButtonSendsTheCommand()
{
    EditorFixture f(ModelNfcAlarm);
    QVERIFY(f.Open());
    QTest::mouseClick(f.Button("storageButton"), Qt::LeftButton);
    QCOMPARE(f.logger.command, RegisterMap::CommandStorageMode);
    // The storage command goes out without setting the clock, unlike a save of the settings.
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::Clock)), 0);
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
}

void TestTSettings::serviceModeWritesTheFactoryImage_data()
{
    QTest::addColumn<quint32>("loggerSerial");
    QTest::addColumn<bool>("serialShown");
    QTest::addColumn<qint32>("written");
    QTest::newRow("serial not assigned") << 0u << true << 1;
    // A serial that is already assigned must be written back as it was, whatever the hidden field
    // holds.
    QTest::newRow("serial assigned") << 4321u << false << 4321;
}

void TestTSettings::serviceModeWritesTheFactoryImage()
{
    QFETCH(quint32, loggerSerial);
    QFETCH(bool, serialShown);
    QFETCH(qint32, written);
    EditorFixture f(ModelNfcAlarm, unconfigured);
    f.state.extStatus = ExtStatusService;
    // The serial goes into both the status and the factory record, so the two agree when the
    // editor opens.
    f.state.serial = loggerSerial;
    f.logger.factory = LoggerFixtures::Factory(qint32(loggerSerial));
    QVERIFY(f.Open());
    QCOMPARE(f.Pages(), QStringList{"ЗАВОДСКИЕ"});
    QCOMPARE(!f.Find<QSpinBox>("serialSpin")->isHidden(), serialShown);
    QCOMPARE(f.Find<QDoubleSpinBox>("p1TrueSpin")->value(), 40.0);
    f.Find<QDoubleSpinBox>("p0TrueSpin")->setValue(0.3);
    f.Find<QSpinBox>("serialSpin")->setValue(777); // hidden when assigned: must not count
    // With serial 0 the field is shown, and the 1 entered here replaces 777 and is written. With
    // 4321 the field stays at 777 and the logger must still get 4321.
    if (serialShown)
        f.Find<QSpinBox>("serialSpin")->setValue(1);
    f.logger.requests.clear();
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::Clock)), 0);
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::Factory)), 1);
    QCOMPARE(f.logger.factory.p0True, 0.3f);
    // Was not edited, so it must come back exactly as it was read; p0True above is the one
    // calibration value that changed.
    QCOMPARE(f.logger.factory.p1Measured, 39.5f);
    QCOMPARE(f.logger.factory.serial, written);
    QCOMPARE(f.dialogs.Texts(), QStringList{"Настройки успешно записаны\n"});
    QTRY_VERIFY(!f.session.Busy());
}

void TestTSettings::patientByte_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("female");
    QTest::addColumn<int>("blood");
    QTest::addColumn<int>("rhesus");
    QTest::addColumn<quint8>("sexAge");
    QTest::addColumn<quint8>("bloodByte");
    // An age of 127 fills seven bits and the sex takes the eighth, which makes 0xFF. Group index 3
    // and rhesus index 1 fill three low bits, 7, under the kept 0xF0.
    QTest::newRow("127, female, AB(IV) Rh-") << 127 << true << 3 << 1 << quint8(0xFF) << quint8(0xF7);
    // The blood byte starts as 0xF5, so 0xF0 shows that old low bits are cleared and not just
    // added to.
    QTest::newRow("0, male, 0(I) Rh+") << 0 << false << 0 << 0 << quint8(0x00) << quint8(0xF0);
}

void TestTSettings::patientByte()
{
    QFETCH(int, age);
    QFETCH(bool, female);
    QFETCH(int, blood);
    QFETCH(int, rhesus);
    QFETCH(quint8, sexAge);
    QFETCH(quint8, bloodByte);
    EditorFixture f(ModelThermometer);
    f.logger.settings.patient.blood = 0xF5; // the high bits are the logger's own
    QVERIFY(f.Open());
    // Shows that the logger's record reached the page before the test overwrites it.
    QCOMPARE(f.Find<QSpinBox>("ageSpin")->value(), 45);
    f.Find<QSpinBox>("ageSpin")->setValue(age);
    f.Find<QCheckBox>("sexCheck")->setChecked(female);
    f.Find<QComboBox>("bloodCombo")->setCurrentIndex(blood);
    f.Find<QComboBox>("rhesusCombo")->setCurrentIndex(rhesus);
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    QCOMPARE(f.logger.settings.patient.sexAge, sexAge);
    QCOMPARE(f.logger.settings.patient.blood, bloodByte);
    // The thermometer keeps its own clock and never restarts.
    QCOMPARE(FramesStartingWith(f.logger.requests, WriteOf(RegisterMap::Clock)), 0);
    QVERIFY(f.Find<QLabel>("statusText")->isHidden());
}

void TestTSettings::timeZoneFollowsTheComputerOnlyWhenWritable()
{
    EditorFixture writable(ModelNfcAlarm);
    QVERIFY(writable.Open());
    QCOMPARE(writable.Find<TimeOffsetSpinBox>("timeZoneBox")->text(), QStringLiteral("UTC+05:30"));
    // The zone is shown but cannot be edited even while the logger is writable, because it is
    // taken from the computer.
    QVERIFY(!writable.Find<TimeOffsetSpinBox>("timeZoneBox")->isEnabled());

    // A logger that can no longer be configured must show the zone it was given, -3:30 here, and
    // not the computer's +5:30.
    EditorFixture readOnly(ModelNfcAlarm, configuredAndRunning);
    readOnly.logger.settings.utcHours = -3;
    readOnly.logger.settings.utcMinutes = 30;
    QVERIFY(readOnly.Open());
    QCOMPARE(readOnly.Find<TimeOffsetSpinBox>("timeZoneBox")->text(), QStringLiteral("UTC-03:30"));
}

void TestTSettings::zeroedRecordStartsAtTheCurrentTime()
{
    EditorFixture f(ModelNfcAlarm);
    SessionTestPeer::Settings(f.session).startYear = 30; // an earlier logger's start time
    SessionTestPeer::Settings(f.session).startMonth = 1;
    SessionTestPeer::Settings(f.session).startDay = 1;
    // Month 0 and day 0 make no date, so the editor has to choose a start time itself. It must be
    // the current time and not the one left in the session by the earlier logger.
    f.logger.settings = SettingsStruct::TSettings{};
    QVERIFY(f.Open());
    QCOMPARE(f.Find<QDateTimeEdit>("startTimeEdit")->dateTime(),
             DeviceDateTime(computerNow.date(), QTime(10, 30)));
    QVERIFY(f.Find<QDateTimeEdit>("startTimeEdit")->isEnabled());
}

void TestTSettings::templateOfAnotherModel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("alarm.tpl");
    {
        // The block ends this fixture before the second one is built, so only the file carries
        // values from one editor to the other.
        EditorFixture alarm(ModelNfcAlarm);
        QVERIFY(alarm.Open());
        alarm.Find<QLineEdit>("companyEdit")->setText("ООО Юг");
        alarm.Find<QComboBox>("storeModeCombo")->setCurrentIndex(1);
        alarm.Find<QDoubleSpinBox>("alarmHighSpin")->setValue(6.5);
        // The file name has to be queued before the click, because the save dialog takes its
        // answer from this list.
        alarm.dialogs.saveNames << path;
        QTest::mouseClick(alarm.Button("saveTemplateButton"), Qt::LeftButton);
        QCOMPARE(alarm.dialogs.suffixes, QStringList{"tpl"});
        QCOMPARE(alarm.dialogs.filters, QStringList{"Файл шаблона (*.tpl)"});
        QVERIFY(alarm.dialogs.messages.isEmpty());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The root element is named after the model that saved the template. The profile editor below
    // must accept it all the same.
    QVERIFY(saved.startsWith("\n<Tevrok-Vialto-NFC-A STOREMODE=\"1\" TUP=\"6.5\""));

    EditorFixture profile(ModelNfcProfile);
    QVERIFY(profile.Open());
    const QByteArray rangesBefore = LoggerFixtures::Bytes(profile.logger.settings.profile.range);
    profile.dialogs.openNames << path;
    QTest::mouseClick(profile.Button("loadTemplateButton"), Qt::LeftButton);
    QVERIFY(profile.dialogs.messages.isEmpty());
    QCOMPARE(profile.Find<QLineEdit>("companyEdit")->text(), QStringLiteral("ООО Юг"));
    QCOMPARE(profile.Find<QComboBox>("storeModeCombo")->currentIndex(), 1);
    // A profile editor has no alarm page among its pages, yet the field behind it takes the value
    // from the template.
    QCOMPARE(profile.Find<QDoubleSpinBox>("alarmHighSpin")->value(), 6.5);
    QTest::mouseClick(profile.Button("saveButton"), Qt::LeftButton);
    QCOMPARE(FromDeviceText(profile.logger.settings.company), QStringLiteral("ООО Юг"));
    // Each model keeps its store mode in its own part of the record, so the alarm template's value
    // has to land in the profile part here.
    QCOMPARE(profile.logger.settings.profile.storeMode, 1);
    // The template comes from a model without ranges, so loading and saving must leave the
    // logger's ranges byte for byte the same.
    QCOMPARE(LoggerFixtures::Bytes(profile.logger.settings.profile.range), rangesBefore);
}

void TestTSettings::templateValuesStayInRange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("wild.tpl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each value is wrong in its own way: too large, too small, not a number, or a date that does
    // not exist. The file as a whole is well formed, so it must load without a message.
    file.write("<Tevrok-Vialto-NFC-I STOREMODE=\"9\" T1=\"-300\" TIME1=\"99999\" ONCE1=\"7\" MAX1=\"0\" "
               "TUP=\"999\" PERIOD=\"500\" DELAY=\"abc\" LINESPERPAGE=\"-4\" COMPANY=\"A&#13;&#10;CMD=1\" "
               "YEAR=\"x\" MONTH=\"2\" DATE=\"30\"/>");
    // Closing writes out QFile's buffer, so the editor finds the complete template.
    file.close();

    EditorFixture f(ModelNfcProfile);
    QVERIFY(f.Open());
    const QDateTime startBefore = f.Find<QDateTimeEdit>("startTimeEdit")->dateTime();
    f.dialogs.openNames << path;
    QTest::mouseClick(f.Button("loadTemplateButton"), Qt::LeftButton);
    QVERIFY(f.dialogs.messages.isEmpty());
    // A store mode of 9 is no entry of the list and becomes the first one, while numbers beyond a
    // limit go to the nearest limit: 500 to 60 and -4 to 1. The text "abc" gives a delay of 0.
    QCOMPARE(f.Find<QComboBox>("storeModeCombo")->currentIndex(), 0);
    QCOMPARE(f.Find<QSpinBox>("periodSpin")->value(), 60);
    QCOMPARE(f.Find<QSpinBox>("delaySpin")->value(), 0);
    QCOMPARE(f.Find<QSpinBox>("linesPerPageSpin")->value(), 1);
    QCOMPARE(f.Find<QDoubleSpinBox>("alarmHighSpin")->value(), 55.0);
    // The two character references are a carriage return and a line feed. They are dropped so that
    // an owner text cannot begin a new line; "CMD=1" alone is what the storage command writes to a
    // USB logger's settings file.
    QCOMPARE(f.Find<QLineEdit>("companyEdit")->text(), QStringLiteral("ACMD=1"));
    // 30 February does not exist: the start time stays as it was.
    QCOMPARE(f.Find<QDateTimeEdit>("startTimeEdit")->dateTime(), startBefore);

    // The ranges are checked in the logger after a save, which shows that the limited values, not
    // the raw ones, are what gets written.
    QTest::mouseClick(f.Button("saveButton"), Qt::LeftButton);
    const ProfileRange &range = f.logger.settings.profile.range[0];
    QCOMPARE(range.threshold, -25.0f);
    QCOMPARE(range.duration, 3000);
    // ONCE1 of 7 counts as set and MAX1 of 0 as below the threshold. The mask leaves the other
    // flag bits out of the comparison.
    QCOMPARE(range.flags & (ProfileRangeOnce | ProfileRangeAbove), int(ProfileRangeOnce));
    QCOMPARE(f.logger.settings.period, 60);
}

void TestTSettings::brokenTemplatesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not XML") << QByteArray("COMPANY=ООО Юг\r\n");
    QTest::newRow("cut short") << QByteArray("<Tevrok-Vialto-NFC-A COMPANY=\"ООО Юг\"");
    // Well-formed XML with a known attribute, so only the name of the root element tells that it
    // is not a template.
    QTest::newRow("another program's XML") << QByteArray("<settings COMPANY=\"ООО Юг\"/>");
}

void TestTSettings::brokenTemplatesChangeNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.tpl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    EditorFixture f(ModelNfcAlarm);
    QVERIFY(f.Open());
    f.dialogs.openNames << path;
    QTest::mouseClick(f.Button("loadTemplateButton"), Qt::LeftButton);
    // Each broken file names another company, so a value taken over before the error was noticed
    // would show here.
    QCOMPARE(f.Find<QLineEdit>("companyEdit")->text(), QStringLiteral("ООО Тест"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, Dialogs::Kind::Critical);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Файл '%1' не является файлом шаблона").arg(QDir::toNativeSeparators(path)));
}

void TestTSettings::unknownModelHasNoTemplate()
{
    // 7 is a model code the editor does not support, so opening fails and the pages have no model
    // to work for.
    EditorFixture f(7);
    QVERIFY(!f.Open());
    QTest::mouseClick(f.Button("saveTemplateButton"), Qt::LeftButton);
    // The refusal has to come before the file dialog, so the user is not asked for a name in vain.
    QVERIFY(f.dialogs.captions.isEmpty());
    QCOMPARE(f.dialogs.Texts(), QStringList{"Модель прибора не поддерживается"});
}

void TestTSettings::templateNeverReplacesAProtectedFile_data()
{
    // In the messages below, %1 stands for the chosen path and %2 for the protected file it leads
    // to.
    QTest::addColumn<QString>("target"); // in the test folder
    QTest::addColumn<QString>("message");
    QTest::newRow("the library") << "library.sqlite"
                                 << "'%1' - это файл '%2', его нельзя перезаписать";
    // The name differs from the library's, so comparing paths as text is not enough; the link has
    // to be followed.
    QTest::newRow("a link to the library") << "link.tpl"
                                           << "'%1' - это файл '%2', его нельзя перезаписать";
    QTest::newRow("a folder") << "folder"
                              << "'%1' - это папка, а не файл";
}

void TestTSettings::templateNeverReplacesAProtectedFile()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString library = dir.filePath("library.sqlite");
    // Creates the library as an empty file. The temporary QFile closes at the end of the
    // statement, so the editor finds no open handle.
    QVERIFY(QFile(library).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(library, dir.filePath("link.tpl")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    EditorFixture f(ModelNfcAlarm);
    QVERIFY(f.Open());
    // The editor is given a function, not a list, so the protected files can be asked for when a
    // save needs them. The path is captured by value.
    f.editor.SetProtectedFiles([library] { return QStringList{library}; });
    const QString path = dir.filePath(target);
    f.dialogs.saveNames << path;
    QTest::mouseClick(f.Button("saveTemplateButton"), Qt::LeftButton);
    // The folder's message has no %2, so the second replacement leaves it as it is.
    QCOMPARE(f.dialogs.Texts(), QStringList{QString(message).replace("%1", path).replace("%2", library)});
    // The library was created empty, so any template text written through the name or the link
    // would make it longer.
    QCOMPARE(QFileInfo(library).size(), 0);
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
}

QTEST_MAIN(TestTSettings)
#include "tst_tsettings.moc"
