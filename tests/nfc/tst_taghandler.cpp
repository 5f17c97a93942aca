#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "TagSpy.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/ReaderSelector.h"
#include "nfc/tagHandler.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
constexpr qint64 settingsVolumeBytes = 81408;
constexpr qint64 fat32VolumeBytes = 65525LL * 4096;

void touch(const QString &path, const QDateTime &modified = QDateTime())
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would stamp the file again
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Records the serial number that each storage signal carried.
class StorageSpy : public QObject
{
public:
    StorageSpy(tagHandler *detector, void (tagHandler::*signal)(tagHandler::StorageInfoStruct &))
    {
        connect(detector, signal, this,
                [this](tagHandler::StorageInfoStruct &record) { serials << record.SerialNumber; });
    }
    int count() const { return serials.size(); }

    QList<qint64> serials;
};

// Runs one tick of the detector's timer at once.
void tick(tagHandler &detector)
{
    QTimerEvent event(detector.timerId());
    QCoreApplication::sendEvent(&detector, &event);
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
    void searchWithoutReaderBacksOff();

    void readerListTakesFirstReader();
    void readerListWithoutReaders_data();
    void readerListWithoutReaders();

private:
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

void TestTagHandler::serialNumberEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("serial"); // -1: not a serial-number entry
    QTest::newRow("FA123456") << "FA123456" << ((2LL << 24) + 123456);
    QTest::newRow("lower case with extension") << "fa123456.txt" << ((2LL << 24) + 123456);
    QTest::newRow("F0 is model 1") << "F0000001" << ((1LL << 24) + 1);
    QTest::newRow("1F is model 1") << "1f999999" << ((1LL << 24) + 999999);
    QTest::newRow("FI is model 3") << "Fi000042.bin" << ((3LL << 24) + 42);
    QTest::newRow("unknown prefix is model 0") << "XY123456" << qint64(123456);
    QTest::newRow("seven digits") << "FA1234567" << qint64(-1);
    QTest::newRow("five digits") << "FA12345" << qint64(-1);
    QTest::newRow("letter inside") << "FA12a456" << qint64(-1);
    QTest::newRow("letter after six digits") << "FA123456x" << ((2LL << 24) + 123456);
    QTest::newRow("label file") << "TEVROK" << qint64(-1);
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("FA١٢٣٤٥٦") << qint64(-1);
}

void TestTagHandler::serialNumberEntry()
{
    QFETCH(QString, name);
    QFETCH(qint64, serial);
    const std::optional<qint64> found = tagHandler::SerialNumberFromEntry(name);
    QCOMPARE(found.has_value(), serial >= 0);
    if (found)
        QCOMPARE(*found, serial);
}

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
    const QDateTime archiveTime(QDate(2024, 3, 1), QTime(12, 0));
    const QDateTime settingsTime(QDate(2024, 2, 1), QTime(8, 30));
    for (const QString &file : files)
        touch(root.filePath(file), file == "ARCHIVE.BIN" ? archiveTime : settingsTime);
    touch(root.filePath("FA123456"));

    MountedVolume volume = loggerVolume(root.path(), type, bytes);
    volume.name = label;
    volume.ready = ready;
    const std::optional<tagHandler::StorageInfoStruct> record = tagHandler::CheckVolume(volume);
    QCOMPARE(record.has_value(), result >= 0);
    if (!record)
        return;
    QCOMPARE(record->SettingsOnly, result == 1);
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
    touch(root.filePath("23.5"));
    touch(root.filePath("30.5"));
    const std::optional<tagHandler::StorageInfoStruct> record =
        tagHandler::CheckVolume(loggerVolume(root.path()));
    QVERIFY(record);
    QCOMPARE(record->SerialNumber, (3LL << 24) + 2);
    QVERIFY(record->TemperatureValid);
    QCOMPARE(record->Temperature, 23.5f);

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
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    TagSpy arrived(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));
    TagSpy left(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent));
    QSignalSpy reader(&detector, &tagHandler::ReaderConnection);

    QCOMPARE(detector.interval(), 100);
    QVERIFY(detector.isActive());

    tick(detector);
    QCOMPARE(reader.count(), 1);
    QCOMPARE(reader.at(0).at(0).toString(), QString::fromLatin1(FakePcsc::DefaultReader));
    QCOMPARE(detector.ReaderName, QString::fromLatin1(FakePcsc::DefaultReader));
    QCOMPARE(arrived.count(), 1);
    QVERIFY(detector.TagPresent);
    QCOMPARE(pcsc.OpenCards(), 0); // identified, then disconnected

    // Still in the field: one status query a tick, no new identification.
    pcsc.journal.clear();
    tick(detector);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(reader.count(), 1);
    QCOMPARE(pcsc.Count("Connect"), 0);
    QCOMPARE(pcsc.Count("GetStatusChange"), 1);

    pcsc.RemoveCard();
    pcsc.cardPresent = false;
    tick(detector);
    QCOMPARE(left.count(), 1);
    QVERIFY(!detector.TagPresent);
    tick(detector);
    QCOMPARE(left.count(), 1);

    // The window cleared TagPresent after a failed refresh: the tag is identified again.
    pcsc.InsertCard();
    pcsc.cardPresent = true;
    tick(detector);
    QCOMPARE(arrived.count(), 2);
    detector.TagPresent = false;
    tick(detector);
    QCOMPARE(arrived.count(), 3);
}

