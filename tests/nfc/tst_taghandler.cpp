/*
 * Checks how the detector reports tags on the reader and mounted logger volumes, using a fake
 * PC/SC service, a fake tag and a volume list supplied by the test. The first tests cover the
 * helpers that read file names, file-system types and single volumes. The next ones call Poll by
 * hand; each call is one check, so the signals can be counted right after it. The rest call Start,
 * after which the card watch, the mount table watch and retry timers drive the checks from the
 * event loop, and results have to be waited for. There, WaitForWaiters comes before a change to
 * the card or reader, so that the change meets a watch that is already waiting.
 */
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "FatVolume.h"
#include "TagSpy.h"
#include "nfc/CardWatch.h"
#include "nfc/MountTableWatch.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/ReaderList.h"
#include "nfc/RetryPause.h"
#include "nfc/tagHandler.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <optional>

namespace {
// The exact size that a settings-only volume must have. CheckVolume refuses one byte less, and
// also 81920 bytes.
constexpr qint64 settingsVolumeBytes = 81408;
// The smallest FAT32 volume with 4096-byte clusters: 65525 clusters are FAT32, 65524 are still
// FAT.
constexpr qint64 fat32VolumeBytes = 65525LL * 4096;

// Creates a one-byte file, with the given modification time if it is valid and the current time
// otherwise. A failed QVERIFY marks the test as failed but returns only from this function, so the
// caller goes on.
void touch(const QString &path, const QDateTime &modified = QDateTime())
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would stamp the file again
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The files of a settings-only logger volume whose serial number is in `serialEntry`'s name.
void writeLoggerFiles(const QTemporaryDir &root, const QString &serialEntry)
{
    touch(root.filePath("SETTINGS.BIN"));
    // Only the name of this entry matters, since the serial number is read from it; the content is
    // the same single byte as in the other files.
    touch(root.filePath(serialEntry));
}

// Records the serial number that each storage signal carried.
class StorageSpy : public QObject
{
public:
    StorageSpy(tagHandler *detector, void (tagHandler::*signal)(tagHandler::StorageInfoStruct &))
    {
        // The serial number is copied while the signal is being emitted. The record comes by
        // reference and belongs to the detector, which changes it later, so keeping the reference
        // would show a newer state.
        connect(detector, signal, this,
                [this](tagHandler::StorageInfoStruct &record) { serials << record.SerialNumber; });
    }
    int count() const { return serials.size(); }

    // In order of arrival, so a test can check both how many signals came and what each one
    // carried.
    QList<qint64> serials;
};

// A detector on the fake service, a logger's tag in the field of its reader,
// and the volumes of `volumes`; nothing runs before Poll or Start.
struct DetectorFixture
{
    DetectorFixture()
    {
        // The list is read anew at each call, so a test mounts or unmounts a volume just by
        // changing `volumes` between two checks. The lambda holds the address of the fixture,
        // which therefore must stay where it is.
        detector.SetVolumeSource([this] { return volumes; });
    }

    // Started, the tag identified, and the card watch waiting again.
    bool StartedWithTag()
    {
        detector.Start();
        // qWaitFor runs the event loop, which the queued first check needs. The second wait begins
        // only when the tag was identified; false means that one of the two did not happen in
        // time.
        return QTest::qWaitFor([this] { return detector.TagPresent; }) && pcsc.WaitForWaiters();
    }

    // The fakes stand before the API and the detector, so they exist first and are still there
    // when those two release their handles. The spies come after the detector because they connect
    // to it.
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag{pcsc};
    NTAG_I2C_API api;
    tagHandler detector{&api};
    QList<MountedVolume> volumes;
    // TagEvent and TagRemovedEvent each exist for a tag and for a storage record, so qOverload has
    // to say which one is meant.
    TagSpy tagArrived{&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent)};
    TagSpy tagLeft{&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent)};
    StorageSpy volumeArrived{&detector, qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagEvent)};
    StorageSpy volumeLeft{&detector,
                          qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagRemovedEvent)};
    QSignalSpy readerFound{&detector, &tagHandler::ReaderConnection};
};

// The service's own answers take a while when it restarts; the watch's retry
// pause is the longest wait in these tests.
constexpr int ChangeTimeoutMs = 2 * RetryPause::LongestMs;

// findChildren also looks below the direct children, so timers owned by a child of the detector
// count too.
bool anyTimerActive(const QObject &detector)
{
    for (const QTimer *timer : detector.findChildren<QTimer *>())
        if (timer->isActive())
            return true;
    return false;
}
} // namespace

class TestTagHandler : public QObject
{
    Q_OBJECT
private slots:
    void serialNumberEntry_data();
    void serialNumberEntry();
    void temperatureEntry_data();
    void temperatureEntry();
    void fatTypeNames_data();
    void fatTypeNames();

    void checkVolume_data();
    void checkVolume();
    void checkVolumeReadsRootEntries();

