/*
 * Checks what the status panel shows for a given logger state by reading its labels back by object
 * name. Most tests write a state image straight into the session through SessionTestPeer, call
 * Refresh() and compare texts, visibility and colours. Two tests instead fill the fake logger and
 * call PollState(), so the image arrives over the link and LastStateError() takes part. Refresh()
 * draws from the image, while disabling and enabling the panel also depends on that error. Each
 * test builds its own PanelFixture, so no panel or session state passes from one to the next.
 */
#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"
#include "panels/VialtoState.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

#include <ctime>

using namespace VialtoDataStruct;

namespace {
// Searched for as a substring of the label's style sheet, so it must match the panel's spelling
// exactly, down to the missing spaces after the commas.
const QString clockSetColour = "rgb(66,130,175)";
const QString applicationTitle = QString::fromUtf8(
    "ПО ДЛЯ АВТОНОМНЫХ ТЕРМОРЕГИСТРАТОРОВ Tevrok-Vialto\nКОНФИГУРИРОВАНИЕ И РАБОТА С ДАННЫМИ");
} // namespace

// One status panel in front of a fake reader with a logger's tag in its field.
class PanelFixture : public FakeLoggerLink
{
public:
    // The base class and its session are built first, then the panel on top of that session, and
    // only then does this body run. The panel has therefore already been constructed when the
    // settings are filled in.
    explicit PanelFixture(bool findReader = true) : FakeLoggerLink(findReader)
    {
        SessionTestPeer::Settings(session) = LoggerFixtures::Settings(ModelNfcAlarm);
        pcsc.journal.clear();
    }

    // Returns null when no label has this object name, and text() and shown() dereference the
    // result unchecked, so names passed here must match the panel's object names exactly.
    QLabel *label(const char *name) { return panel.findChild<QLabel *>(name); }
    QString text(const char *name) { return label(name)->text(); }
    // isHidden() reports only an explicit hide. isVisible() would be false for every label here,
    // because most tests never show the panel itself as a window.
    bool shown(const char *name) { return !label(name)->isHidden(); }

    VialtoState panel{&session};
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

    void showsWhatTheSessionRead();
    void sameStateRedrawsNothing();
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

    // Both texts follow from the fixture's state. For the archive, 62976 - 300 = 62676 free
    // records at 10 minutes are 626760 minutes, and divided by 1440 that is 435.25, shown as 435
    // whole days.
    const QString sessions = "Cессий: 2";
    // 123 records a block x 512 blocks - 300 records, at 10 minutes each.
    const QString archive = "Ресурс архива: 435дней";
    const QString battery = "Ресурс батареи: 365 дней";
    const QString clock = "01.03.2024 12:00";
    const quint32 alarm = ModelNfcAlarm;

    // The reference row. The sensor row differs from 0xF2 only by bit 0x80 being clear and the
    // memory row only by bit 0x40 being clear, so in these two bits a set bit means no error.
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
    // With mode bits 0 the panel hides the time, violations and messages labels, yet the
    // temperature is still shown.
    QTest::newRow("not configured") << alarm << 0xC0 << 0 << 0 << 0u << false << "НЕ НАСТРОЕН"
                                    << ""
                                    << ""
                                    << "21.5°" << QStringList();
    // 0xD1 lacks the clock bit 0x20 that 0xF2 has. The time label then carries a warning in place
    // of a time, and no battery line is expected, neither days left nor a replacement request.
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
    // The option for recorded violations is set here too, so the row proves that the label is
    // hidden because of the model and not because there is nothing to report.
    QTest::newRow("model 11: no violations label")
        << quint32(ModelNfc) << 0xF2 << 0 << 1 << 0u << false << "ЗАПИСЬ" << clock << ""
        << "21.5°" << QStringList{sessions, archive, battery};
    // Bit 0x01 of the extended status overrides the mode text: 0xC0 alone reads as not configured,
    // but as switched off in the last row. A zero CRC32 adds no line, and otherwise bit 0x10
    // selects between correct and wrong.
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
    // A reference into the session, so the assignments below change the very image that Refresh()
    // draws, with no exchange over the link.
    StateStruct &state = SessionTestPeer::State(f.session);
    state = LoggerFixtures::State(model);
    state.status = quint8(status);
    state.extStatus = quint8(extStatus);
    state.options = quint8(options);
    state.crc32 = crc32;
    // Moving the battery's end to the logger's own current time leaves no days, which must replace
    // the days line with the request to change the battery.
    if (batteryDue)
        state.batteryEnd = state.time;
    f.panel.Refresh();

