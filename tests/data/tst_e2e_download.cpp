// The statistics and archive downloads of the data workspace against
// logger-sim through a real pcscd: full downloads of an alarm and a profile
// logger, interrupt and continue, one session's part, and the faults a logger
// can show (busy, exception 2, a broken block, the tag taken away).

#include "SessionTestPeer.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"

#include "LoggerMemory.h"
#include "Scenario.h"

#include "FakeDialogs.h"
#include "LinkOnReader.h"
#include "data/ArcView.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "model/RegisterMap.h"
#include "session/LoggerSession.h"
#include "ui/PlatformWindow.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace VialtoDataStruct;
using LoggerSim::MemoryArea;

namespace {
constexpr int DownloadTimeoutMs = 60000;
constexpr quint32 ArchiveEnd = 65536;
constexpr quint32 StatisticsEnd = 4096;

// Three sessions of an alarm logger, the last still being recorded: its
// newest block is only at the end of the address range.
const QString AlarmLogger = QStringLiteral(R"([logger]
model = 12
serial = 204517
clock = 2024-11-20 20:05
[settings]
alarm-high = 8.0
alarm-low = 2.0
[session]
start = 2024-11-04 08:00
interval = 10
values = 5.2..4.1*100 8.2..9.6v*6 7.6..5.0*44
[session]
start = 2024-11-12 09:00
interval = 15
values = 5.8..4.9*40 1.9..0.7v*8 2.3..4.6*52
[session]
start = 2024-11-20 07:35
interval = 5
closed = no
values = 6.1..4.3*80 4.3..5.2*50
)");

// A profile logger that has stopped: no block at the end of the range.
const QString ProfileLogger = QStringLiteral(R"([logger]
model = 13
serial = 301
clock = 2024-06-02 12:00
status = configured clock-set memory-ok sensor-ok
[settings]
range1 = above once 8.0 30
range3 = below summary -2.5 60
[session]
start = 2024-06-01 08:00
interval = 5
values = 4.0*50 9.0v1*10 4.0*40
[session]
start = 2024-06-02 00:00
interval = 5
values = -3.0v3*20 4.0*80 9.5v1e*2
)");

// Two closed sessions of a basic logger, many quarters, with a fault section to add.
QString BasicLogger(const QString &faults)
{
    return QStringLiteral("[logger]\nmodel = 11\nserial = 77\nclock = 2024-05-01 10:00\n"
                          "status = configured clock-set memory-ok sensor-ok\n[settings]\nperiod = 10\n"
                          "[session]\nstart = 2024-04-01 08:00\ninterval = 10\nvalues = 4.0..6.0*300\n"
                          "[session]\nstart = 2024-04-10 08:00\ninterval = 10\nvalues = 3.0..5.0*130\n"
                          "[faults]\n") +
           faults;
}

LoggerSim::Scenario Parse(const QString &text)
{
    LoggerSim::Scenario scenario;
    QString error;
    if (!LoggerSim::ParseScenario(text, scenario, error))
        qFatal("test scenario: %s", qPrintable(error));
    return scenario;
}

// The good blocks a download of the area must end with, in address order,
// except those at the given block numbers.
std::unique_ptr<ArcStruct> Expected(const LoggerSim::LoggerMemory &memory, MemoryArea area,
                                    const QList<quint32> &without = {})
{
    auto image = std::make_unique<ArcStruct>();
    const quint32 end = area == MemoryArea::Archive ? ArchiveEnd : StatisticsEnd;
    for (quint32 block = 0; block < end / ArcQuartersPerBlock && image->count < ArcBlocksMax; ++block) {
        QByteArray bytes;
        for (quint32 part = 0; part < ArcQuartersPerBlock; ++part)
            bytes += memory.Quarter(area, block * ArcQuartersPerBlock + part).value_or(QByteArray());
        if (bytes.size() != ArcBlockSize || without.contains(block))
            continue;
        std::memcpy(&image->blocks[image->count], bytes.constData(), ArcBlockSize);
        if (image->blocks[image->count].CrcMatches())
            ++image->count;
    }
    return image;
}

// The quarters asked with a vendor function, in order, from the recorded SRAM writes
// (FF EF 00 00 Lc A6 F0 FF, then the packet: length, address, function, start).
QList<quint32> AskedQuarters(const SimulatorProcess &sim, quint8 function)
{
    QList<quint32> quarters;
    for (const QByteArray &apdu : sim.Received()) {
        if (apdu.size() > 12 && quint8(apdu[5]) == 0xA6 && quint8(apdu[9]) == 0xF7 &&
            quint8(apdu[10]) == function)
            quarters << (quint32(quint8(apdu[11])) << 8 | quint8(apdu[12]));
    }
    return quarters;
}

// The data workspace on the program's link, on its own thread as in the
// window, on the simulator's reader.
struct Workspace
{
    explicit Workspace(const LoggerSim::Scenario &scenario) : memory(scenario)
    {
        FindReaderOnLink(link, SimulatorProcess::ReaderName());
        state = memory.State();
        settings = memory.Settings();
        data.Retranslate();
        data.OnShow(true);
    }

