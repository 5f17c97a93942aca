// What the window sends to a logger for each operation, from the user's click
// to its outcome, against golden records of the frames (golden/frames/, read
// by tests/support/FrameLog): the same frames in the same order, each pause
// like the recorded one within a tolerance. The operations are driven through
// the widgets and their outcomes awaited, so that the test holds however the
// window gets its answers. The window's state poll goes on all along; a poll
// that falls inside an operation is left out, because when it falls depends
// on the clock, not on the operation.
//
// TEVROK_RECORD_FRAMES=1 writes the golden records instead, with the state
// poll stopped during each operation and, at each frame, the interval and the
// pause: the sum of the program's own sleeps before it. The interval bounds a
// run from above; the pause, from below, since the time the window spends
// drawing between two frames is not part of the wire. Recording again keeps
// at each line the shorter interval.

#include "FakeDialogs.h"
#include "FrameLog.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/MainWindow.h"
#include "base/Sleeper.h"
#include "model/SystemClock.h"
#include "nfc/PcscApi.h"
#include "resources/Resources.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {
// The application uses the first reader pcscd lists.
constexpr int firstReader = 0;
constexpr int arrivalTimeoutMs = 15000;
constexpr int operationTimeoutMs = 60000;
// After the golden number of frames, a frame too many would come within this.
constexpr int afterLastFrameMs = 700;
const QByteArray getVersion = QByteArray::fromHex("FFEF00000160");
const QDateTime computerNow(QDate(2025, 3, 10), QTime(9, 15, 0), Qt::OffsetFromUTC, 2 * 3600);

bool recordingGolden()
{
    return qEnvironmentVariable("TEVROK_RECORD_FRAMES") == QLatin1String("1");
}

QString goldenPath(const QString &name)
{
    return QStringLiteral(GOLDEN_FRAMES_DIR "/%1.frames").arg(name);
}

const QString owner = QStringLiteral("company = ООО «Северфарм»\nproduct = Вакцина\nperson = Петрова А.А.\n"
                                     "period = 10\ndelay = 5\nstart = button\nlines-per-page = 40\n"
                                     "time-zone = +03:00\n");

QString settingsLogger(int model, const QString &status, const QString &modelSettings)
{
    return QStringLiteral("[logger]\nmodel = %1\nserial = 204517\nfirmware = 2.4\nclock = 2024-11-20 20:05\n"
                          "status = %2\n[settings]\n")
               .arg(model)
               .arg(status) +
           owner + modelSettings;
}

const QString alarmSettings =
    QStringLiteral("alarm-high = 8.0\nalarm-low = 2.0\ntime-up = 30\ntime-down = 15\n"
                   "store-mode = all\n");
const QString profileSettings =
    QStringLiteral("range1 = above once 8.0 60\nrange2 = below summary 2.0 120\nstore-mode = all\n");
const QString configured = QStringLiteral("configured clock-set memory-ok sensor-ok");

const QString thermometer = QStringLiteral("[logger]\nmodel = 4\nserial = 777\nfirmware = 1.2\n[patient]\n"
                                           "name = Иванов И.И.\nsex = male\nage = 40\nblood = A(II) Rh+\n"
                                           "admission = 2025-03-01 10:00\n");

const QString serviceLogger = QStringLiteral("[logger]\nmodel = 13\nserial = 0\next-status = service\n"
                                             "[factory]\npoint0 = 0.0 0.4\npoint1 = 40.0 39.2\n");

// An alarm logger recording its third session: a few blocks, the newest at the end of the range.
const QString recordingLogger = QStringLiteral(R"([logger]
model = 12
serial = 204519
clock = 2024-11-21 10:00
[settings]
alarm-high = 8.0
alarm-low = 2.0
[session]
start = 2024-11-05 08:00
interval = 10
values = 5.2..4.1*90 8.2..9.6v*6
[session]
start = 2024-11-13 09:00
interval = 15
values = 5.8..4.9*30 1.9..0.7v*8
[session]
start = 2024-11-21 07:35
interval = 5
closed = no
values = 6.1..4.3*100 4.3..5.2*30
)");

// A stopped logger that is busy once, in the middle of its archive.
const QString busyLogger = QStringLiteral(R"([logger]
model = 11
serial = 77
clock = 2024-05-01 10:00
status = configured clock-set memory-ok sensor-ok
[settings]
period = 10
[session]
start = 2024-04-01 08:00
interval = 10
values = 4.0..6.0*300
[session]
start = 2024-04-10 08:00
interval = 10
values = 3.0..5.0*130
[faults]
busy = archive 6
)");

