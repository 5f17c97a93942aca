#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "panels/VialtoState.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

#include <cstring>
#include <ctime>
#include <memory>

using namespace VialtoDataStruct;

namespace {
const QString clockSetColour = "rgb(66,130,175)";
const QString applicationTitle = QString::fromUtf8(
    "ПО ДЛЯ АВТОНОМНЫХ ТЕРМОРЕГИСТРАТОРОВ Tevrok-Vialto\nКОНФИГУРИРОВАНИЕ И РАБОТА С ДАННЫМИ");

bool SameImage(const StateStruct &a, const StateStruct &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// One status panel in front of a fake reader with a logger's tag in its field.
class PanelFixture : public FakeLoggerLink
{
public:
    explicit PanelFixture(bool findReader = true) : FakeLoggerLink(findReader)
    {
        settings = LoggerFixtures::Settings(ModelNfcAlarm);
        panel.settingsImage = &settings;
        pcsc.journal.clear();
    }

    QLabel *label(const char *name) { return panel.findChild<QLabel *>(name); }
    QString text(const char *name) { return label(name)->text(); }
    bool shown(const char *name) { return !label(name)->isHidden(); }

    SettingsStruct::TSettings settings{};
    VialtoState panel{&client, &device, &api};
};

class TestVialtoState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }

    void refresh_data();
    void refresh();
    void title_data();
    void title();
    void unknownModeKeepsStatusText();
    void clockInDaylightSavingGap();
    void englishTexts();
    void enabledState();

    void readsStateOverNfc();
    void serviceBitChange();
    void failedReads_data();
    void failedReads();
};

void TestVialtoState::refresh_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("extStatus");
    QTest::addColumn<int>("options");
    QTest::addColumn<quint32>("crc32");
    QTest::addColumn<bool>("batteryDue");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("timeText");   // empty: hidden
    QTest::addColumn<QString>("violations"); // empty: hidden
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QStringList>("messages");

    const QString sessions = "Cессий: 2";
    // 123 records a block x 512 blocks - 300 records, at 10 minutes each.
    const QString archive = "Ресурс архива: 435дней";
    const QString battery = "Ресурс батареи: 365 дней";
    const QString clock = "01.03.2024 12:00";
    const quint32 alarm = ModelNfcAlarm;

    QTest::newRow("recording alarm logger")
        << alarm << 0xF2 << 0 << 0 << 0u << false << "ЗАПИСЬ" << clock << "Нарушений НЕТ"
        << "21.5°" << QStringList{sessions, archive, battery};
    QTest::newRow("violations recorded")
        << alarm << 0xF2 << 0 << 1 << 0u << false << "ЗАПИСЬ" << clock << "Нарушения: ДА"
        << "21.5°" << QStringList{sessions, archive, battery};
    QTest::newRow("status 0x72: sensor error")
        << alarm << 0x72 << 0 << 0 << 0u << false << "ЗАПИСЬ" << clock << "Нарушений НЕТ"
        << "---" << QStringList{sessions, archive, battery, "ОШИБКА ДАТЧИКА"};
    QTest::newRow("memory error") << alarm << 0xB2 << 0 << 0 << 0u << false << "ЗАПИСЬ" << clock
                                  << "Нарушений НЕТ"
                                  << "21.5°" << QStringList{sessions, archive, battery, "ОШИБКА ПАМЯТИ"};
    QTest::newRow("not configured") << alarm << 0xC0 << 0 << 0 << 0u << false << "НЕ НАСТРОЕН"
                                    << ""
                                    << ""
                                    << "21.5°" << QStringList();
    QTest::newRow("configured, clock not set") << alarm << 0xD1 << 0 << 0 << 0u << false << "ОЖИДАНИЕ"
                                               << "ВРЕМЯ НЕ УСТАНОВЛЕНО"
                                               << "Нарушений НЕТ"
                                               << "21.5°" << QStringList{sessions, archive};
    QTest::newRow("battery end reached")
        << alarm << 0xF2 << 0 << 0 << 0u << true << "ЗАПИСЬ" << clock << "Нарушений НЕТ"
        << "21.5°" << QStringList{sessions, archive, "ЗАМЕНИТЕ БАТАРЕЮ"};
    QTest::newRow("battery exhausted flag")
        << alarm << 0xF2 << 0x04 << 0 << 0u << false << "ЗАПИСЬ" << clock << "Нарушений НЕТ"
        << "21.5°" << QStringList{sessions, archive, "ЗАМЕНИТЕ БАТАРЕЮ"};
    QTest::newRow("model 11: no violations label")
        << quint32(ModelNfc) << 0xF2 << 0 << 1 << 0u << false << "ЗАПИСЬ" << clock << ""
        << "21.5°" << QStringList{sessions, archive, battery};
    QTest::newRow("service mode without crc32")
        << alarm << 0xF0 << 0x01 << 1 << 0u << false << "ВЫКЛЮЧЕН" << clock << ""
        << "21.5°" << QStringList{"СЕРВИСНЫЙ РЕЖИМ"};
    QTest::newRow("service mode, crc32 correct")
        << alarm << 0xF0 << 0x11 << 0 << 0xABCu << false << "ВЫКЛЮЧЕН" << clock << ""
        << "21.5°" << QStringList{"СЕРВИСНЫЙ РЕЖИМ", "CRC32:abc(ВЕРНО)"};
    QTest::newRow("service mode, crc32 wrong")
        << alarm << 0xC0 << 0x01 << 0 << 0x1234ABCDu << false << "ВЫКЛЮЧЕН"
        << ""
        << ""
        << "21.5°" << QStringList{"СЕРВИСНЫЙ РЕЖИМ", "CRC32:1234abcd(ОШИБКА)"};
}