void TestTagHandler::foreignTagIsNotReported()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    tag.version = FakeNtagTag::VersionI2c1k();
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    TagSpy arrived(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));

    tick(detector);
    tick(detector);
    QCOMPARE(arrived.count(), 0);
    QVERIFY(!detector.TagPresent);
    QCOMPARE(pcsc.Count("Connect"), 2); // tried again at every tick
    QCOMPARE(pcsc.OpenCards(), 0);
}

void TestTagHandler::usbLoggerSuppressesNfc()
{
    QTemporaryDir root;
    touch(root.filePath("SETTINGS.BIN"));
    touch(root.filePath("FA123456"));
    QList<MountedVolume> volumes{loggerVolume(root.path())};

    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    pcsc.cardPresent = false;
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([&] { return volumes; });
    TagSpy tagArrived(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));
    StorageSpy volumeArrived(&detector, qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagEvent));
    StorageSpy volumeLeft(&detector,
                          qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagRemovedEvent));

    tick(detector);
    QCOMPARE(volumeArrived.serials, QList<qint64>{(2LL << 24) + 123456});
    QCOMPARE(detector.Storage.Volume.rootPath(), QStorageInfo(root.path()).rootPath());

    // A tag placed on the reader is not noticed while the volume is there.
    pcsc.cardPresent = true;
    pcsc.journal.clear();
    tick(detector);
    tick(detector);
    QCOMPARE(tagArrived.count(), 0);
    QCOMPARE(pcsc.Count("GetStatusChange"), 0);
    QCOMPARE(volumeArrived.count(), 1);

    volumes.clear();
    tick(detector);
    QCOMPARE(volumeLeft.serials, QList<qint64>{0});
    QCOMPARE(detector.Storage.SerialNumber, qint64(0));
    tick(detector);
    QCOMPARE(tagArrived.count(), 1);
}

void TestTagHandler::volumeGoneIsReportedOnce()
{
    QTemporaryDir first;
    touch(first.filePath("SETTINGS.BIN"));
    touch(first.filePath("FA000001"));
    QTemporaryDir second;
    touch(second.filePath("SETTINGS.BIN"));
    touch(second.filePath("FA000002"));
    QList<MountedVolume> volumes{loggerVolume(first.path())};

    FakePcsc pcsc;
    FakeSleep sleep;
    pcsc.readers.clear();
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([&] { return volumes; });
    StorageSpy arrived(&detector, qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagEvent));
    StorageSpy left(&detector, qOverload<tagHandler::StorageInfoStruct &>(&tagHandler::TagRemovedEvent));

    tick(detector);
    tick(detector);
    QCOMPARE(arrived.count(), 1);

    // Another logger in its place: the old one leaves and the new one arrives in the same tick.
    volumes = {loggerVolume(second.path())};
    tick(detector);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.serials, QList<qint64>{0});
    QCOMPARE(arrived.count(), 2);
    QCOMPARE(detector.Storage.SerialNumber, (2LL << 24) + 2);
}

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
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    TagSpy arrived(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));
    TagSpy left(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent));
    tick(detector);
    QVERIFY(detector.TagPresent);

    pcsc.statusChangeStatus = status;
    tick(detector);
    QCOMPARE(left.count(), 1);
    QVERIFY(!detector.TagPresent);
    QVERIFY(!api.IsReaderFound());
    QCOMPARE(pcsc.OpenContexts(), 0);
    QCOMPARE(pcsc.OpenCards(), 0);

    // The reader comes back with the logger still on it.
    pcsc.statusChangeStatus = SCARD_S_SUCCESS;
    for (int i = 0; i < 3 && !detector.TagPresent; ++i)
        tick(detector);
    QVERIFY(detector.TagPresent);
    QCOMPARE(arrived.count(), 2);
}