// While recording: the program's own sleeps before each frame it transmits,
// passed through to the real sleep and the real smart-card service.
class PauseJournal final : public Sleeper, public PcscApi
{
public:
    PauseJournal() : sleeper(Sleeper::Install(this)), pcsc(PcscApi::Install(this)) {}
    ~PauseJournal() override
    {
        Sleeper::Install(sleeper);
        PcscApi::Install(pcsc);
    }
    PauseJournal(const PauseJournal &) = delete;
    PauseJournal &operator=(const PauseJournal &) = delete;

    void SleepFor(int milliseconds) override
    {
        sleptMs += milliseconds;
        sleeper->SleepFor(milliseconds);
    }
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *sendProtocol, const BYTE *send, DWORD sendLength,
                  BYTE *receive, DWORD *receiveLength) override
    {
        pauses << sleptMs;
        sleptMs = 0;
        return pcsc->Transmit(card, sendProtocol, send, sendLength, receive, receiveLength);
    }
    LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) override
    {
        return pcsc->EstablishContext(scope, context);
    }
    LONG ReleaseContext(SCARDCONTEXT context) override { return pcsc->ReleaseContext(context); }
    LONG ListReaders(SCARDCONTEXT context, QByteArray &multiString) override
    {
        return pcsc->ListReaders(context, multiString);
    }
    LONG Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                 SCARDHANDLE *card, DWORD *activeProtocol) override
    {
        return pcsc->Connect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
    }
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override
    {
        return pcsc->Disconnect(card, disposition);
    }
    LONG Cancel(SCARDCONTEXT context) override { return pcsc->Cancel(context); }
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states, DWORD count) override
    {
        return pcsc->GetStatusChange(context, timeout, states, count);
    }

    // One per transmitted frame, in order: the milliseconds slept since the frame before.
    QList<int> pauses;

private:
    Sleeper *sleeper;
    PcscApi *pcsc;
    int sleptMs = 0;
};

// The window's state poll at an index of the received frames: a whole poll;
// at the start, the end of a poll under way when the record was cleared; at
// the end, the beginning of one under way when it was read. Its length, or 0.
int pollAt(const FrameLog &log, int index, const QList<QByteArray> &poll)
{
    const auto matches = [&](int from, int pollFrom, int count) {
        for (int k = 0; k < count; ++k)
            if (log.lines[from + k].bytes != poll[pollFrom + k])
                return false;
        return true;
    };
    const int whole = poll.size();
    const int left = log.lines.size() - index;
    if (left >= whole && matches(index, 0, whole))
        return whole;
    for (int k = whole - 1; index == 0 && k > 0; --k)
        if (k <= left && matches(0, whole - k, k))
            return k;
    return left < whole && left > 0 && matches(index, 0, left) ? left : 0;
}

// Where the state polls of an idle window begin: at the first of their GET_VERSIONs.
QList<int> pollStarts(const FrameLog &received)
{
    QList<int> starts;
    for (int i = 0; i < received.lines.size(); ++i)
        if (received.lines[i].bytes == getVersion && (i == 0 || received.lines[i - 1].bytes != getVersion))
            starts << i;
    return starts;
}
} // namespace

class TestE2eWire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // The state poll goes first: the others leave it out by its golden record.
    void stateRead();
    void settingsRead_data();
    void settingsRead();
    void settingsWrite_data();
    void settingsWrite();
    void storageModeCommand();
    void factoryRead();
    void factoryWrite();
    void statisticsDownload();
    void archiveDownload();
    void sessionPart();
    void archiveBusyAndContinued();

private:
    void arrive(const QString &scenario);
    template <class T> T *find(const char *name) const;
    QPushButton *downloadButton(const char *page) const;
    void clickDownload(int tab, const char *page);
    // The received frames since the record was cleared, the state polls left out.
    FrameLog operationFrames() const;
    // Waits for the golden number of frames and compares, or records the golden file.
    void checkFrames(const QString &name, const QString &about);
    void checkFrames(const QString &name, const QString &about, const std::function<FrameLog()> &take);
    // Clears the record, clicks and waits until a message box has been shown.
    void clickAndWaitForMessage(QPushButton *button);

    // Clears the record; while recording, stops the state poll too.
    void markOperationStart();
    // Recording goes without the state poll: no poll falls into an operation's pauses.
    void stopStatePollWhileRecording();
    // The received frames since the record was cleared; while recording, with their pauses.
    FrameLog receivedFrames() const;

    QList<QByteArray> poll;
    std::unique_ptr<PauseJournal> pauses;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SimulatorProcess> sim;
};

