/*
 * Drives the logger workspace through its two sources, an NFC tag behind a fake reader and files
 * on a FAT volume, and checks the tabs, values and requests that result. Each test builds a
 * WorkspaceFixture, alters the tag, logger or storage record in it, then polls. NFC results are
 * compared as soon as the poll returns, while volume reads and an interrupted download end later
 * and are waited for. Requests are counted as well as texts, since a needless read may leave the
 * screen looking the same.
 */
#include "FakeLoggerLink.h"
#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"
#include "TestSupport.h"
#include "app/VialtoWidgets.h"
#include "data/ArcView.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "link/ArchiveDownload.h"
#include "model/DeviceIdentity.h"
#include "panels/TSettings.h"
#include "panels/VialtoState.h"
#include "resources/Resources.h"
#include "ui/PlatformWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <cstring>

using namespace VialtoDataStruct;

namespace {
// Russian source texts, which the tabs show while no translator is installed.
const QStringList dataAndSettings{"ДАННЫЕ", "НАСТРОЙКИ"};
const QStringList settingsOnly{"НАСТРОЙКИ"};

// Settings reads: their first chunk asks for holding registers from 100.
int SettingsReads(const FakeLoggerFirmware &logger)
{
    // Each comparison adds 1 or 0. In the Modbus frame F7 is the address, 03 the read of holding
    // registers and 0064 the starting register, 100. Further chunks of the same read start
    // elsewhere and are not counted, so one whole read counts once.
    int reads = 0;
    for (const QByteArray &frame : logger.requests)
        reads += frame.startsWith(QByteArray::fromHex("F7030064"));
    return reads;
}

// Puts the model above a 24-bit number: model 2 with number 123 gives 2 * 16777216 + 123 =
// 33554555. The cast comes before the shift so that the model's high bits are not lost. A number
// of 2^24 or more would run into the model.
qint64 SerialOf(quint32 model, quint32 number)
{
    return (qint64(model) << 24) + number;
}
} // namespace

// The workspace in front of a fake reader with a logger's tag in its field.
class WorkspaceFixture : public FakeLoggerLink
{
public:
    // The reader's presence is settled here, when the base class is built. The default logger is
    // an NFC alarm model whose state and settings match; a test that changes the model replaces
    // both.
    explicit WorkspaceFixture(bool findReader = true) : FakeLoggerLink(findReader)
    {
        // Pages 0 and 1 identify the tag. Changing either of them later makes the workspace see
        // another logger.
        tag.SetPage(0, QByteArray::fromHex("04A1B2C3"));
        tag.SetPage(1, QByteArray::fromHex("D4E5F680"));
        logger.state = LoggerFixtures::State(ModelNfcAlarm);
        logger.settings = LoggerFixtures::Settings(ModelNfcAlarm);
        workspace.Retranslate();
    }

    QStringList Tabs() const
    {
        auto *tabs = workspace.findChild<QTabWidget *>("tabs");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
    QTabWidget *TabWidget() const { return workspace.findChild<QTabWidget *>("tabs"); }
    QString PanelText(const char *label) const
    {
        return workspace.StatePanel()->findChild<QLabel *>(label)->text();
    }
    // The tests never show the workspace, so isVisible would be false for any label in it.
    // isHidden tells the label's own state.
    bool ShowsReadError() const
    {
        return !workspace.Settings()->findChild<QLabel *>("statusText")->isHidden();
    }

    // A volume record as the detector makes it; AttachVolume hands it to the session.
    LoggerStorageInfo storage;
    // The session's volume reads, counted.
    int volumeReads() { return reads; }
    // Puts a counter in front of the real file read. Call it before the first attach, or that read
    // goes uncounted.
    void countVolumeReads()
    {
        session.SetVolumeReader([this](const LoggerStorageInfo &record) {
            ++reads;
            return ReadLoggerFileLoad(record);
        });
    }
    // The volume arrives as the window hands it over; waits for the worker's read to come back.
    void attach()
    {
        session.AttachVolume(storage);
        workspace.PollStorage(false);
        QTRY_VERIFY(!session.ReadingVolume());
    }
    // Atomic because the volume reader adds to it on the worker's side while the test reads it.
    std::atomic<int> reads{0};
    TaskbarProgress progress;
    // Takes pointers to the session and to progress, so progress is declared before it. Members
    // are destroyed in reverse order, which removes the workspace while both still exist.
    VialtoWidgets workspace{&session, &progress};
};

class TestVialtoWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }

    void nfcTabShapes_data();
    void nfcTabShapes();
    void sameLoggerKeepsTabs();
    void changedLoggerRebuildsTabs();
    void pollDuringDownloadTouchesNothing();
    void pollNfcResult_data();
    void pollNfcResult();
    void forcedPollAfterFailedRead();
    void englishTabs();
    void enabledState();

    void volumeSwitchesFromSettingsToArchive();
    void badSettingsFileIsReadAgain();
    void sameVolumeIsNotReadAgain();
    void usbArchiveShowsTableAndTree();
    void languageSwitchKeepsDownloads();