    void tagArrivesAndLeaves();
    void foreignTagIsNotReported();
    void usbLoggerSuppressesNfc();
    void volumeGoneIsReportedOnce();
    void lostReaderReportsTagGone_data();
    void lostReaderReportsTagGone();
    void restartedServiceIsFoundAgain();
    void readerAppearingLaterIsTaken();

    void startedDetectorFollowsTheCard();
    void nothingRunsWhileNothingChanges();
    void readerPluggedInIsTakenAtOnce();
    void readerPulledOutAndBack();
    void serviceLostAndBack();
    void failedIdentificationIsRetriedAWhile();
    void forgottenTagIsIdentifiedAgain();
    void volumeChangesAreFollowed();
    void realMountIsNoticed();
    void stopEndsEverything();
    void runsInAWorkerThread();

    void readerList_data();
    void readerList();

private:
    // The defaults describe a settings-only volume that CheckVolume accepts, provided the root
    // holds the right file. Tests change single fields to see which one causes a refusal. Label,
    // type and size are simply claimed here; only the files are looked up on disk.
    MountedVolume loggerVolume(const QString &root, const QString &type = "FAT",
                               qint64 bytes = settingsVolumeBytes) const
    {
        MountedVolume volume;
        volume.rootPath = root + "/";
        volume.name = "TEVROK";
        volume.fileSystemType = type;
        volume.bytesTotal = bytes;
        volume.valid = true;
        volume.ready = true;
        return volume;
    }
};

// An entry is two prefix characters and exactly six ASCII digits, followed by the end or something
// that is not a digit. The model goes above bit 24 and the digits below: FA is model 2, so
// FA123456 gives 33554432 + 123456 = 33677888. Six digits reach 999999 at most, well below 2^24 =
// 16777216, so the two parts cannot overlap.
void TestTagHandler::serialNumberEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("serial"); // -1: not a serial-number entry
    QTest::newRow("FA123456") << "FA123456" << ((2LL << 24) + 123456);
    QTest::newRow("lower case with extension") << "fa123456.txt" << ((2LL << 24) + 123456);
    QTest::newRow("F0 is model 1") << "F0000001" << ((1LL << 24) + 1);
    QTest::newRow("1F is model 1") << "1f999999" << ((1LL << 24) + 999999);
    QTest::newRow("FI is model 3") << "Fi000042.bin" << ((3LL << 24) + 42);
    // An unknown prefix does not make the entry invalid; it yields model 0, and the serial number
    // is just the digits.
    QTest::newRow("unknown prefix is model 0") << "XY123456" << qint64(123456);
    // A seventh digit spoils the entry, whereas a letter in the same place does not, as the row
    // "FA123456x" shows.
    QTest::newRow("seven digits") << "FA1234567" << qint64(-1);
    QTest::newRow("five digits") << "FA12345" << qint64(-1);
    QTest::newRow("letter inside") << "FA12a456" << qint64(-1);
    QTest::newRow("letter after six digits") << "FA123456x" << ((2LL << 24) + 123456);
    QTest::newRow("label file") << "TEVROK" << qint64(-1);
    // These characters are digits in Unicode, so a general digit test would let them through.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("FA١٢٣٤٥٦") << qint64(-1);
}

void TestTagHandler::serialNumberEntry()
{
    QFETCH(QString, name);
    QFETCH(qint64, serial);
    const std::optional<qint64> found = tagHandler::SerialNumberFromEntry(name);
    // Valid serial numbers are never negative, so -1 can stand for "no entry" in the table.
    QCOMPARE(found.has_value(), serial >= 0);
    if (found)
        QCOMPARE(*found, serial);
}

// A name counts as a temperature if it consists of digits with at most one point and has at least
// one digit. A sign is refused, so temperatures below zero cannot be given this way.
void TestTagHandler::temperatureEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<float>("temperature");
    QTest::newRow("23.5") << "23.5" << true << 23.5f;
    QTest::newRow("whole") << "4" << true << 4.0f;
    QTest::newRow("two points") << "1.2.3" << false << 0.0f;
    QTest::newRow("dot entry") << "." << false << 0.0f;
    QTest::newRow("sign is not a digit") << "-5.0" << false << 0.0f;
}

void TestTagHandler::temperatureEntry()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(float, temperature);
    const std::optional<float> found = tagHandler::TemperatureFromEntry(name);
    QCOMPARE(found.has_value(), valid);
    if (found)
        QCOMPARE(*found, temperature);
}

// For the names vfat and msdos the type is worked out from the number of clusters, bytes divided
// by block size: 81408 / 512 = 159 gives FAT. Any other name in the table is passed on as it is.
void TestTagHandler::fatTypeNames_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<QString>("name");
    QTest::newRow("small vfat") << QByteArray("vfat") << settingsVolumeBytes << qint64(512) << "FAT";
    QTest::newRow("65524 clusters") << QByteArray("vfat") << 65524LL * 4096 << qint64(4096) << "FAT";
    QTest::newRow("65525 clusters") << QByteArray("vfat") << fat32VolumeBytes << qint64(4096) << "FAT32";
    QTest::newRow("msdos driver") << QByteArray("msdos") << fat32VolumeBytes << qint64(4096) << "FAT32";
    QTest::newRow("other file system kept")
        << QByteArray("ext4") << fat32VolumeBytes << qint64(4096) << "ext4";
    // With 159 clusters the calculation would say FAT. The name is kept because it already states
    // the type.
    QTest::newRow("Windows name kept")
        << QByteArray("FAT32") << settingsVolumeBytes << qint64(512) << "FAT32";
}