void TestVialtoState::refresh()
{
    QFETCH(quint32, model);
    QFETCH(int, status);
    QFETCH(int, extStatus);
    QFETCH(int, options);
    QFETCH(quint32, crc32);
    QFETCH(bool, batteryDue);
    QFETCH(QString, statusText);
    QFETCH(QString, timeText);
    QFETCH(QString, violations);
    QFETCH(QString, temperature);
    QFETCH(QStringList, messages);

    PanelFixture f;
    StateStruct &state = f.panel.State();
    state = LoggerFixtures::State(model);
    state.status = quint8(status);
    state.extStatus = quint8(extStatus);
    state.options = quint8(options);
    state.crc32 = crc32;
    if (batteryDue)
        state.batteryEnd = state.time;
    f.panel.Refresh();

    QCOMPARE(f.text("statusLabel"), statusText);
    QCOMPARE(f.shown("timeLabel"), !timeText.isEmpty());
    QCOMPARE(f.text("timeLabel"), timeText);
    if (!timeText.isEmpty())
        QVERIFY(f.label("timeLabel")
                    ->styleSheet()
                    .contains(state.status & StatusClockSet ? clockSetColour : "red"));
    QCOMPARE(f.shown("violationsLabel"), !violations.isEmpty());
    if (!violations.isEmpty()) {
        QCOMPARE(f.text("violationsLabel"), violations);
        QVERIFY(f.label("violationsLabel")->styleSheet().contains(options ? "red" : "green"));
    }
    QCOMPARE(f.text("temperatureLabel"), temperature);
    QCOMPARE(f.shown("messagesLabel"), !messages.isEmpty());
    QCOMPARE(f.text("messagesLabel"), messages.join("\n"));
}

void TestVialtoState::title_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<QString>("secondLine");
    QTest::newRow("alarm logger") << quint32(ModelNfcAlarm) << 123u << quint64(0)
                                  << "ВЕРСИЯ ПО 1.5  СЕРИЙНЫЙ НОМЕР fa000123";
    QTest::newRow("serial not assigned") << quint32(ModelNfcAlarm) << 0u << quint64(0) << "ВЕРСИЯ ПО 1.5 ";
    QTest::newRow("thermometer shows its tag") << quint32(ModelThermometer) << 1u << quint64(0x04A1B2C3D4E5F6)
                                               << "ВЕРСИЯ ПО 1.5  СЕРИЙНЫЙ НОМЕР 4a1b2c3d4e5f6";
}