private:
};

void TestVialtoWidgets::nfcTabShapes_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("settingsReads");
    // The rows called configured carry status 0xF2 and get the data tab; 0xC0 leaves the settings
    // alone.
    QTest::newRow("configured alarm logger") << quint32(ModelNfcAlarm) << 0xF2 << dataAndSettings << 1;
    QTest::newRow("configured profile logger") << quint32(ModelNfcProfile) << 0xF2 << dataAndSettings << 1;
    QTest::newRow("unconfigured logger") << quint32(ModelNfc) << 0xC0 << settingsOnly << 1;
    QTest::newRow("thermometer") << quint32(ModelThermometer) << 0xC0 << QStringList{"ТЕРМОМЕТР"} << 1;
    // A model that does not belong on this link gets no tabs, and no settings are requested from
    // it.
    QTest::newRow("USB model over NFC") << quint32(ModelUsbAlarm) << 0xF2 << QStringList() << 0;
    QTest::newRow("no model") << 7u << 0xF2 << QStringList() << 0;
}

void TestVialtoWidgets::nfcTabShapes()
{
    QFETCH(quint32, model);
    QFETCH(int, status);
    QFETCH(QStringList, tabs);
    QFETCH(int, settingsReads);
    WorkspaceFixture f;
    f.logger.state = LoggerFixtures::State(model);
    f.logger.state.status = quint8(status);
    f.logger.settings = LoggerFixtures::Settings(model);

    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), tabs);
    QCOMPARE(SettingsReads(f.logger), settingsReads);
    // The session keeps the model it read even when the workspace shows no tabs for it.
    QCOMPARE(f.session.State().model, model);
    if (settingsReads) {
        QVERIFY(!f.ShowsReadError());
        // The length of the settings image depends on the model, so just that many bytes are
        // compared.
        QCOMPARE(std::memcmp(&f.session.Settings(), &f.logger.settings, SettingsImageSize(model)), 0);
    }
    QVERIFY(!f.session.Busy());
    // A finished poll must let go of the port as well as of the session.
    QVERIFY(!f.PortOpen());
}

void TestVialtoWidgets::sameLoggerKeepsTabs()
{
    WorkspaceFixture f;
    f.workspace.PollNfc(false);
    // The archive's resource follows the settings: read again with another period, it shows at once.
    f.logger.settings.period *= 2;
    // Read through the panel and not by a poll: this is the second of the two settings reads
    // counted below. The first came with the tabs.
    QVERIFY(f.workspace.Settings()->ReadFromNfc());
    const int days = ArchiveResourceDays(f.session.State(), f.logger.settings);
    QVERIFY(days > 0);
    QVERIFY2(f.PanelText("messagesLabel").contains(QString::number(days)),
             qPrintable(f.PanelText("messagesLabel")));
    // The second tab is put in front as a marker. A rebuild goes back to index 0, so an index
    // still at 1 after the polls shows that the tabs were left alone.
    f.TabWidget()->setCurrentIndex(1);
    f.logger.state.temperature = 4.5f;
    f.workspace.PollNfc(false);
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), dataAndSettings);
    QCOMPARE(f.TabWidget()->currentIndex(), 1);
    QCOMPARE(SettingsReads(f.logger), 2);
    QCOMPARE(f.logger.Count(4), 3); // the state at every poll
    QCOMPARE(f.PanelText("temperatureLabel"), QString("4.5°"));
}