void TestTagHandler::fatTypeNames()
{
    QFETCH(QByteArray, platform);
    QFETCH(qint64, bytes);
    QFETCH(qint64, block);
    QFETCH(QString, name);
    QCOMPARE(MountedVolumes::TypeName(platform, bytes, block), name);
}

// The file-system type decides which file counts. On FAT32 it is ARCHIVE.BIN, and a settings file
// beside it changes nothing; on FAT of exactly 81408 bytes it is SETTINGS.BIN, even beside an
// archive. Each rejected row departs from an accepted one in a single property.
void TestTagHandler::checkVolume_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("result"); // -1 rejected, 0 archive volume, 1 settings-only volume

    const QStringList archive{"ARCHIVE.BIN"};
    const QStringList settings{"SETTINGS.BIN"};
    const QStringList both{"ARCHIVE.BIN", "SETTINGS.BIN"};
    QTest::newRow("archive on FAT32") << archive << "TEVROK"
                                      << "FAT32" << fat32VolumeBytes << true << 0;
    QTest::newRow("archive beside settings on FAT32") << both << "TEVROK"
                                                      << "FAT32" << fat32VolumeBytes << true << 0;
    QTest::newRow("settings on 81408-byte FAT") << settings << "TEVROK"
                                                << "FAT" << settingsVolumeBytes << true << 1;
    QTest::newRow("both on 81408-byte FAT") << both << "TEVROK"
                                            << "FAT" << settingsVolumeBytes << true << 1;
    QTest::newRow("settings on 81920-byte FAT") << settings << "TEVROK"
                                                << "FAT" << qint64(81920) << true << -1;
    QTest::newRow("settings on 81407-byte FAT") << settings << "TEVROK"
                                                << "FAT" << qint64(81407) << true << -1;
    QTest::newRow("settings on FAT32") << settings << "TEVROK"
                                       << "FAT32" << settingsVolumeBytes << true << -1;
    QTest::newRow("archive on FAT") << archive << "TEVROK"
                                    << "FAT" << settingsVolumeBytes << true << -1;
    QTest::newRow("no logger file") << QStringList() << "TEVROK"
                                    << "FAT32" << fat32VolumeBytes << true << -1;
    QTest::newRow("other label") << archive << "USBSTICK"
                                 << "FAT32" << fat32VolumeBytes << true << -1;
    // The label is compared with regard to case, unlike the prefix of a serial-number entry.
    QTest::newRow("label case matters") << archive << "tevrok"
                                        << "FAT32" << fat32VolumeBytes << true << -1;
    QTest::newRow("not ready") << archive << "TEVROK"
                               << "FAT32" << fat32VolumeBytes << false << -1;
}

void TestTagHandler::checkVolume()
{
    QFETCH(QStringList, files);
    QFETCH(QString, label);
    QFETCH(QString, type);
    QFETCH(qint64, bytes);
    QFETCH(bool, ready);
    QFETCH(int, result);

    QTemporaryDir root;
    // The two files get different times, so the record's FileTime reveals which of them was read.
    const QDateTime archiveTime(QDate(2024, 3, 1), QTime(12, 0));
    const QDateTime settingsTime(QDate(2024, 2, 1), QTime(8, 30));
    for (const QString &file : files)
        touch(root.filePath(file), file == "ARCHIVE.BIN" ? archiveTime : settingsTime);
    // Present in every row, the rejected ones too, so a serial number alone is not enough for a
    // volume to be accepted.
    touch(root.filePath("FA123456"));

    MountedVolume volume = loggerVolume(root.path(), type, bytes);
    volume.name = label;
    volume.ready = ready;
    const std::optional<tagHandler::StorageInfoStruct> record = tagHandler::CheckVolume(volume);
    QCOMPARE(record.has_value(), result >= 0);
    if (!record)
        return;
    QCOMPARE(record->SettingsOnly, result == 1);
    // The expected value goes through the same conversion as the detector's, so the comparison is
    // made in device time and not in calendar time.
    DeviceTime expected = 0;
    QVERIFY(DateTimeToDeviceTime(result == 1 ? settingsTime : archiveTime, expected));
    QCOMPARE(record->FileTime, expected);
    QCOMPARE(record->SerialNumber, (2LL << 24) + 123456);
}