    QPushButton *Button(TGetArc *download) const
    {
        return download->findChild<QPushButton *>("downloadButton");
    }
    // Waits until the running download stops.
    bool WaitForTheEnd()
    {
        return QTest::qWaitFor([this] { return !session.Busy(); }, DownloadTimeoutMs);
    }
    // Starts (or continues) a download and waits until it stops.
    bool Run(TGetArc *download)
    {
        Button(download)->click();
        return WaitForTheEnd();
    }
    const ArcStruct &Image(LoggerSession::Download which) const { return session.Image(which); }
    TStatViewTree *Tree() const { return data.StatisticsTree(); }
    QAbstractItemModel *Table() const { return data.ArchiveView()->Table()->FullModel(); }

    LoggerSim::LoggerMemory memory;
    LoggerLink link{LoggerLink::Threading::OwnThread};
    LoggerSession session{&link};
    StateStruct &state = SessionTestPeer::State(session);
    SettingsStruct::TSettings &settings = SessionTestPeer::Settings(session);
    TaskbarProgress progress;
    QStringList storeModes{"all", "violations", "none"};
    TGetDataWidgets data{&session, &progress, &storeModes};
    FakeDialogs dialogs;
};

// The table holds exactly the values of the image's blocks.
void CompareTable(const Workspace &w, const ArcStruct &expected)
{
    const QVector<ArchiveValue> values = ArchiveValues(expected, w.state.model);
    QVERIFY(!values.isEmpty());
    QCOMPARE(w.Table()->rowCount(), values.size());
    for (int row = 0; row < values.size(); ++row) {
        QCOMPARE(w.Table()->index(row, ArcColumn::Session).data().toString(),
                 QString::number(values[row].session));
        QCOMPARE(w.Table()->index(row, ArcColumn::Time).data().toString(), DeviceTimeText(values[row].time));
        QCOMPARE(w.Table()->index(row, ArcColumn::Temperature).data(ArcValueRole).toDouble(),
                 values[row].celsius);
        QVERIFY(w.Table()
                    ->index(row, ArcColumn::Temperature)
                    .data()
                    .toString()
                    .startsWith(QString::number(values[row].celsius, 'f', 1) + ' '));
    }
}

// The tree holds one item per statistics block, with the logger's figures.
void CompareTree(const Workspace &w, const ArcStruct &expected)
{
    QList<SessionStatistics> sessions;
    for (int slot = 0; slot < expected.count; ++slot)
        if (auto s = DecodeStatisticsBlock(expected.blocks[slot]))
            sessions << *s;
    QVERIFY(!sessions.isEmpty());
    QCOMPARE(w.Tree()->SessionCount(), sessions.size());
    for (int i = 0; i < sessions.size(); ++i) {
        const TStatViewTreeWidgetItems *item = w.Tree()->Session(i);
        const quint32 number = sessions[i].InProgress() ? w.state.sessions : sessions[i].session;
        QCOMPARE(item->text(1).left(3), QStringLiteral("%1").arg(number, 3));
        QCOMPARE(item->valuesRow->text(1), QString::number(sessions[i].valuesCount));
        QCOMPARE(item->tMaxRow->text(1), QStringLiteral("%1°C").arg(double(sessions[i].tMax), 5, 'f', 1));
    }
}
} // namespace

class TestE2eDownload : public QObject
{
    Q_OBJECT
private slots:
    void init() { REQUIRE_VIRTUAL_READER(); }
    void fullDownloads_data();
    void fullDownloads();
    void interruptAndContinue();
    void sessionPart();
    void slaveBusy();
    void exceptionTwoSkipsTheBlock_data();
    void exceptionTwoSkipsTheBlock();
    void brokenBlockIsDropped();
    void tagTakenAway();
    void tagBroughtBack();
};

void TestE2eDownload::fullDownloads_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("alarm logger, recording") << AlarmLogger;
    QTest::newRow("profile logger, stopped") << ProfileLogger;
}