void TestVialtoWidgets::changedLoggerRebuildsTabs()
{
    WorkspaceFixture f;
    f.logger.state.status = 0xC0;
    // This first poll makes the settings tab and costs one settings read. The forced poll further
    // down costs the second.
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), settingsOnly);

    // Configured meanwhile: the same tag is not re-examined until something says so.
    f.logger.state.status = 0xF2;
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), settingsOnly);
    f.workspace.PollNfc(true);
    QCOMPARE(f.Tabs(), dataAndSettings);

    // Service mode switched on: rebuilt without a forced poll.
    f.logger.state.extStatus = ExtStatusService;
    // Moved off the first tab so that the rebuild can be seen in the index: the tab titles alone
    // may stay the same.
    f.TabWidget()->setCurrentIndex(1);
    f.workspace.PollNfc(false);
    QCOMPARE(f.TabWidget()->currentIndex(), 0);
    // In service mode the editor reads the factory image instead.
    QCOMPARE(SettingsReads(f.logger), 2);
    // The frame asks for 000A, ten registers, from 03EC, which is 1004 and not 100, so
    // SettingsReads does not count it. left(6) leaves out the checksum.
    QCOMPARE(f.logger.requests.last().left(6), QByteArray::fromHex("F70303EC000A"));

    // Another tag.
    f.tag.SetPage(0, QByteArray::fromHex("04112233"));
    f.TabWidget()->setCurrentIndex(1);
    f.workspace.PollNfc(false);
    QCOMPARE(f.TabWidget()->currentIndex(), 0);
    // The page's first byte is the lowest: 04 11 22 33 becomes 0x33221104. The mask drops the part
    // of the UID that comes from page 1.
    QCOMPARE(f.session.TagUid() & 0xFFFFFFFF, quint64(0x33221104));
}

void TestVialtoWidgets::pollDuringDownloadTouchesNothing()
{
    WorkspaceFixture f;
    f.workspace.PollNfc(false);
    // Kept for comparison, because the logger's temperature changes while the download holds the
    // link.
    const QString temperature = f.PanelText("temperatureLabel");
    // A download that keeps failing holds the link; its steps wait for the event loop.
    f.logger.silent = true;
    QVERIFY(f.session.StartDownload(LoggerSession::Archive));
    // Emptied once the download has started, so an entry found after the two polls would be
    // theirs. Nothing between here and the check runs the event loop, so the download adds none.
    f.pcsc.journal.clear();
    f.logger.state.temperature = 9.5f;
    f.workspace.PollNfc(false);
    f.workspace.PollNfc(true);
    QVERIFY(f.pcsc.journal.isEmpty());
    QCOMPARE(f.Tabs(), dataAndSettings);
    // The panel keeps the last state it was given.
    QCOMPARE(f.PanelText("temperatureLabel"), temperature);
    // The download lets go of the link only when the event loop runs, so the port is checked after
    // Busy has turned false.
    f.session.InterruptDownload();
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
}

void TestVialtoWidgets::pollNfcResult_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("reader not found") << "no reader" << 33;
    QTest::newRow("card not presented") << "no card" << 36;
    QTest::newRow("logger does not answer") << "silent" << 26;
}

void TestVialtoWidgets::pollNfcResult()
{
    QFETCH(QString, fault);
    QFETCH(int, code);
    // A missing reader has to be known when the fixture is built; the other two faults are
    // switched on afterwards. Each row sets exactly one of the three.
    WorkspaceFixture f(fault != "no reader");
    f.pcsc.cardPresent = fault != "no card";
    f.logger.silent = fault == "silent";
    QSignalSpy lost(&f.workspace, &VialtoWidgets::ReaderLost);
    f.workspace.PollNfc(false);
    // The signal belongs to code 33 alone. With no card or a silent logger the reader itself is
    // still there, and its loss must not be reported.
    QCOMPARE(lost.count(), code == 33 ? 1 : 0);
    QCOMPARE(f.session.LastStateError(), uint32_t(code));
    QVERIFY(f.Tabs().isEmpty());
}

void TestVialtoWidgets::forcedPollAfterFailedRead()
{
    WorkspaceFixture f;
    f.workspace.PollNfc(false);
    f.logger.silent = true;
    // An unforced poll that fails keeps the tabs and shows no settings error, since it does not
    // read the settings again.
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), dataAndSettings);
    QVERIFY(!f.ShowsReadError());

    // Forced (a language switch): the tabs are rebuilt from the last image and the
    // settings read fails in view.
    f.TabWidget()->setCurrentIndex(1);
    f.workspace.PollNfc(true);
    QCOMPARE(f.Tabs(), dataAndSettings);
    QCOMPARE(f.TabWidget()->currentIndex(), 0);
    QVERIFY(f.ShowsReadError());
}