void TestTagHandler::checkVolumeReadsRootEntries()
{
    QTemporaryDir root;
    touch(root.filePath("SETTINGS.BIN"));
    // Listed without regard to case: fa000001 comes before FI000002, so the later one counts.
    touch(root.filePath("fa000001.txt"));
    touch(root.filePath("FI000002"));
    // With two temperatures the first one listed counts, so 23.5 is expected and not 30.5. For
    // serial numbers it is the other way round: the last one wins.
    touch(root.filePath("23.5"));
    touch(root.filePath("30.5"));
    const std::optional<tagHandler::StorageInfoStruct> record =
        tagHandler::CheckVolume(loggerVolume(root.path()));
    QVERIFY(record);
    QCOMPARE(record->SerialNumber, (3LL << 24) + 2);
    QVERIFY(record->TemperatureValid);
    QCOMPARE(record->Temperature, 23.5f);

    // A volume with neither a serial number nor a temperature entry is still accepted. Its serial
    // number is 0, the same value the detector's record has when no volume is there.
    QTemporaryDir bare;
    touch(bare.filePath("SETTINGS.BIN"));
    const std::optional<tagHandler::StorageInfoStruct> unnamed =
        tagHandler::CheckVolume(loggerVolume(bare.path()));
    QVERIFY(unnamed);
    QCOMPARE(unnamed->SerialNumber, qint64(0));
    QVERIFY(!unnamed->TemperatureValid);
}

void TestTagHandler::tagArrivesAndLeaves()
{
    DetectorFixture f;

    // Not started: nothing runs until asked.
    QVERIFY(!f.detector.IsStarted());
    // The watches are children of the detector and are created by Start, so before that there is
    // nothing that could wake it.
    QVERIFY(f.detector.findChildren<QObject *>().isEmpty());
    QCOMPARE(f.pcsc.journal, QStringList());

    // A single check does all of it: it finds the reader, announces it, sees the card and
    // identifies the tag.
    f.detector.Poll();
    QCOMPARE(f.readerFound.count(), 1);
    QCOMPARE(f.readerFound.at(0).at(0).toString(), QString::fromLatin1(FakePcsc::DefaultReader));
    QCOMPARE(f.detector.ReaderName, QString::fromLatin1(FakePcsc::DefaultReader));
    QCOMPARE(f.tagArrived.count(), 1);
    QVERIFY(f.detector.TagPresent);
    QCOMPARE(f.pcsc.OpenCards(), 0); // identified, then disconnected

    // Still in the field: one status query a check, no new identification.
    f.pcsc.journal.clear();
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 1);
    QCOMPARE(f.readerFound.count(), 1);
    QCOMPARE(f.pcsc.Count("Connect"), 0);
    QCOMPARE(f.pcsc.Count("GetStatusChange"), 1);

    f.pcsc.RemoveCard();
    f.detector.Poll();
    QCOMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.detector.TagPresent);
    // The departure was reported by the check before; this one finds the same empty field and
    // stays silent.
    f.detector.Poll();
    QCOMPARE(f.tagLeft.count(), 1);

    // The window forgot the tag after a failed refresh: the tag is identified again.
    f.pcsc.InsertCard();
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 2);
    f.detector.ForgetTag();
    // ForgetTag only clears the state here. On a detector that was not started, the new arrival
    // comes with the next Poll, which takes the count from 2 to 3.
    QVERIFY(!f.detector.TagPresent);
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 3);
}

// The chip answers and can be identified, but it is not one of the accepted "plus" types.
// TagPresent stays false, so each check connects again, and each time the card has to be released.
void TestTagHandler::foreignTagIsNotReported()
{
    DetectorFixture f;
    f.tag.version = FakeNtagTag::VersionI2c1k();

    f.detector.Poll();
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 0);
    QVERIFY(!f.detector.TagPresent);
    QCOMPARE(f.pcsc.Count("Connect"), 2); // tried again at every check
    QCOMPARE(f.pcsc.OpenCards(), 0);
}

void TestTagHandler::usbLoggerSuppressesNfc()
{
    QTemporaryDir root;
    writeLoggerFiles(root, "FA123456");

    DetectorFixture f;
    f.volumes = {loggerVolume(root.path())};
    f.pcsc.cardPresent = false;

    f.detector.Poll();
    QCOMPARE(f.volumeArrived.serials, QList<qint64>{(2LL << 24) + 123456});
    // The temporary directory is normally not a mount point itself, so the path is compared with
    // the root that QStorageInfo finds for it, not with the directory.
    QCOMPARE(f.detector.Storage.Volume.rootPath(), QStorageInfo(root.path()).rootPath());

    // A tag placed on the reader is not noticed while the volume is there.
    f.pcsc.cardPresent = true;
    f.pcsc.journal.clear();
    f.detector.Poll();
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 0);
    // While a logger volume is mounted the detector does not even ask for the card state, so the
    // tag cannot be noticed by accident.
    QCOMPARE(f.pcsc.Count("GetStatusChange"), 0);
    QCOMPARE(f.volumeArrived.count(), 1);

    f.volumes.clear();
    f.detector.Poll();
    // The record is already reset when the departure is signalled, so receivers see 0 and not the
    // number of the volume that left.
    QCOMPARE(f.volumeLeft.serials, QList<qint64>{0});
    QCOMPARE(f.detector.Storage.SerialNumber, qint64(0));
    // With the volume gone the reader is queried again; by the end of this check the waiting tag
    // has been reported exactly once.
    f.detector.Poll();
    QCOMPARE(f.tagArrived.count(), 1);
}