void TestE2eDownload::fullDownloads()
{
    QFETCH(QString, scenario);
    SimulatorProcess sim;
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    const bool recording = (w.state.status & StatusModeMask) == StatusModeRecording;

    QVERIFY(w.Run(w.data.StatisticsDownload()));
    QVERIFY(w.Run(w.data.ArchiveDownload()));
    QCOMPARE(w.dialogs.Texts(), (QStringList{"Данные получены", "Данные получены"}));
    CompareTree(w, *Expected(w.memory, MemoryArea::Statistics));
    CompareTable(w, *Expected(w.memory, MemoryArea::Archive));

    // Every written quarter in order; a recording logger's newest block last.
    QList<quint32> archiveQuarters;
    for (quint32 q = 0; q < ArcQuartersPerBlock * w.state.archiveBlocks; ++q)
        archiveQuarters << q;
    if (recording)
        archiveQuarters << 65532 << 65533 << 65534 << 65535;
    QCOMPARE(AskedQuarters(sim, RegisterMap::ReadArchiveQuarter), archiveQuarters);
    QCOMPARE(AskedQuarters(sim, RegisterMap::ReadStatisticsQuarter).contains(4092), recording);

    QCOMPARE(w.Button(w.data.ArchiveDownload())->text(), QString("ЗАГРУЗКА ДАННЫХ"));
    QVERIFY(!w.session.Busy());
}

void TestE2eDownload::interruptAndContinue()
{
    SimulatorProcess sim;
    const QString scenario = BasicLogger(QString());
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    TGetArc *download = w.data.ArchiveDownload();

    // The interrupt comes once quarter 5 is answered: the walk stops before asking quarter 6.
    LinkWorker *worker = w.link.Worker();
    const QMetaObject::Connection interrupter = connect(
        worker, &LinkWorker::DownloadProgress, worker,
        [&w](double, quint32 quarter) {
            if (quarter == 6)
                w.link.Interrupt();
        },
        Qt::DirectConnection);
    w.Button(download)->click();
    QVERIFY(w.session.Busy());
    QVERIFY(w.WaitForTheEnd());
    disconnect(interrupter);
    QVERIFY(!download->IsRunning());
    QCOMPARE(download->Quarter(), 6u);
    QCOMPARE(AskedQuarters(sim, RegisterMap::ReadArchiveQuarter), (QList<quint32>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(w.Button(download)->text(), QString("ПРОДОЛЖИТЬ ЗАГРУЗКУ"));
    QCOMPARE(w.Image(LoggerSession::Archive).count, 1);
    QVERIFY(w.dialogs.messages.isEmpty());

    sim.ClearRecord();
    QVERIFY(w.Run(download));
    QCOMPARE(AskedQuarters(sim, RegisterMap::ReadArchiveQuarter).value(0), 6u);
    QCOMPARE(w.dialogs.Texts(), QStringList{"Данные получены"});
    CompareTable(w, *Expected(w.memory, MemoryArea::Archive));
}

void TestE2eDownload::sessionPart()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, AlarmLogger);
    Workspace w(Parse(AlarmLogger));
    QVERIFY(w.Run(w.data.StatisticsDownload()));
    QCOMPARE(w.Tree()->SessionCount(), 3);

    // The session being recorded has no statistics of its own number: no part to download.
    QPushButton *recording =
        qobject_cast<QPushButton *>(w.Tree()->Tree()->itemWidget(w.Tree()->Session(2)->downloadRow, 0));
    QVERIFY(recording && !recording->isEnabled());

    auto *tabs = w.data.findChild<QTabWidget *>("dataTabs");
    tabs->setCurrentIndex(0);
    auto *second =
        qobject_cast<QPushButton *>(w.Tree()->Tree()->itemWidget(w.Tree()->Session(1)->downloadRow, 0));
    QVERIFY(second && second->isEnabled());
    sim.ClearRecord();
    w.dialogs.messages.clear();
    second->click();
    QVERIFY(w.session.Busy());
    QCOMPARE(tabs->currentWidget(), w.data.ArchiveDownload());
    QVERIFY(w.WaitForTheEnd());
    QCOMPARE(w.dialogs.Texts(), QStringList{"Данные получены"});

    // Session 2 starts at archive block 2; the download stops at the first block of session 3, unkept.
    QCOMPARE(AskedQuarters(sim, RegisterMap::ReadArchiveQuarter).value(0), 8u);
    auto expected = Expected(w.memory, MemoryArea::Archive);
    auto part = std::make_unique<ArcStruct>();
    for (int slot = 0; slot < expected->count; ++slot)
        if (expected->blocks[slot].Session() == 2)
            part->blocks[part->count++] = expected->blocks[slot];
    CompareTable(w, *part);
}