void TestE2eWire::initTestCase()
{
    Resources::init();
}

void TestE2eWire::init()
{
    REQUIRE_VIRTUAL_READER(firstReader);
    if (QString(QTest::currentTestFunction()) != "stateRead") {
        FrameLog golden;
        QString error;
        QVERIFY2(FrameLog::Load(goldenPath("state-read"), golden, error), qPrintable(error));
        poll.clear();
        for (const FrameLine &line : golden.lines)
            poll << line.bytes;
    }
    SystemClock::Install([] { return computerNow; });
    if (recordingGolden())
        pauses = std::make_unique<PauseJournal>();
    dialogs = std::make_unique<FakeDialogs>();
    window = std::make_unique<MainWindow>();
    ShowVolumes(*window, {});
    window->resize(900, 1100);
    window->show();
    sim = std::make_unique<SimulatorProcess>(firstReader);
}

void TestE2eWire::cleanup()
{
    sim.reset();
    window.reset();
    dialogs.reset();
    pauses.reset();
    SystemClock::Install(nullptr);
}

template <class T> T *TestE2eWire::find(const char *name) const
{
    T *widget = window->findChild<T *>(name);
    if (!widget)
        qWarning("no widget \"%s\"", name);
    return widget;
}

// Puts the logger on the reader and waits until the window shows its tabs.
void TestE2eWire::arrive(const QString &scenario)
{
    START_SIMULATOR(*sim, scenario);
    auto *tabs = find<QTabWidget>("tabs");
    QTRY_VERIFY_WITH_TIMEOUT(tabs->count() > 0 && tabs->widget(0)->objectName() != "loadingLabel",
                             arrivalTimeoutMs);
}

QPushButton *TestE2eWire::downloadButton(const char *page) const
{
    return find<QWidget>(page)->findChild<QPushButton *>("downloadButton");
}

void TestE2eWire::stopStatePollWhileRecording()
{
    if (recordingGolden())
        for (QTimer *timer : window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            timer->stop();
}

void TestE2eWire::markOperationStart()
{
    stopStatePollWhileRecording();
    sim->ClearRecord();
}

FrameLog TestE2eWire::receivedFrames() const
{
    FrameLog received = sim->Record().Received();
    if (pauses) {
        // The last frames transmitted are the ones received since the record was cleared.
        const int first = pauses->pauses.size() - received.lines.size();
        for (int i = 0; i < received.lines.size() && first >= 0; ++i)
            received.lines[i].pauseMs = pauses->pauses[first + i];
    }
    return received;
}

FrameLog TestE2eWire::operationFrames() const
{
    const FrameLog frames =
        receivedFrames().Without([this](const FrameLog &log, int i) { return pollAt(log, i, poll); });
    return frames.Slice(0, frames.lines.size());
}

void TestE2eWire::checkFrames(const QString &name, const QString &about)
{
    checkFrames(name, about, [this] { return operationFrames(); });
}

void TestE2eWire::checkFrames(const QString &name, const QString &about,
                              const std::function<FrameLog()> &take)
{
    QString error;
    if (recordingGolden()) {
        QTest::qWait(afterLastFrameMs);
        FrameLog golden = take();
        QVERIFY(!golden.lines.isEmpty());
        FrameLog earlier;
        if (FrameLog::Load(goldenPath(name), earlier, error)) {
            const std::optional<FrameLog> shortest = FrameLog::Shortest(earlier, golden);
            if (!shortest)
                qWarning("%s: other frames than recorded before; the new ones replace them",
                         qPrintable(name));
            golden = shortest.value_or(golden);
        }
        QVERIFY2(golden.Save(goldenPath(name), about, error), qPrintable(error));
        return;
    }
    FrameLog golden;
    QVERIFY2(FrameLog::Load(goldenPath(name), golden, error), qPrintable(error));
    // The outcome may show before the last frame went out.
    QTRY_VERIFY_WITH_TIMEOUT(take().lines.size() >= golden.lines.size(), operationTimeoutMs);
    QTest::qWait(afterLastFrameMs);
    const QString mismatch = FrameLog::Compare(golden, take());
    QVERIFY2(mismatch.isEmpty(), qPrintable(name + ", " + mismatch));
}

void TestE2eWire::clickAndWaitForMessage(QPushButton *button)
{
    QVERIFY(button && button->isEnabled());
    const int shown = dialogs->messages.size();
    markOperationStart();
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->messages.size(), shown + 1, operationTimeoutMs);
}