void TestTagHandler::volumeGoneIsReportedOnce()
{
    QTemporaryDir first;
    writeLoggerFiles(first, "FA000001");
    QTemporaryDir second;
    writeLoggerFiles(second, "FA000002");

    DetectorFixture f;
    f.volumes = {loggerVolume(first.path())};
    // Without a reader only the volume side of the detector has anything to report.
    f.pcsc.readers.clear();

    f.detector.Poll();
    f.detector.Poll();
    QCOMPARE(f.volumeArrived.count(), 1);

    // Another logger in its place: the old one leaves and the new one arrives in the same check.
    f.volumes = {loggerVolume(second.path())};
    f.detector.Poll();
    // One check yields both signals. The departure carries 0 from the reset record, and afterwards
    // Storage holds the new serial number.
    QCOMPARE(f.volumeLeft.count(), 1);
    QCOMPARE(f.volumeLeft.serials, QList<qint64>{0});
    QCOMPARE(f.volumeArrived.count(), 2);
    QCOMPARE(f.detector.Storage.SerialNumber, (2LL << 24) + 2);
}

// Each of these status codes means that the reader or its context can no longer be used, so the
// detector has to give both up and search again.
void TestTagHandler::lostReaderReportsTagGone_data()
{
    QTest::addColumn<LONG>("status");
    QTest::newRow("unknown reader") << LONG(SCARD_E_UNKNOWN_READER);
    QTest::newRow("reader unavailable") << LONG(SCARD_E_READER_UNAVAILABLE);
    QTest::newRow("no readers") << LONG(SCARD_E_NO_READERS_AVAILABLE);
    QTest::newRow("invalid handle") << LONG(SCARD_E_INVALID_HANDLE);
    QTest::newRow("no service") << LONG(SCARD_E_NO_SERVICE);
    QTest::newRow("service stopped") << LONG(SCARD_E_SERVICE_STOPPED);
}

void TestTagHandler::lostReaderReportsTagGone()
{
    QFETCH(LONG, status);
    DetectorFixture f;
    f.detector.Poll();
    QVERIFY(f.detector.TagPresent);

    // From now on the state query fails, while the card itself stays in the fake reader. The tag
    // must be reported as gone nevertheless, because nothing is known about it any more.
    f.pcsc.statusChangeStatus = status;
    f.detector.Poll();
    QCOMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.detector.TagPresent);
    QVERIFY(!f.api.IsReaderFound());
    // The context is released along with the reader. The next check therefore starts from nothing,
    // and a single Poll is enough to find the reader and identify the tag again.
    QCOMPARE(f.pcsc.OpenContexts(), 0);
    QCOMPARE(f.pcsc.OpenCards(), 0);

    // The reader comes back with the logger still on it.
    f.pcsc.statusChangeStatus = SCARD_S_SUCCESS;
    f.detector.Poll();
    QVERIFY(f.detector.TagPresent);
    QCOMPARE(f.tagArrived.count(), 2);
}

void TestTagHandler::restartedServiceIsFoundAgain()
{
    DetectorFixture f;
    f.detector.Poll();
    QVERIFY(f.detector.TagPresent);

    f.pcsc.StopService();
    f.detector.Poll();
    QCOMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.api.IsReaderFound());
    // Further checks without the service must not bring the reader back or depend on how long the
    // outage lasts.
    for (int i = 0; i < 10; ++i)
        f.detector.Poll();
    QVERIFY(!f.api.IsReaderFound());

    // The new service knows nothing of the old context; the detector must not use it.
    f.pcsc.StartService();
    f.detector.Poll();
    QVERIFY(f.detector.TagPresent);
    QCOMPARE(f.readerFound.count(), 2);
    // One context means that the detector opened a new one and kept no second one beside it.
    QCOMPARE(f.pcsc.OpenContexts(), 1);
}

void TestTagHandler::readerAppearingLaterIsTaken()
{
    DetectorFixture f;
    f.pcsc.readers.clear();
    // An empty name means that no reader has been chosen yet, which lets the detector take one by
    // itself later.
    f.api.Device().Reader().SetReaderName(QString());
    f.detector.Poll();
    QVERIFY(!f.api.IsReaderFound());
    // The detector gives up its context after a search without result. A plain FindReader would
    // keep it open for the next search.
    QCOMPARE(f.pcsc.OpenContexts(), 0);

    // A program started without a reader takes the first one that appears.
    f.pcsc.readers = QStringList{"Virtual PCD 00 01", "Virtual PCD 00 02"};
    f.detector.Poll();
    QCOMPARE(f.readerFound.count(), 1);
    QCOMPARE(f.detector.ReaderName, QString("Virtual PCD 00 01"));
}