    QCOMPARE(f.text("statusLabel"), statusText);
    QCOMPARE(f.shown("timeLabel"), !timeText.isEmpty());
    // Compared even when the label is hidden, so a hidden time label must also be empty. The
    // violations text below is compared only when it is expected to be visible.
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
    // Serial 0 drops the whole serial part, but one space after the version remains and belongs to
    // the expected text.
    QTest::newRow("serial not assigned") << quint32(ModelNfcAlarm) << 0u << quint64(0) << "ВЕРСИЯ ПО 1.5 ";
    // The serial 1 is ignored for this model and the tag's UID is printed in hexadecimal without
    // its leading zero, so 0x04A1... becomes 4a1...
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
    SessionTestPeer::State(f.session) = LoggerFixtures::State(model, serial);
    SessionTestPeer::TagUid(f.session) = uid;
    f.panel.Refresh();
    const QStringList lines = f.text("title").split("\n");
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(model == ModelThermometer ? "KT35 NFC-ТЕРМОМЕТР" : "Tevrok-Vialto-NFC-A"));
    QCOMPARE(lines.at(1), secondLine);
}

void TestVialtoState::unknownModeKeepsStatusText()
{
    PanelFixture f;
    SessionTestPeer::State(f.session) = LoggerFixtures::State(ModelNfcAlarm);
    f.panel.Refresh();
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));
    // Replaces only the mode bits and keeps the clock and error bits, so the mode is the sole
    // difference between the two refreshes. The first refresh is needed to give the label a text
    // that can be kept.
    SessionTestPeer::State(f.session).status =
        (SessionTestPeer::State(f.session).status & ~StatusModeMask) | 3;
    f.panel.Refresh();
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));
}

void TestVialtoState::englishTexts()
{
    QTranslator english;
    QVERIFY(english.load("TevrokVialto_en", ":/translations"));
    // Installed before the fixture is built, so texts set in the panel's constructor are
    // translated as well as those set by Refresh(). If a check fails and returns early, the
    // translator's destructor uninstalls it.
    QApplication::installTranslator(&english);
    PanelFixture f;
    SessionTestPeer::State(f.session) = LoggerFixtures::State(ModelNfcAlarm);
    SessionTestPeer::State(f.session).status = 0x72;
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
    // Disabling hides all five state labels and puts the application's title in place of the
    // logger's.
    f.panel.setEnabled(false);
    QCOMPARE(f.text("title"), applicationTitle);
    for (const char *name : labels)
        QVERIFY2(!f.shown(name), name);

    // Enabled before any good read: nothing to show but "---".
    f.panel.setEnabled(true);
    QVERIFY(f.session.LastStateError() != 0);
    QCOMPARE(f.text("temperatureLabel"), QString("---"));
    for (const char *name : {"timeLabel", "statusLabel", "violationsLabel", "messagesLabel"})
        QVERIFY2(f.text(name).isEmpty(), name);

    // After a good read, enabling redraws from the image.
    f.logger.state = LoggerFixtures::State(ModelNfcAlarm);
    // Reads the state from the fake logger into the session and clears the error, which is what
    // lets the next enabling draw more than dashes.
    f.session.PollState(false);
    QCOMPARE(f.session.LastStateError(), 0u);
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
    // Month and day count from zero while the year is given in full, so 2 and 30 stand for 31
    // March. In Berlin the clocks jump from 02:00 to 03:00 on that day, and a conversion through
    // local time would move 02:30.
    calendar.Year = 2024;
    calendar.Month = 2;
    calendar.Day = 30;
    calendar.Hours = 2;
    calendar.Minutes = 30;
    DeviceTime time = 0;
    QVERIFY(CalendarToDeviceTime(calendar, time));
    PanelFixture f;
    SessionTestPeer::State(f.session) = LoggerFixtures::State(ModelNfcAlarm);
    SessionTestPeer::State(f.session).time = time;
    f.panel.Refresh();
    // Both results are taken now and checked only after the old zone is back, because a failing
    // check returns at once and would leave the Berlin zone set for the tests that follow.
    const QString shown = f.text("timeLabel");
    const bool visible = f.shown("timeLabel");
    // A null value means the variable was not set at all, so it is removed again instead of being
    // set to an empty string.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
    QVERIFY(visible);
    QCOMPARE(shown, QString("31.03.2024 02:30"));
}