void TestVialtoWidgets::englishTabs()
{
    QTranslator english;
    QVERIFY(english.load("TevrokVialto_en", ":/translations"));
    // Installed before the fixture is built, so the widgets have English texts from the start.
    QApplication::installTranslator(&english);
    WorkspaceFixture f;
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), (QStringList{"DATA", "SETTINGS"}));
    f.workspace.setEnabled(false);
    QCOMPARE(f.workspace.findChild<QLabel *>("connectHint")->text(), QString("CONNECT THE DATALOGGER"));
    // Other tests compare Russian texts, so the translator must not stay installed after this one.
    QApplication::removeTranslator(&english);
}

void TestVialtoWidgets::enabledState()
{
    WorkspaceFixture f;
    auto *hint = f.workspace.findChild<QLabel *>("connectHint");
    auto *scroll = f.workspace.findChild<QScrollArea *>("scroll");
    f.workspace.setEnabled(false);
    QVERIFY(!hint->isHidden());
    QVERIFY(scroll->isHidden());
    QCOMPARE(hint->text(), QString("ПОДКЛЮЧИТЕ ТЕРМОРЕГИСТРАТОР"));

    f.workspace.setEnabled(true);
    QVERIFY(hint->isHidden());
    QVERIFY(!scroll->isHidden());
    // Enabling a workspace that has no tabs yet puts up a single placeholder.
    QCOMPARE(f.Tabs(), QStringList{"ТЕРМОРЕГИСТРАТОР"});
    QCOMPARE(qobject_cast<QLabel *>(f.TabWidget()->widget(0))->text(), QString("ЗАГРУЗКА..."));

    // The next poll replaces the placeholder.
    f.workspace.PollNfc(false);
    QCOMPARE(f.Tabs(), dataAndSettings);
    // With real tabs in place, disabling and enabling must keep them and not bring the placeholder
    // back.
    f.workspace.setEnabled(false);
    f.workspace.setEnabled(true);
    QCOMPARE(f.Tabs(), dataAndSettings);
}

void TestVialtoWidgets::volumeSwitchesFromSettingsToArchive()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    WorkspaceFixture f;
    const LoggerFixtures::FileHeader header = LoggerFixtures::HeaderFor(ModelUsbAlarm);
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(header)));
    f.storage.Volume = QStorageInfo(volume.MountPoint());
    f.storage.SerialNumber = SerialOf(ModelUsbAlarm, 123);
    // This flag and the file time, with the serial number, tell the session whether it has already
    // read the volume. Both change before the second attach, while the serial number stays that of
    // the same logger.
    f.storage.SettingsOnly = true;
    f.storage.FileTime = 1000;
    f.storage.Temperature = 5.5f;

    f.attach();
    QCOMPARE(f.Tabs(), settingsOnly);
    QCOMPARE(f.session.State().model, quint32(ModelUsbAlarm));
    QCOMPARE(f.PanelText("temperatureLabel"), QString("5.5°"));
    QCOMPARE(f.session.State().sessions, 0u);
    QVERIFY(f.session.ShowsLoad());

    const DeviceTime start = 1709294400;
    // The good data blocks hold 100 and 20 values, and the one with the broken checksum holds 7.
    // The 120 records and 2 sessions expected below mean that the broken block is left out of both
    // counts.
    QVector<ArcBlock> blocks{LoggerFixtures::DataBlock(ModelUsbAlarm, 1, start, 10, 100),
                             LoggerFixtures::DataBlock(ModelUsbAlarm, 2, start + 86400, 10, 20),
                             LoggerFixtures::StatisticsBlock(2)};
    blocks << LoggerFixtures::DataBlock(ModelUsbAlarm, 3, start, 10, 7, LoggerFixtures::Record(),
                                        LoggerFixtures::Crc::Broken);
    QVERIFY(volume.Write("ARCHIVE.BIN", LoggerFixtures::ArchiveBin(header, blocks)));
    QVERIFY(volume.Remove("SETTINGS.BIN"));
    f.storage.SettingsOnly = false;
    f.storage.FileTime = 2000;

    f.attach();
    QCOMPARE(f.Tabs(), dataAndSettings);
    QCOMPARE(f.session.State().records, 120u);
    QCOMPARE(f.session.State().sessions, 2u);
    const ArcStruct *archive = f.workspace.Data()->ArchiveImage();
    const ArcStruct *statistics = f.workspace.Data()->StatisticsImage();
    QCOMPARE(archive->count, 514);
    // The broken block keeps its place, index 3 as the fourth one written, and is marked invalid
    // instead of being dropped.
    QCOMPARE(archive->blocks[3].Kind(), ArcKindInvalid);
    // One file serves both images.
    QCOMPARE(statistics->count, archive->count);
    QCOMPARE(std::memcmp(statistics->blocks, archive->blocks, sizeof archive->blocks), 0);
}