// The detector as the program runs it: started, it follows the service's
// changes by itself.
void TestTagHandler::startedDetectorFollowsTheCard()
{
    DetectorFixture f;
    f.pcsc.readers = QStringList{"Virtual PCD 00 00", "Virtual PCD 00 01"};

    f.detector.Start();
    QVERIFY(f.detector.IsStarted());
    // The first listed reader is the program's; the first check is queued, not run in Start.
    QCOMPARE(f.api.Device().Reader().ReaderName(), QString("Virtual PCD 00 00"));
    // No event loop has run since Start, so the queued check cannot have happened yet. The next
    // line runs the loop and lets it through.
    QCOMPARE(f.tagArrived.count(), 0);
    QTRY_COMPARE(f.tagArrived.count(), 1);
    QCOMPARE(f.readerFound.count(), 1);

    QVERIFY(f.pcsc.WaitForWaiters());
    // The watch is known to be waiting at this point, so the removal wakes it directly.
    f.pcsc.RemoveCard();
    QTRY_COMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.detector.TagPresent);

    // A card swapped between two waits shows in the insertion count, not in the presence.
    QVERIFY(f.pcsc.WaitForWaiters());
    f.pcsc.InsertCard();
    QTRY_COMPARE(f.tagArrived.count(), 2);
    QCOMPARE(f.tagLeft.count(), 1);
    QCOMPARE(f.pcsc.OpenCards(), 0);
    // The detector's context and the watch's.
    QCOMPARE(f.pcsc.OpenContexts(), 2);
}

// Other programs may mount volumes meanwhile (a real change, which the
// detector follows); the card side and the timers must stay still.
void TestTagHandler::nothingRunsWhileNothingChanges()
{
    DetectorFixture f;
    QVERIFY(f.StartedWithTag());
    auto *watch = f.detector.findChild<CardWatch *>();
    QVERIFY(watch);
    // Both numbers are taken when all is at rest, with the tag identified and the watch waiting;
    // any increase afterwards is work without a cause.
    const int wakeUps = watch->WakeUps();
    // Only waits that include the PnP entry are counted. Those are the watch's; the detector asks
    // for its reader by name.
    const int waits = f.pcsc.Count("GetStatusChange \\\\?PnP?");

    // Longer than the longest retry pause, far shorter than the watch's wait.
    QTest::qWait(RetryPause::LongestMs + 200);
    QCOMPARE(watch->WakeUps(), wakeUps);
    QCOMPARE(f.pcsc.Count("GetStatusChange \\\\?PnP?"), waits);
    QCOMPARE(f.pcsc.Count("EstablishContext"), 3); // the reader list's, the detector's, the watch's
    QVERIFY(!anyTimerActive(f.detector));
}

void TestTagHandler::readerPluggedInIsTakenAtOnce()
{
    DetectorFixture f;
    f.pcsc.readers.clear();
    f.detector.Start();
    // With no reader listed Start leaves the name empty, so the first one to appear will be taken.
    QCOMPARE(f.api.Device().Reader().ReaderName(), QString());

    // Only the PnP entry is watched; nothing runs on the detector's side meanwhile.
    QVERIFY(f.pcsc.WaitForWaiters());
    QTest::qWait(50);
    QVERIFY(!anyTimerActive(f.detector));
    QVERIFY(f.readerFound.isEmpty());

    f.pcsc.SetReaders({"Virtual PCD 00 01"});
    QTRY_COMPARE(f.readerFound.count(), 1);
    QCOMPARE(f.readerFound.first().first().toString(), QString("Virtual PCD 00 01"));
    // The fake card was in the field from the beginning, so the tag is identified as soon as its
    // reader exists.
    QTRY_COMPARE(f.tagArrived.count(), 1);
}

void TestTagHandler::readerPulledOutAndBack()
{
    DetectorFixture f;
    QVERIFY(f.StartedWithTag());
    f.pcsc.SetReaders({});
    QTRY_COMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.api.IsReaderFound());

    // The watch has to be waiting again, now without a reader, before the reader returns.
    QVERIFY(f.pcsc.WaitForWaiters());
    f.pcsc.SetReaders({QString::fromLatin1(FakePcsc::DefaultReader)});
    QTRY_COMPARE(f.tagArrived.count(), 2);
    // The reader is announced a second time although its name is the same, because it was lost in
    // between.
    QCOMPARE(f.readerFound.count(), 2);
}