void TestVialtoState::title()
{
    QFETCH(quint32, model);
    QFETCH(quint32, serial);
    QFETCH(quint64, uid);
    QFETCH(QString, secondLine);
    PanelFixture f;
    f.panel.State() = LoggerFixtures::State(model, serial);
    f.panel.tagUid = uid;
    f.panel.Refresh();
    const QStringList lines = f.text("title").split("\n");
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(model == ModelThermometer ? "KT35 NFC-ТЕРМОМЕТР" : "Tevrok-Vialto-NFC-A"));
    QCOMPARE(lines.at(1), secondLine);
}

void TestVialtoState::unknownModeKeepsStatusText()
{
    PanelFixture f;
    f.panel.State() = LoggerFixtures::State(ModelNfcAlarm);
    f.panel.Refresh();
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));
    f.panel.State().status = (f.panel.State().status & ~StatusModeMask) | 3;
    f.panel.Refresh();
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));
}

void TestVialtoState::englishTexts()
{
    QTranslator english;
    QVERIFY(english.load("TevrokVialto_en", ":/translations"));
    QApplication::installTranslator(&english);
    PanelFixture f;
    f.panel.State() = LoggerFixtures::State(ModelNfcAlarm);
    f.panel.State().status = 0x72;
    f.panel.Refresh();
    QCOMPARE(f.text("statusLabel"), QString("RECORDING"));
    QCOMPARE(f.text("violationsLabel"), QString("No violations"));
    QCOMPARE(f.text("messagesLabel"),
             QString("Sessions: 2\nArc. life: 435days\nBattery life: 365 days\nSENSOR ERROR"));
    QVERIFY(f.text("title").contains("FIRMWARE VERSION 1.5  SERIAL NUMBER fa000123"));
    f.panel.setEnabled(false);
    QCOMPARE(f.text("title"), QString("DATALOGGER SOFTWARE Tevrok-Vialto"));
    QApplication::removeTranslator(&english);
}

void TestVialtoState::enabledState()
{
    PanelFixture f;
    const char *const labels[] = {"timeLabel", "statusLabel", "temperatureLabel", "violationsLabel",
                                  "messagesLabel"};
    f.panel.setEnabled(false);
    QCOMPARE(f.text("title"), applicationTitle);
    for (const char *name : labels)
        QVERIFY2(!f.shown(name), name);

    // Enabled before any good read: nothing to show but "---".
    f.panel.setEnabled(true);
    QCOMPARE(f.panel.LastError(), -1);
    QCOMPARE(f.text("temperatureLabel"), QString("---"));
    for (const char *name : {"timeLabel", "statusLabel", "violationsLabel", "messagesLabel"})
        QVERIFY2(f.text(name).isEmpty(), name);

    // After a good read, enabling redraws from the image.
    f.logger.state = LoggerFixtures::State(ModelNfcAlarm);
    quint64 uid = 0;
    bool serviceChanged = false;
    QVERIFY(f.panel.ReadStateNfc(uid, serviceChanged));
    f.panel.setEnabled(false);
    f.panel.setEnabled(true);
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));
    QCOMPARE(f.text("temperatureLabel"), QString("21.5°"));
    QVERIFY(f.text("title").startsWith("Tevrok-Vialto-NFC-A"));
    QVERIFY(f.shown("timeLabel"));
}