void TestVialtoWidgets::badSettingsFileIsReadAgain()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    WorkspaceFixture f;
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsb, LoggerFixtures::Crc::Broken)));
    f.storage.Volume = QStorageInfo(volume.MountPoint());
    f.storage.SerialNumber = SerialOf(ModelUsb, 5);
    f.storage.SettingsOnly = true;
    f.storage.FileTime = 1000;
    // Set before the attach so that the failed read is counted too.
    f.countVolumeReads();

    f.attach();
    // No logger's tabs: the workspace still says it is loading.
    QCOMPARE(f.Tabs(), QStringList{"ТЕРМОРЕГИСТРАТОР"});
    QVERIFY(!f.session.ShowsLoad());
    QCOMPARE(f.volumeReads(), 1);

    // The same record, now with a good file: the next poll reads it.
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsb)));
    // A failed read does not mark the record as read, so this poll starts another one although
    // serial number, flag and file time are unchanged. The tabs appear once the worker is back,
    // hence the wait.
    f.workspace.PollStorage(false);
    QTRY_COMPARE(f.Tabs(), settingsOnly);
    QCOMPARE(f.volumeReads(), 2);
    QCOMPARE(f.session.State().model, quint32(ModelUsb));
}

void TestVialtoWidgets::sameVolumeIsNotReadAgain()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    WorkspaceFixture f;
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbAlarm)));
    f.storage.Volume = QStorageInfo(volume.MountPoint());
    f.storage.SerialNumber = SerialOf(ModelUsbAlarm, 123);
    f.storage.SettingsOnly = true;
    f.storage.FileTime = 1000;
    f.countVolumeReads();
    f.attach();
    QCOMPARE(f.session.State().model, quint32(ModelUsbAlarm));

    // Same serial number, flag and file time: the file is not read again, not
    // even by a forced poll (a language switch), which only redraws it.
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbProfile)));
    // The file now holds a different model, so an unwanted read would show in the session's model
    // as well as in the count.
    f.workspace.PollStorage(false);
    f.workspace.PollStorage(true);
    f.session.AttachVolume(f.storage);
    // Asked at once and without waiting, to catch a read begun by the three calls above while it
    // is under way.
    QVERIFY(!f.session.ReadingVolume());
    QCOMPARE(f.session.State().model, quint32(ModelUsbAlarm));
    QCOMPARE(f.Tabs(), settingsOnly);
    QCOMPARE(f.volumeReads(), 1);
    // A new arrival is read again.
    f.session.DetachVolume();
    // The storage record is the same as before. Detaching is what makes it count as new, and the
    // model from the rewritten file now appears.
    f.attach();
    QCOMPARE(f.session.State().model, quint32(ModelUsbProfile));
    QCOMPARE(f.volumeReads(), 2);
}