void TestE2eDownload::slaveBusy()
{
    SimulatorProcess sim;
    const QString scenario = BasicLogger("busy-after = 5\n");
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    TGetArc *download = w.data.ArchiveDownload();
    QVERIFY(w.Run(download));
    QCOMPARE(w.dialogs.Texts(),
             QStringList{"Прибор занят. Отключите USB-интерфейс и подключите заново NFC."});
    QCOMPARE(download->Quarter(), 5u);
    QCOMPARE(w.Button(download)->text(), QString("ПРОДОЛЖИТЬ ЗАГРУЗКУ"));
    QCOMPARE(w.Image(LoggerSession::Archive).count, 1);
}

void TestE2eDownload::exceptionTwoSkipsTheBlock_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("function");
    QTest::addColumn<quint32>("block");
    // Not the first quarter of the block: the download must still move to the next block and end.
    QTest::newRow("archive quarter 5") << "exception = archive 5\n"
                                       << int(RegisterMap::ReadArchiveQuarter) << 1u;
    QTest::newRow("statistics quarter 2") << "exception = statistics 2\n"
                                          << int(RegisterMap::ReadStatisticsQuarter) << 0u;
}

void TestE2eDownload::exceptionTwoSkipsTheBlock()
{
    QFETCH(QString, fault);
    QFETCH(int, function);
    QFETCH(quint32, block);
    SimulatorProcess sim;
    const QString scenario = BasicLogger(fault);
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    const bool archive = function == RegisterMap::ReadArchiveQuarter;
    QVERIFY(w.Run(archive ? w.data.ArchiveDownload() : w.data.StatisticsDownload()));
    QCOMPARE(w.dialogs.Texts(), QStringList{"Данные получены"});

    const QList<quint32> asked = AskedQuarters(sim, quint8(function));
    const quint32 failed = archive ? 5 : 2;
    QCOMPARE(asked.value(asked.indexOf(failed) + 1), (block + 1) * ArcQuartersPerBlock);
    const auto expected =
        Expected(w.memory, archive ? MemoryArea::Archive : MemoryArea::Statistics, QList<quint32>{block});
    if (archive)
        CompareTable(w, *expected);
    else
        CompareTree(w, *expected);
}

void TestE2eDownload::brokenBlockIsDropped()
{
    SimulatorProcess sim;
    const QString scenario = BasicLogger("broken-crc = archive 1\n");
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    QVERIFY(w.Run(w.data.ArchiveDownload()));
    const auto expected = Expected(w.memory, MemoryArea::Archive);
    QCOMPARE(expected->count, int(w.state.archiveBlocks) - 1);
    QCOMPARE(w.Image(LoggerSession::Archive).count, expected->count);
    CompareTable(w, *expected);
}

void TestE2eDownload::tagTakenAway()
{
    SimulatorProcess sim;
    // The tag leaves at the 7th request (quarter 6) and stays away.
    const QString scenario = BasicLogger("leave-after = 6\nleave-pause = 60000\n");
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    TGetArc *download = w.data.ArchiveDownload();
    w.Button(download)->click();

    // The same quarter is asked again and again; the download does not stop by itself.
    QTest::qWait(2500);
    QVERIFY(download->IsRunning());
    QCOMPARE(download->Quarter(), 6u);

    // The window disables the workspace when the tag is gone: that interrupts.
    // The link stops before its next attempt; the window does not wait for it.
    w.data.setEnabled(false);
    QVERIFY(w.WaitForTheEnd());
    QVERIFY(!download->IsRunning());
    QVERIFY(w.dialogs.messages.isEmpty());
    const ArcStruct &image = w.Image(LoggerSession::Archive);
    QCOMPARE(image.count, 1);
    QVERIFY(image.blocks[0].CrcMatches());
    QCOMPARE(std::memcmp(&image.blocks[0], &Expected(w.memory, MemoryArea::Archive)->blocks[0], ArcBlockSize),
             0);
}

// The tag leaves for a moment: the download asks the same quarter again until
// the logger is back, then goes on, and ends with every block.
void TestE2eDownload::tagBroughtBack()
{
    SimulatorProcess sim;
    const QString scenario = BasicLogger("leave-after = 6\nleave-pause = 1500\n");
    START_SIMULATOR(sim, scenario);
    Workspace w(Parse(scenario));
    QVERIFY(w.Run(w.data.ArchiveDownload()));
    QCOMPARE(w.dialogs.Texts(), QStringList{"Данные получены"});
    const auto expected = Expected(w.memory, MemoryArea::Archive);
    QCOMPARE(w.Image(LoggerSession::Archive).count, expected->count);
    CompareTable(w, *expected);
    const QList<quint32> asked = AskedQuarters(sim, RegisterMap::ReadArchiveQuarter);
    QCOMPARE(asked.first(), 0u);
    QCOMPARE(asked.last(), ArcQuartersPerBlock * w.state.archiveBlocks - 1);
}

QTEST_MAIN(TestE2eDownload)
#include "tst_e2e_download.moc"