void TestTagHandler::serviceLostAndBack()
{
    // While the service is away, only the watch keeps trying. Starting up takes three contexts, so
    // the fourth entry in the journal is the first new attempt.
    DetectorFixture f;
    QVERIFY(f.StartedWithTag());
    f.pcsc.StopService();
    QTRY_COMPARE(f.tagLeft.count(), 1);
    QVERIFY(!f.api.IsReaderFound());
    // The watch tries the absent service again and again, the detector does not.
    QTRY_VERIFY(f.pcsc.Count("EstablishContext") >= 4);
    QVERIFY(!anyTimerActive(f.detector));

    f.pcsc.StartService();
    // The watch may have just begun its longest retry pause when the service returns, so the usual
    // timeout could be too short.
    QTRY_VERIFY_WITH_TIMEOUT(f.detector.TagPresent, ChangeTimeoutMs);
    QCOMPARE(f.tagArrived.count(), 2);
    // One context for the detector and one for the watch; none may be left over from the attempts
    // in between.
    QTRY_COMPARE(f.pcsc.OpenContexts(), 2);
}

// A tag that cannot be accepted is tried again after growing pauses, then left alone until
// something changes. The loop walks through the same pauses to count the tries: pauses of 100, 200
// and 400 ms with 400 as the longest would give 3 retries, so 4 connects with the first. Such a
// series adds up to less than three times its longest pause, which is where the timeout comes
// from.
void TestTagHandler::failedIdentificationIsRetriedAWhile()
{
    DetectorFixture f;
    f.tag.version = FakeNtagTag::VersionI2c1k();
    f.detector.Start();

    // Each pause twice the one before, up to the longest; then the next change of the card decides.
    int retries = 0;
    for (int pause = RetryPause::Next(0);; pause = RetryPause::Next(pause)) {
        ++retries;
        if (pause == RetryPause::LongestMs)
            break;
    }
    // A volume mounted elsewhere meanwhile is a change too, and may add a try.
    QTRY_VERIFY_WITH_TIMEOUT(f.pcsc.Count("Connect") >= 1 + retries && !anyTimerActive(f.detector),
                             3 * RetryPause::LongestMs);
    QCOMPARE(f.tagArrived.count(), 0);

    // Another tag, this time the logger's, is identified at once.
    f.tag.version = FakeNtagTag::VersionPlus2k();
    QVERIFY(f.pcsc.WaitForWaiters());
    // The card goes and comes back without a pause, so the watch may see only the final state and
    // must still recognise a new card.
    f.pcsc.RemoveCard();
    f.pcsc.InsertCard();
    QTRY_COMPARE(f.tagArrived.count(), 1);
}

void TestTagHandler::forgottenTagIsIdentifiedAgain()
{
    DetectorFixture f;
    f.detector.Start();
    QTRY_COMPARE(f.tagArrived.count(), 1);

    // Nothing changed on the reader; the owner's word is enough.
    f.detector.ForgetTag();
    // Checked before the event loop runs again: the tag is forgotten at once, and the new
    // identification follows by itself, without a Poll and without a change on the reader.
    QVERIFY(!f.detector.TagPresent);
    QTRY_COMPARE(f.tagArrived.count(), 2);
    QVERIFY(f.detector.TagPresent);
}

void TestTagHandler::volumeChangesAreFollowed()
{
    QTemporaryDir root;
    writeLoggerFiles(root, "FA123456");

    DetectorFixture f;
    f.volumes = {loggerVolume(root.path())};
    f.pcsc.readers.clear();
    // A volume already mounted at start is found by the first check.
    f.detector.Start();
    QTRY_COMPARE(f.volumeArrived.count(), 1);

    auto *mountTable = f.detector.findChild<MountTableWatch *>();
    QVERIFY(mountTable);
    f.volumes.clear();
    // The signal is emitted by hand in place of a real mount. The detector handles it within the
    // emit, so the result is compared without waiting.
    emit mountTable->Changed();
    QCOMPARE(f.volumeLeft.serials, QList<qint64>{0});

    f.volumes = {loggerVolume(root.path())};
    emit mountTable->Changed();
    QCOMPARE(f.volumeArrived.count(), 2);
    QVERIFY(!anyTimerActive(f.detector));
}

// The kernel's word that the mount table changed reaches the detector: a FAT
// image mounted through FUSE is taken for a logger volume by a source that
// knows it only from the live mount table.
void TestTagHandler::realMountIsNoticed()
{
    DetectorFixture f;
    f.pcsc.readers.clear();
    // Empty until the volume is prepared, so the source reports nothing while the files are being
    // written.
    QString mountPoint;
    f.detector.SetVolumeSource([&] {
        QFile table("/proc/self/mountinfo");
        // The spaces around the path make it match a whole field of the table; otherwise /tmp/a
        // would also be found in /tmp/ab.
        const bool mounted = !mountPoint.isEmpty() && table.open(QIODevice::ReadOnly) &&
                             table.readAll().contains(" " + mountPoint.toUtf8() + " ");
        // Label, type and size come from loggerVolume, so the result does not depend on what the
        // FUSE mount reports about itself. The files are the ones in the real image.
        return mounted ? QList<MountedVolume>{loggerVolume(mountPoint)} : QList<MountedVolume>();
    });
    f.detector.Start();
    QVERIFY(f.detector.findChild<MountTableWatch *>()->IsWatching());

    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    // The files have to be written during this first mount, because the later one is read-only.
    QVERIFY(volume.Write("SETTINGS.BIN", QByteArray(16, 'x')));
    QVERIFY(volume.Write("FA000042", QByteArray()));
    QVERIFY(volume.Unmount());
    // Set only after the unmount. From here on the source recognises the volume, but it is not in
    // the table, so nothing may arrive in the next 100 ms.
    mountPoint = volume.MountPoint();
    QTest::qWait(100);
    QVERIFY(f.volumeArrived.serials.isEmpty());

    QVERIFY(volume.RemountReadOnly());
    QTRY_COMPARE(f.volumeArrived.serials, QList<qint64>{(2LL << 24) + 42});
    QVERIFY(volume.Unmount());
    QTRY_COMPARE(f.volumeLeft.count(), 1);
}