// The panel draws the state the session read over the link, and after a
// failed read keeps the last good one, enabled again, without a read.
void TestVialtoState::showsWhatTheSessionRead()
{
    PanelFixture f;
    f.logger.state = LoggerFixtures::State(ModelNfcProfile, 4242);
    f.session.PollState(false);
    f.panel.Refresh();
    QVERIFY(f.text("title").startsWith("Tevrok-Vialto-NFC-I"));
    QVERIFY(f.text("title").contains("fi004242"));
    QCOMPARE(f.text("statusLabel"), QString("ЗАПИСЬ"));

    f.logger.silent = true;
    f.session.PollState(false);
    QCOMPARE(f.session.LastStateError(), ModbusClient::ReceiveFrameError);
    f.panel.setEnabled(false);
    f.panel.setEnabled(true);
    QCOMPARE(f.text("temperatureLabel"), QString("---"));
    QVERIFY(f.text("statusLabel").isEmpty());
    // Enabling after the failed read left the status empty, but a direct refresh brings the serial
    // number back. The failed read therefore did not overwrite the session's image.
    f.panel.Refresh();
    QVERIFY(f.text("title").contains("fi004242"));
}

namespace {
// Counts the paint events of the panel's labels.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(const QWidget &panel)
    {
        for (QLabel *label : panel.findChildren<QLabel *>())
            label->installEventFilter(this);
    }
    // Keyed by object name. A label that was not painted has no entry at all, so an empty map
    // proves that no watched label was painted.
    QMap<QString, int> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched->objectName()];
        // Returning false lets the event go on to the label, so counting does not suppress the
        // painting.
        return false;
    }
};
} // namespace

// The 500 ms poll refreshes the panel with the state it read: the same state
// paints nothing; a new temperature repaints its label.
void TestVialtoState::sameStateRedrawsNothing()
{
    PanelFixture f;
    StateStruct &state = SessionTestPeer::State(f.session);
    state = LoggerFixtures::State(ModelNfcAlarm);
    state.options = OptionViolationsRecorded; // every label shown, two of them coloured
    f.panel.resize(800, 200);
    f.panel.show();
    // Paint events arrive only once the window is exposed. The refresh and event processing after
    // it draw everything still pending, so that the counter below starts from a settled panel.
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    f.panel.Refresh();
    QApplication::processEvents();
    QVERIFY(f.shown("violationsLabel") && f.shown("timeLabel") && f.shown("messagesLabel"));

    PaintCounter counter(f.panel);
    for (int poll = 0; poll < 3; ++poll) {
        f.panel.Refresh();
        // Repaints are queued by Qt and not done inside Refresh(), so without handling events here
        // an unwanted repaint would go uncounted.
        QApplication::processEvents();
    }
    // The extra parentheses keep the comma of the map's type from being read as a separator of
    // macro arguments.
    QCOMPARE(counter.painted, (QMap<QString, int>()));

    // The label shows one decimal, so half a degree is enough to change its text. The check then
    // retries, since the paint event comes later from the event loop.
    state.temperature += 0.5f;
    f.panel.Refresh();
    QTRY_VERIFY(counter.painted.value("temperatureLabel") > 0);
}

QTEST_MAIN(TestVialtoState)
#include "tst_vialtostate.moc"