void TestVialtoWidgets::usbArchiveShowsTableAndTree()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    WorkspaceFixture f;
    const DeviceTime start = 1709294400;
    LoggerFixtures::Statistics first;
    first.session = 1;
    first.valuesCount = 100;
    first.lastBlock = 1;
    // A copy, so lastBlock stays 1 in both. The session number and the count of values are then
    // replaced.
    LoggerFixtures::Statistics second = first;
    second.session = 2;
    second.valuesCount = 20;
    // Each data block is followed by the statistics of its session. The values add up to 100 + 20
    // = 120, the number the archive view must show.
    QVector<ArcBlock> blocks{LoggerFixtures::DataBlock(ModelUsbAlarm, 1, start, 10, 100),
                             LoggerFixtures::StatisticsBlock(first),
                             LoggerFixtures::DataBlock(ModelUsbAlarm, 2, start + 86400, 10, 20),
                             LoggerFixtures::StatisticsBlock(second)};
    QVERIFY(volume.Write("ARCHIVE.BIN",
                         LoggerFixtures::ArchiveBin(LoggerFixtures::HeaderFor(ModelUsbAlarm), blocks)));
    f.storage.Volume = QStorageInfo(volume.MountPoint());
    f.storage.SerialNumber = SerialOf(ModelUsbAlarm, 123);
    f.storage.SettingsOnly = false;
    f.storage.FileTime = 3000;

    f.attach();
    QCOMPARE(f.Tabs(), dataAndSettings);
    TGetDataWidgets *data = f.workspace.Data();
    QCOMPARE(data->ArchiveView()->ShownValuesCount(), 120);
    TStatViewTree *tree = data->StatisticsTree();
    QCOMPARE(tree->SessionCount(), 2);
    // Sessions are indexed from zero, so this is the second one, and its 20 is the valuesCount set
    // above.
    QCOMPARE(tree->Session(1)->valuesRow->text(1), QString("20"));
    // Nothing to download from a volume: no download buttons, the report tab in front.
    for (int i = 0; i < tree->SessionCount(); ++i)
        QVERIFY(!tree->Tree()->itemWidget(tree->Session(i)->downloadRow, 0));
    QVERIFY(data->ArchiveDownload()->findChild<QPushButton *>("downloadButton")->isHidden());
    QVERIFY(data->StatisticsDownload()->findChild<QPushButton *>("downloadButton")->isHidden());
    QCOMPARE(data->findChild<QTabWidget *>("dataTabs")->currentIndex(), 2);
}

void TestVialtoWidgets::languageSwitchKeepsDownloads()
{
    WorkspaceFixture f;
    f.workspace.PollNfc(false);
    // The rebuild keeps the counts just read: the statistics download asks a block per session.
    QCOMPARE(f.session.State().sessions, f.logger.state.sessions);
    QCOMPARE(f.session.State().records, f.logger.state.records);
    // A block is read in four quarters. There is one block per session and four quarters more, so
    // 3 sessions would give 4 * 3 + 4 = 16.
    QCOMPARE(TotalQuarters(RegisterMap::ReadStatisticsQuarter, f.session.State()),
             4 * f.logger.state.sessions + 4);
    TGetDataWidgets *data = f.workspace.Data();
    // Points into the session's own image. Filling it stands in for a finished download, and the
    // checks at the end see what the session did to it.
    ArcStruct *archive = &SessionTestPeer::Image(f.session, LoggerSession::Archive);
    archive->blocks[0] = LoggerFixtures::DataBlock(ModelNfcAlarm, 1, 1709294400, 10, 50);
    archive->count = 1;
    // The image was filled without the panel's knowledge, so the panel is told to show it before
    // its values are counted.
    data->OnShow(true);
    QCOMPARE(data->ArchiveView()->ShownValuesCount(), 50);

    // The switch forces a poll of the same logger: the texts change, the values stay.
    QTranslator english;
    QVERIFY(english.load("TevrokVialto_en", ":/translations"));
    QApplication::installTranslator(&english);
    QElapsedTimer timer;
    timer.start();
    // A language switch takes both steps: new texts for the workspace, then a forced poll that
    // rebuilds the tabs.
    f.workspace.Retranslate();
    f.workspace.PollNfc(true);
    // The time is only logged. It depends on the machine, so no limit is checked.
    qInfo("language switch with a downloaded archive: %lld ms", timer.elapsed());
    QApplication::removeTranslator(&english);
    QCOMPARE(f.Tabs(), (QStringList{"DATA", "SETTINGS"}));
    QCOMPARE(archive->count, 1);
    QCOMPARE(data->ArchiveView()->ShownValuesCount(), 50);
    // A cell of a row that was filled before the switch: its text must be in English too, not just
    // the tab titles.
    QCOMPARE(data->ArchiveView()->Table()->FullModel()->index(0, 3).data().toString(), QString("No"));

    // Another logger starts from nothing.
    f.tag.SetPage(1, QByteArray::fromHex("D4E5F781"));
    // Page 0 is unchanged, so the logger is told apart by the second part of the UID. An unforced
    // poll is enough to empty the archive of the previous one.
    f.workspace.PollNfc(false);
    QCOMPARE(archive->count, 0);
    QCOMPARE(data->ArchiveView()->ShownValuesCount(), 0);
}

QTEST_MAIN(TestVialtoWidgets)
#include "tst_vialtowidgets.moc"