// One poll of an idle window: the tag identified, then the state's input registers.
void TestE2eWire::stateRead()
{
    arrive(settingsLogger(12, configured, alarmSettings));
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(find<QLineEdit>("companyEdit")->text() == QStringLiteral("ООО «Северфарм»"),
                             arrivalTimeoutMs);
    sim->ClearRecord();
    const auto secondPoll = [this] {
        const FrameLog received = receivedFrames();
        const QList<int> starts = pollStarts(received);
        return starts.size() < 3 ? FrameLog() : received.Slice(starts[1], starts[2]);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!secondPoll().lines.isEmpty(), arrivalTimeoutMs);
    stopStatePollWhileRecording();
    checkFrames("state-read",
                "The window's state poll of a configured alarm logger (model 12), "
                "every 500 ms while it is idle.",
                secondPoll);
}

void TestE2eWire::settingsRead_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("settings-read-nfc") << settingsLogger(11, configured, QString()) << "companyEdit"
                                       << "ООО «Северфарм»";
    QTest::newRow("settings-read-alarm") << settingsLogger(12, configured, alarmSettings) << "companyEdit"
                                         << "ООО «Северфарм»";
    QTest::newRow("settings-read-profile") << settingsLogger(13, configured, profileSettings) << "companyEdit"
                                           << "ООО «Северфарм»";
    QTest::newRow("settings-read-thermometer") << thermometer << "patientNameEdit"
                                               << "Иванов И.И.";
}

// The read button shows the logger's settings again over what the user typed.
void TestE2eWire::settingsRead()
{
    QFETCH(QString, scenario);
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    arrive(scenario);
    if (QTest::currentTestFailed())
        return;
    auto *field = find<QLineEdit>(qPrintable(edit));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), shown, arrivalTimeoutMs);
    field->setText("—");
    auto *read = find<QPushButton>("readButton");
    QVERIFY(read->isEnabled());
    markOperationStart();
    read->click();
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), shown, operationTimeoutMs);
    checkFrames(QTest::currentDataTag(),
                QStringLiteral("The settings read of the READ SETTINGS button: ") + QTest::currentDataTag());
}

void TestE2eWire::settingsWrite_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("about");
    QTest::newRow("settings-write-clock-first")
        << settingsLogger(12, "memory-ok sensor-ok", alarmSettings) << "personEdit"
        << "The SAVE SETTINGS button on an alarm logger whose clock is not set: the clock, the settings, "
           "the pause for the restart and the settings read back.";
    QTest::newRow("settings-write") << settingsLogger(12, "clock-set memory-ok sensor-ok", alarmSettings)
                                    << "personEdit"
                                    << "The SAVE SETTINGS button on an alarm logger whose clock is set: the "
                                       "settings, the pause for the restart and the settings read back.";
    QTest::newRow("settings-write-thermometer")
        << thermometer << "diagnosisEdit"
        << "The SAVE SETTINGS button on the thermometer: the patient's data, then read back.";
}

void TestE2eWire::settingsWrite()
{
    QFETCH(QString, scenario);
    QFETCH(QString, edit);
    QFETCH(QString, about);
    arrive(scenario);
    if (QTest::currentTestFailed())
        return;
    auto *save = find<QPushButton>("saveButton");
    QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), arrivalTimeoutMs);
    find<QLineEdit>(qPrintable(edit))->setText("Сидоров Б.Б.");
    clickAndWaitForMessage(save);
    QCOMPARE(dialogs->messages.last().kind, Dialogs::Kind::Information);
    checkFrames(QTest::currentDataTag(), about);
}

void TestE2eWire::storageModeCommand()
{
    arrive(settingsLogger(12, "waiting memory-ok sensor-ok", alarmSettings));
    if (QTest::currentTestFailed())
        return;
    auto *storage = find<QPushButton>("storageButton");
    QTRY_VERIFY_WITH_TIMEOUT(storage->isEnabled(), arrivalTimeoutMs);
    clickAndWaitForMessage(storage);
    QCOMPARE(dialogs->messages.last().kind, Dialogs::Kind::Information);
    checkFrames("storage-mode", "The STORAGE MODE button: the command word, then the pause for the restart.");
}