void TestTagHandler::restartedServiceIsFoundAgain()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag(pcsc);
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    QSignalSpy reader(&detector, &tagHandler::ReaderConnection);
    TagSpy left(&detector, qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent));
    tick(detector);
    QVERIFY(detector.TagPresent);

    pcsc.StopService();
    tick(detector);
    QCOMPARE(left.count(), 1);
    QVERIFY(!api.IsReaderFound());
    for (int i = 0; i < 10; ++i)
        tick(detector);
    QVERIFY(!api.IsReaderFound());

    // The new service knows nothing of the old context; the detector must not use it.
    pcsc.StartService();
    for (int i = 0; i < 40 && !detector.TagPresent; ++i)
        tick(detector);
    QVERIFY(detector.TagPresent);
    QCOMPARE(reader.count(), 2);
    QCOMPARE(pcsc.OpenContexts(), 1);
}

void TestTagHandler::searchWithoutReaderBacksOff()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    pcsc.readers.clear();
    NTAG_I2C_API api;
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    QSignalSpy reader(&detector, &tagHandler::ReaderConnection);
    pcsc.journal.clear();

    // One minute without a reader.
    for (int i = 0; i < 600; ++i)
        tick(detector);
    QVERIFY2(pcsc.Count("EstablishContext") <= 2 * (600 / 32 + 6), qPrintable(pcsc.journal.join('\n')));
    QCOMPARE(pcsc.OpenContexts(), 0);

    // A reader plugged in later is found within the longest pause, though the
    // program started without any.
    pcsc.readers = QStringList{"Virtual PCD 00 01"};
    for (int i = 0; i <= 33 && reader.isEmpty(); ++i)
        tick(detector);
    QCOMPARE(reader.count(), 1);
    QCOMPARE(reader.first().first().toString(), QString("Virtual PCD 00 01"));
}

void TestTagHandler::readerListTakesFirstReader()
{
    FakePcsc pcsc;
    pcsc.readers = QStringList{"Virtual PCD 00 00", "Virtual PCD 00 01"};
    NTAG_I2C_API api;
    ReaderSelector selector(&api);
    auto *list = selector.findChild<QComboBox *>("readerList");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->isEnabled());
    QCOMPARE(api.Device().Reader().ReaderName(), QString("Virtual PCD 00 00"));
    QVERIFY(selector.findChild<QPushButton *>()->isEnabled());
    QCOMPARE(pcsc.OpenContexts(), 0);
    QCOMPARE(selector.windowTitle(), QString("Выбор NFC-считывателя"));
}

void TestTagHandler::readerListWithoutReaders_data()
{
    QTest::addColumn<LONG>("establish");
    QTest::addColumn<bool>("readers");
    QTest::newRow("service not running") << LONG(SCARD_E_NO_SERVICE) << true;
    QTest::newRow("no reader attached") << LONG(SCARD_S_SUCCESS) << false;
}

void TestTagHandler::readerListWithoutReaders()
{
    QFETCH(LONG, establish);
    QFETCH(bool, readers);
    FakePcsc pcsc;
    FakeSleep sleep;
    pcsc.establishStatus = establish;
    if (!readers)
        pcsc.readers.clear();
    NTAG_I2C_API api;
    {
        ReaderSelector selector(&api);
        auto *list = selector.findChild<QComboBox *>("readerList");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QString("Считыватели не найдены"));
        QVERIFY(!list->isEnabled());
        const auto *model = qobject_cast<QStandardItemModel *>(list->model());
        QVERIFY(!(model->item(0)->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)));
        QVERIFY(!selector.findChild<QPushButton *>()->isEnabled());
        QCOMPARE(api.Device().Reader().ReaderName(), QString());
    }

    // A reader plugged in later is found without a restart.
    tagHandler detector(&api);
    detector.SetVolumeSource([] { return QList<MountedVolume>(); });
    pcsc.establishStatus = SCARD_S_SUCCESS;
    pcsc.readers = QStringList{"Virtual PCD 00 00"};
    tick(detector);
    QVERIFY(api.IsReaderFound());
    QCOMPARE(detector.ReaderName, QString("Virtual PCD 00 00"));
}

QTEST_MAIN(TestTagHandler)
#include "tst_taghandler.moc"