void TestTagHandler::stopEndsEverything()
{
    DetectorFixture f;
    QVERIFY(f.StartedWithTag());
    f.detector.Stop();
    QVERIFY(!f.detector.IsStarted());
    QVERIFY(f.detector.findChildren<QObject *>().isEmpty());
    // Stop ends the watch and its context. The detector's context stays open, so the tag object
    // remains usable.
    QCOMPARE(f.pcsc.OpenContexts(), 1); // the detector's own, for the tag object
    // The removal goes unnoticed because nothing is watching; the 50 ms give a watch that was
    // still alive the chance to show itself.
    f.pcsc.RemoveCard();
    QTest::qWait(50);
    QCOMPARE(f.tagLeft.count(), 0);

    // Started again, it picks up where things stand.
    f.detector.Start();
    // The detector still held the tag as present when it was stopped. The first check after the
    // restart finds the field empty and reports the departure late.
    QTRY_COMPARE(f.tagLeft.count(), 1);
}

// As the link thread will run it: moved to a thread with an event loop and
// started there. The tag signals carry references, so they are counted where
// they are emitted.
void TestTagHandler::runsInAWorkerThread()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    // Written in the detector's thread and read in the test's, so these have to be atomic.
    std::atomic<int> arrived{0};
    std::atomic<int> left{0};
    std::atomic<bool> inDetectorThread{true};
    // The detector is also the context object, so the lambda runs in whichever thread the detector
    // lives in at the time. QSignalSpy and TagSpy are not used here.
    connect(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent), &detector, [&](NTAG_I2C_API &) {
        ++arrived;
        // Once false it stays false, so one signal in the wrong thread is enough to fail the test.
        inDetectorThread = inDetectorThread && QThread::currentThread() == detector.thread();
    });
    connect(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent), &detector,
            [&](NTAG_I2C_API &) { ++left; });
    QThread link;
    detector.moveToThread(&link);
    link.start();
    // Declared after the thread, so it runs before the thread is destroyed, also when a failed
    // check leaves the test early.
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &detector,
            [&] {
                // Stop has to run in the detector's own thread, since the watches and timers it
                // ends live there.
                detector.Stop();
                // An object can only be moved away by the thread it lives in. It goes back to the
                // main thread because that is where it is destroyed at the end of the test.
                detector.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        link.quit();
        link.wait();
    });
    // Queued, so Start runs in the link thread once its event loop is turning, and the watches are
    // created there.
    QMetaObject::invokeMethod(&detector, &tagHandler::Start, Qt::QueuedConnection);
    QTRY_COMPARE(arrived.load(), 1);
    QVERIFY(pcsc.WaitForWaiters());
    pcsc.RemoveCard();
    QTRY_COMPARE(left.load(), 1);
    QVERIFY(inDetectorThread);
}

void TestTagHandler::readerList_data()
{
    QTest::addColumn<LONG>("establish");
    QTest::addColumn<QStringList>("readers");
    QTest::addColumn<QStringList>("listed");
    const QStringList two{"Virtual PCD 00 00", "Virtual PCD 00 01"};
    QTest::newRow("two readers, in the service's order") << LONG(SCARD_S_SUCCESS) << two << two;
    // The readers are attached, but without a context they cannot be asked for, so the list is
    // empty.
    QTest::newRow("service not running") << LONG(SCARD_E_NO_SERVICE) << two << QStringList();
    QTest::newRow("no reader attached") << LONG(SCARD_S_SUCCESS) << QStringList() << QStringList();
}

void TestTagHandler::readerList()
{
    QFETCH(LONG, establish);
    QFETCH(QStringList, readers);
    QFETCH(QStringList, listed);
    FakePcsc pcsc;
    pcsc.establishStatus = establish;
    pcsc.readers = readers;
    QCOMPARE(ReaderList::Available(), listed);
    // Available opens a context of its own and has to close it again in every row, the failing one
    // included.
    QCOMPARE(pcsc.OpenContexts(), 0);

    PcscReader reader;
    ReaderList::ChooseFirst(reader);
    // value(0) gives an empty string for an empty list, so without a reader the name is expected
    // to be empty.
    QCOMPARE(reader.ReaderName(), listed.value(0));
}

QTEST_MAIN(TestTagHandler)
#include "tst_taghandler.moc"