void TestVialtoState::clockInDaylightSavingGap()
{
    // 31.03.2024 02:30 does not exist in Berlin; the logger's clock knows no daylight saving.
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    DeviceCalendar calendar{};
    calendar.Year = 2024;
    calendar.Month = 2;
    calendar.Day = 30;
    calendar.Hours = 2;
    calendar.Minutes = 30;
    DeviceTime time = 0;
    QVERIFY(CalendarToDeviceTime(calendar, time));
    PanelFixture f;
    f.panel.State() = LoggerFixtures::State(ModelNfcAlarm);
    f.panel.State().time = time;
    f.panel.Refresh();
    const QString shown = f.text("timeLabel");
    const bool visible = f.shown("timeLabel");
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    QVERIFY(visible);
    QCOMPARE(shown, QString("31.03.2024 02:30"));
}

void TestVialtoState::readsStateOverNfc()
{
    PanelFixture f;
    f.tag.SetPage(0, QByteArray::fromHex("04A1B2C3"));
    f.tag.SetPage(1, QByteArray::fromHex("D4E5F6FF"));
    f.logger.state = LoggerFixtures::State(ModelNfcProfile, 4242);

    quint64 uid = 0;
    bool serviceChanged = true;
    QVERIFY(f.panel.ReadStateNfc(uid, serviceChanged));
    QCOMPARE(f.panel.LastError(), 0);
    // Bytes 0..6 little-endian; byte 7 is not part of the identity.
    QCOMPARE(uid, quint64(0xF6E5D4C3B2A104));
    QVERIFY(!serviceChanged);
    QVERIFY(SameImage(f.panel.State(), f.logger.state));
    QCOMPARE(f.device.ResponseDelay, 200);
    QCOMPARE(f.logger.requests.size(), 1);
    QCOMPARE(f.logger.requests.at(0), QByteArray::fromHex("F70400000016"
                                                          "6552"));
    QCOMPARE(f.pcsc.OpenCards(), 0); // the port was closed
    QCOMPARE(f.sleep.sleeps.contains(500), false);
}

void TestVialtoState::serviceBitChange()
{
    PanelFixture f;
    f.logger.state = LoggerFixtures::State(ModelNfcAlarm);
    quint64 uid = 0;
    bool changed = true;
    QVERIFY(f.panel.ReadStateNfc(uid, changed));
    QVERIFY(!changed);
    f.logger.state.extStatus = ExtStatusService;
    QVERIFY(f.panel.ReadStateNfc(uid, changed));
    QVERIFY(changed);
    QVERIFY(f.panel.ReadStateNfc(uid, changed));
    QVERIFY(!changed);
    f.logger.state.extStatus = 0;
    QVERIFY(f.panel.ReadStateNfc(uid, changed));
    QVERIFY(changed);
}

void TestVialtoState::failedReads_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("pause");
    QTest::newRow("no reader") << "no reader" << 33 << 100;
    QTest::newRow("no card") << "no card" << 36 << 100;
    QTest::newRow("UID unreadable") << "uid" << 40 << 100;
    QTest::newRow("logger silent") << "silent" << 26 << 500;
}

void TestVialtoState::failedReads()
{
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(int, pause);

    PanelFixture f(fault != "no reader");
    f.logger.state = LoggerFixtures::State(ModelNfcAlarm);
    f.panel.State() = LoggerFixtures::State(ModelNfc);
    const StateStruct before = f.panel.State();
    if (fault == "no card")
        f.pcsc.cardPresent = false;
    if (fault == "silent")
        f.logger.silent = true;
    if (fault == "uid") {
        const QByteArray readUid = QByteArray::fromHex("FFEF0000033A0001");
        f.pcsc.card = [&f, readUid](const QByteArray &frame) {
            return frame == readUid ? PcscReply{SCARD_E_NOT_TRANSACTED, {}} : f.tag.Answer(frame);
        };
    }

    quint64 uid = 0;
    bool serviceChanged = false;
    QVERIFY(!f.panel.ReadStateNfc(uid, serviceChanged));
    QCOMPARE(f.panel.LastError(), code);
    QVERIFY(f.sleep.sleeps.contains(pause));
    QVERIFY(SameImage(f.panel.State(), before));
    QCOMPARE(f.pcsc.OpenCards(), 0);
}

QTEST_MAIN(TestVialtoState)
#include "tst_vialtostate.moc"