// A logger in service mode shows its factory page; the read button reads it again.
void TestE2eWire::factoryRead()
{
    arrive(serviceLogger);
    if (QTest::currentTestFailed())
        return;
    auto *measured = find<QDoubleSpinBox>("p1MeasuredSpin");
    QTRY_COMPARE_WITH_TIMEOUT(measured->value(), 39.2, arrivalTimeoutMs);
    measured->setValue(20.0);
    auto *read = find<QPushButton>("readButton");
    QVERIFY(read->isEnabled());
    markOperationStart();
    read->click();
    QTRY_COMPARE_WITH_TIMEOUT(measured->value(), 39.2, operationTimeoutMs);
    checkFrames("factory-read", "The READ SETTINGS button on a logger in service mode: its factory image.");
}

void TestE2eWire::factoryWrite()
{
    arrive(serviceLogger);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(find<QDoubleSpinBox>("p1MeasuredSpin")->value(), 39.2, arrivalTimeoutMs);
    find<QSpinBox>("serialSpin")->setValue(4321);
    find<QDoubleSpinBox>("p0MeasuredSpin")->setValue(0.6);
    clickAndWaitForMessage(find<QPushButton>("saveButton"));
    QCOMPARE(dialogs->messages.last().kind, Dialogs::Kind::Information);
    checkFrames("factory-write", "The SAVE SETTINGS button on a logger in service mode: the factory image, "
                                 "the pause for the restart and the image read back.");
}

void TestE2eWire::clickDownload(int tab, const char *page)
{
    find<QTabWidget>("tabs")->setCurrentWidget(find<QWidget>("data"));
    find<QTabWidget>("dataTabs")->setCurrentIndex(tab);
    QPushButton *button = downloadButton(page);
    QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && button->isEnabled(), arrivalTimeoutMs);
    clickAndWaitForMessage(button);
}

void TestE2eWire::statisticsDownload()
{
    arrive(recordingLogger);
    if (QTest::currentTestFailed())
        return;
    clickDownload(0, "statisticsDownload");
    QTRY_COMPARE_WITH_TIMEOUT(find<QTreeWidget>("statTree")->topLevelItemCount(), 3, operationTimeoutMs);
    checkFrames("statistics-download", "The statistics download of an alarm logger recording its third "
                                       "session: the two closed sessions' blocks, then the newest one at the "
                                       "end of the range.");
}

void TestE2eWire::archiveDownload()
{
    arrive(recordingLogger);
    if (QTest::currentTestFailed())
        return;
    clickDownload(1, "archiveDownload");
    QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("data")->findChild<QTableView *>("arcTable")->model()->rowCount() >
                                 0,
                             operationTimeoutMs);
    checkFrames("archive-download", "The archive download of an alarm logger recording its third session: "
                                    "the blocks written, then the newest one at the end of the range.");
}

// The download button of a closed session in the statistics tree: its blocks only.
void TestE2eWire::sessionPart()
{
    arrive(recordingLogger);
    if (QTest::currentTestFailed())
        return;
    clickDownload(0, "statisticsDownload");
    auto *tree = find<QTreeWidget>("statTree");
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 3, operationTimeoutMs);
    const QList<QPushButton *> sessions = tree->findChildren<QPushButton *>("sessionDownloadButton");
    QCOMPARE(sessions.size(), 3);
    clickAndWaitForMessage(sessions[1]);
    QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>("data")->findChild<QTableView *>("arcTable")->model()->rowCount() >
                                 0,
                             operationTimeoutMs);
    checkFrames("session-part-download", "The download button of the second of three sessions in the "
                                         "statistics tree: from its first block to the first block of the "
                                         "next session.");
}

// The logger is busy at quarter 6: the download stops there; the same button continues it.
void TestE2eWire::archiveBusyAndContinued()
{
    arrive(busyLogger);
    if (QTest::currentTestFailed())
        return;
    clickDownload(1, "archiveDownload");
    checkFrames("archive-download-busy", "The archive download stopped by the logger's busy answer at "
                                         "quarter 6.");
    QPushButton *button = downloadButton("archiveDownload");
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), operationTimeoutMs);
    clickAndWaitForMessage(button);
    QCOMPARE(dialogs->messages.last().kind, Dialogs::Kind::Information);
    checkFrames("archive-download-continued", "CONTINUE DOWNLOAD after the busy answer: from quarter 6 to "
                                              "the end.");
}

QTEST_MAIN(TestE2eWire)
#include "tst_e2e_wire.moc"
