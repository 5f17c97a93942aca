/*
 * Checks reading and writing of logger files: the settings header, the block area after it and the
 * section that a saved NFC download adds at the end. The tests build files as bytes, write them to
 * a temporary folder or a FAT volume, and load them either as a volume's file through
 * ReadLoggerFileLoad or as a saved file through OpenSavedLoggerFile. The two ways differ on
 * purpose in what they do with trailing bytes. Much of the expected layout is spelled out in
 * numbers here, so a change of format needs changes here too.
 */
#include "BadInputs.h"
#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "model/LoggerFileIo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace LoggerFixtures;
using VialtoDataStruct::ArcStruct;
using VialtoDataStruct::StateStruct;
using VialtoDataStruct::SettingsStruct::TSettings;

// Lets the data tables carry the error as a column type.
Q_DECLARE_METATYPE(LoggerFileError)

namespace {
constexpr DeviceTime FileTime = 1717243200; // 2024-06-01 12:00:00

// A volume record with no path and no volume; callers add what they need. Its temperature and file
// time are values the header does not supply, and settingsFileFillsTheImages() looks for them in
// the state.
LoggerStorageInfo Storage(bool settingsOnly)
{
    LoggerStorageInfo storage;
    // The model sits above bit 24 and the serial below it: 2 << 24 | 123 is 33554555. Tests read
    // files of other models through this same record, so the model and serial in the images must
    // come from the file.
    storage.SerialNumber = qint64(2) << 24 | 123;
    storage.SettingsOnly = settingsOnly;
    storage.Temperature = 4.5f;
    storage.TemperatureValid = true;
    storage.FileTime = FileTime;
    return storage;
}

// A download over NFC as the data workspace holds it: three data blocks of
// two sessions and two statistics blocks, of an NFC logger of the model.
struct NfcDownload
{
    StateStruct state;
    TSettings settings;
    // An ArcStruct has room for 514 blocks of 256 bytes, over 128 KB, so both images live on the
    // heap. The pointers also make the struct movable but not copyable.
    std::unique_ptr<ArcStruct> archive = std::make_unique<ArcStruct>();
    std::unique_ptr<ArcStruct> statistics = std::make_unique<ArcStruct>();
    explicit NfcDownload(quint32 model) : state(State(model, 4410)), settings(Settings(model))
    {
        state.time = 1741976400; // 2025-03-14 18:20
        state.temperature = 5.6f;
        state.crc32 = 0xCAFEF00D;
        // The last argument is the number of records. 80 also fits the profile models, whose
        // blocks take 82.
        const QVector<ArcBlock> data = {DataBlock(model, 1, 1000, 10, 80), DataBlock(model, 1, 80000, 10, 40),
                                        DataBlock(model, 2, 200000, 5, 7)};
        // The count grows with each block stored, so it always names the next free slot; the slots
        // after it stay unused.
        for (const ArcBlock &block : data)
            archive->blocks[archive->count++] = block;
        statistics->blocks[statistics->count++] = LoggerFixtures::StatisticsBlock(1);
        statistics->blocks[statistics->count++] = LoggerFixtures::StatisticsBlock(SessionInProgress);
    }
    QByteArray Encoded() const { return EncodeSavedNfcDownload(settings, state, *archive, *statistics); }
};

// The section after the block area, written here independently of the program:
// magic, state, count, blocks, CRC-16/MODBUS low byte first.
QByteArray Section(const StateStruct &state, const QByteArray &blocks, quint32 count)
{
    // The count is passed apart from the blocks so that a test can make them disagree under a
    // correct CRC. Without blocks the section is 58 bytes: 8 of magic, 44 of state, 4 of count and
    // 2 of CRC.
    QByteArray section = QByteArray("TVNFCDL1") + Bytes(state) + Bytes(count) + blocks;
    // The checksum starts at 0xFFFF, takes each byte low bit first with the polynomial 0xA001, and
    // covers the magic as well as the data.
    quint16 crc = 0xFFFF;
    for (const char byte : section) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    // Bytes gives the value as it lies in memory, which puts the low byte first on a little-endian
    // host.
    return section + Bytes(crc);
}
} // namespace

class TestLoggerFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Each call overwrites the same logger.bin, so a path returned earlier then leads to the newer
    // content. A failure ends the program through qFatal, because QVERIFY returns without a value
    // and cannot be used in a function that returns one. The file is closed, and so flushed,
    // before the caller gets the path.
    QString Write(const QByteArray &bytes)
    {
        const QString path = dir.filePath("logger.bin");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The bytes as the file of a volume record.
    LoggerFileLoad Read(const QByteArray &bytes, bool settingsOnly)
    {
        // The explicit path takes the place of a lookup on the volume, so no logger needs to be
        // mounted.
        LoggerStorageInfo record = Storage(settingsOnly);
        record.FilePath = Write(bytes);
        return ReadLoggerFileLoad(record);
    }

private slots:
    // If this fails, QtTest skips the test functions, which would otherwise report misleading file
    // errors.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The size is the model's settings image plus 44 bytes: 240 + 44 = 284 for model 1 and 256 +
    // 44 = 300 for model 2.
    void headerSizes_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<int>("size");
        QTest::newRow("1") << 1u << 284;
        QTest::newRow("2") << 2u << 300;
        QTest::newRow("3") << 3u << 380;
    }
    void headerSizes()
    {
        QFETCH(quint32, model);
        QFETCH(int, size);
        const QByteArray file = SettingsBin(model);
        QCOMPARE(file.size(), size);
        QCOMPARE(LoggerFile::HeaderSize(model), size);
        LoggerFileHeader header;
        QCOMPARE(DecodeLoggerFileHeader(file, header), LoggerFileError::None);
        QCOMPARE(header.model, model);
        QCOMPARE(header.storedCrc, header.computedCrc);
    }

    // Flips one bit in each byte in turn. Bytes 372, 373 and 376 to 379 lie outside the CRC, so a
    // change there still decodes without an error.
    void crcCoversEverythingUpToTheVersion()
    {
        // Model 3: 380 bytes, CRC over bytes 0..371, stored at 374..375.
        const QByteArray file = SettingsBin(ModelUsbProfile);
        LoggerFileHeader header;
        for (int i = 0; i < file.size(); ++i) {
            QByteArray changed = file;
            changed[i] = char(changed[i] ^ 0x01);
            LoggerFileError expected = LoggerFileError::None;
            // The prefix is judged before the CRC: f becomes g or i becomes h, no model is known
            // by that, and the CRC's position depends on the model.
            if (i < 2)
                expected = LoggerFileError::UnknownModel; // the prefix itself
            else if (i < 372 || i == 374 || i == 375)
                expected = LoggerFileError::BadCrc;
            QVERIFY2(DecodeLoggerFileHeader(changed, header) == expected, qPrintable(QString::number(i)));
        }
    }

    // The first two characters decide the model, case counts, and 1f is a second spelling for
    // model 1. An unknown prefix leaves the model at 0.
    void prefixes_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<quint32>("fileModel"); // layout the file is written with
        QTest::addColumn<LoggerFileError>("error");
        QTest::addColumn<quint32>("model");
        QTest::newRow("f0") << QByteArray("f0") << 1u << LoggerFileError::None << 1u;
        QTest::newRow("1f") << QByteArray("1f") << 1u << LoggerFileError::None << 1u;
        QTest::newRow("fa") << QByteArray("fa") << 2u << LoggerFileError::None << 2u;
        QTest::newRow("fi") << QByteArray("fi") << 3u << LoggerFileError::None << 3u;
        QTest::newRow("longer text") << QByteArray("fa012345") << 2u << LoggerFileError::None << 2u;
        QTest::newRow("upper case") << QByteArray("F0") << 1u << LoggerFileError::UnknownModel << 0u;
        QTest::newRow("one character") << QByteArray("f") << 1u << LoggerFileError::UnknownModel << 0u;
        // The explicit length keeps the a behind the NUL in the bytes; the prefix must be read as
        // the single character f.
        QTest::newRow("text ends before")
            << QByteArray("f\0a", 3) << 2u << LoggerFileError::UnknownModel << 0u;
        QTest::newRow("empty") << QByteArray() << 1u << LoggerFileError::UnknownModel << 0u;
        QTest::newRow("nfc prefix") << QByteArray("fb") << 1u << LoggerFileError::UnknownModel << 0u;
    }
    void prefixes()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(quint32, fileModel);
        QFETCH(LoggerFileError, error);
        // The layout is chosen apart from the prefix, so that the image and CRC stay where the
        // decoder looks for them when the prefix names that model.
        FileHeader fields = HeaderFor(fileModel);
        fields.prefix = prefix;
        LoggerFileHeader header;
        QCOMPARE(DecodeLoggerFileHeader(SettingsBin(fields), header), error);
        QTEST(header.model, "model");
    }

    void everyShortFileIsRefused_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::newRow("1") << 1u;
        QTest::newRow("3") << 3u;
    }
    void everyShortFileIsRefused()
    {
        QFETCH(quint32, model);
        const QByteArray file = SettingsBin(model);
        // Each length below the full header must give TooShort. Lengths 0 and 1 must not be
        // reported as an unknown model, and for model 3 a cut at 300 bytes is refused although a
        // model 1 header would fit in it.
        for (int length = 0; length < file.size(); ++length) {
            // A copy, so that reading past the given bytes is a fault a
            // sanitizer sees instead of a read of the rest of the file.
            const QByteArray cut(file.constData(), length);
            LoggerFileHeader header;
            QVERIFY(DecodeLoggerFileHeader(cut, header) == LoggerFileError::TooShort);
            QVERIFY(Read(cut, true).images.error == LoggerFileError::TooShort);
        }
    }

    void settingsFileFillsTheImages()
    {
        FileHeader fields = HeaderFor(ModelUsbAlarm);
        fields.extStatus = VialtoDataStruct::ExtStatusService | VialtoDataStruct::ExtStatusCrc32Ok;
        fields.options = VialtoDataStruct::OptionExtendedRange;
        fields.versionMajor = 2;
        fields.versionMinor = 7;
        fields.crc32 = 0xCAFEF00D;
        // This serial differs from the 123 in the volume record, so the check on state.serial
        // shows which of the two is used.
        fields.factory = Factory(654321);

        const LoggerFileLoad load = Read(SettingsBin(fields), true);
        QCOMPARE(load.images.error, LoggerFileError::None);

        const LoggerFileImages &images = load.images;
        const StateStruct &state = images.state;
        QCOMPARE(state.model, 2u);
        // The major version goes into the upper 16 bits: 2.7 is 2 << 16 | 7, or 131079.
        QCOMPARE(state.version, 2u << 16 | 7u);
        QCOMPARE(state.serial, 654321u);
        // Temperature and time come from the volume record, not from the header.
        QCOMPARE(state.temperature, 4.5f);
        QCOMPARE(state.time, FileTime);
        QCOMPARE(state.archiveBlocks, 0u);
        QCOMPARE(state.sessions, 0u);
        QCOMPARE(state.records, 0u);
        QCOMPARE(state.status, fields.status);
        QCOMPARE(state.extStatus, fields.extStatus);
        QCOMPARE(state.options, fields.options);
        QCOMPARE(state.batteryEnd, fields.batteryEnd);
        QCOMPARE(state.crc32, 0xCAFEF00Du);
        QCOMPARE(Bytes(images.header.factory), Bytes(fields.factory));
        // The alarm image is 256 bytes; no other logger's bytes stay in the rest of the record.
        QCOMPARE(Bytes(images.settings).left(256), Bytes(fields.settings).left(256));
        QCOMPARE(Bytes(images.settings).mid(256), QByteArray(int(sizeof(TSettings)) - 256, '\0'));
        // A settings file has no blocks, so the archive image exists but is empty and the three
        // counters above are 0.
        QVERIFY(!images.blockArea);
        QCOMPARE(images.archive->count, 0);
        QCOMPARE(load.bytes, SettingsBin(fields));
    }

    void prefix1fReadsAsModel1()
    {
        FileHeader fields = HeaderFor(ModelUsb);
        fields.prefix = "1f";
        const LoggerFileImages images = Read(SettingsBin(fields), true).images;
        QCOMPARE(images.error, LoggerFileError::None);
        QCOMPARE(images.state.model, 1u);
        // Model 1 uses 240 bytes of the settings record; the 16 after them are where the larger
        // alarm image would go on.
        QCOMPARE(Bytes(images.settings).left(240), Bytes(fields.settings).left(240));
        QCOMPARE(Bytes(images.settings).mid(240, 16), QByteArray(16, '\0')); // beyond the image
    }

    // Each refusal has its own error, and whichever it is, Good() must be false so that callers do
    // not take the images for a logger's data.
    void refusedFilesStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("settingsOnly");
        QTest::addColumn<LoggerFileError>("error");
        FileHeader unknown = HeaderFor(ModelUsb);
        unknown.prefix = "zz";
        QTest::newRow("broken CRC") << SettingsBin(ModelUsbAlarm, Crc::Broken) << true
                                    << LoggerFileError::BadCrc;
        QTest::newRow("archive with broken CRC")
            << ArchiveBin(HeaderFor(ModelUsbProfile), {DataBlock(ModelUsbProfile, 1, 0, 10, 5)}, Crc::Broken)
            << false << LoggerFileError::BadCrc;
        QTest::newRow("unknown prefix") << SettingsBin(unknown) << true << LoggerFileError::UnknownModel;
        QTest::newRow("empty") << QByteArray() << false << LoggerFileError::TooShort;
    }
    void refusedFilesStoreNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, settingsOnly);
        const LoggerFileLoad load = Read(file, settingsOnly);
        QTEST(load.images.error, "error");
        QVERIFY(!load.Good());
    }

    // The folder exists and the file does not, so the error must come from opening and not from
    // the length check that an empty file fails.
    void missingFileCannotBeOpened()
    {
        LoggerStorageInfo record = Storage(true);
        record.FilePath = dir.filePath("absent.bin");
        QCOMPARE(ReadLoggerFileLoad(record).images.error, LoggerFileError::CannotOpen);
    }

    // The 300-byte header is padded to 512, and the blocks take 514 x 256 = 131584 bytes whatever
    // number is given. The data block, the statistics block and the zero-filled one show how each
    // kind is treated.
    void archiveFileFillsTheBlocks()
    {
        const QVector<ArcBlock> blocks = {DataBlock(ModelUsbAlarm, 1, 1000, 10, 123), StatisticsBlock(1),
                                          FilledBlock(0x00)};
        const QByteArray file = ArchiveBin(HeaderFor(ModelUsbAlarm), blocks);
        QCOMPARE(file.size(), 512 + 131584);
        const LoggerFileImages images = Read(file, false).images;
        QCOMPARE(images.error, LoggerFileError::None);
        QVERIFY(images.blockArea);
        // The good blocks as the file holds them; the load checks every slot.
        QCOMPARE(Bytes(images.archive->blocks).left(2 * 256), file.mid(512, 2 * 256));
        QCOMPARE(images.archive->blocks[2].Kind(), ArcKindInvalid);
        // The count covers all slots, not the three blocks supplied, because the load checks each
        // slot of the area and marks the ones that hold no block.
        QCOMPARE(images.archive->count, ArcBlocksMax);
        // Only the data block adds records. It and the statistics block belong to session 1, so
        // they count as one session.
        QCOMPARE(images.state.records, 123u);
        QCOMPARE(images.state.sessions, 1u);
        // Over USB one file serves both images.
        QCOMPARE(Bytes(*images.statistics), Bytes(*images.archive));
    }

    // Blocks begin at byte 512 and a partial one is dropped: 512 + 3 x 256 + 100 bytes hold three
    // whole blocks. A file that ends in the padding, at 300 or 400 bytes, is still a valid header
    // without blocks.
    void shortBlockAreaKeepsTheWholeBlocks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("wholeBlocks");
        QTest::newRow("three blocks and a part") << 512 + 3 * 256 + 100 << 3;
        QTest::newRow("one byte short") << 512 + 131584 - 1 << 513;
        QTest::newRow("padding only") << 400 << 0;
        QTest::newRow("header only") << 300 << 0;
        QTest::newRow("exactly one block") << 512 + 256 << 1;
    }
    void shortBlockAreaKeepsTheWholeBlocks()
    {
        QFETCH(int, length);
        QFETCH(int, wholeBlocks);
        QVector<ArcBlock> blocks;
        // Ten blocks go to each session and each has three records, so the expected record count
        // is three times the number of whole blocks, for example 1539 for 513.
        for (int i = 0; i < ArcBlocksMax; ++i)
            blocks.append(DataBlock(ModelUsbAlarm, quint32(i / 10 + 1), DeviceTime(1000 + i), 10, 3));
        const QByteArray full = ArchiveBin(HeaderFor(ModelUsbAlarm), blocks);
        const LoggerFileImages images = Read(full.left(length), false).images;
        QCOMPARE(images.error, LoggerFileError::None);
        // A file of up to 512 bytes ends before the first block, so there is no block area and the
        // slots are not checked: the count stays 0 and not 514.
        if (length <= 512) {
            QVERIFY(!images.blockArea);
            QCOMPARE(images.archive->count, 0);
            return;
        }

        const QByteArray area = Bytes(images.archive->blocks);
        QCOMPARE(area.left(wholeBlocks * 256), full.mid(512, wholeBlocks * 256));

        // The check marks the missing slots invalid and counts the records of the blocks that arrived.
        QCOMPARE(images.archive->count, ArcBlocksMax);
        QCOMPARE(images.state.records, quint32(3 * wholeBlocks));
        // A partly read slot must be invalid too; its first bytes alone would look like a data
        // block.
        for (int slot = 0; slot < ArcBlocksMax; ++slot)
            QCOMPARE(images.archive->blocks[slot].Kind(), slot < wholeBlocks ? ArcKindData : ArcKindInvalid);
    }

    void longFileWritesNoFurtherThanTheLastSlot()
    {
        // An archive without blocks still has its full length, so the 4096 extra bytes start right
        // behind the last slot, where an unbounded read would write past the image.
        const QByteArray archive = ArchiveBin(HeaderFor(ModelUsb), {});
        const LoggerFileLoad load = Read(archive + QByteArray(4096, '\x5A'), false);
        QCOMPARE(load.images.error, LoggerFileError::None);
        // What follows the blocks is no part of the logger's file: neither read nor kept.
        QCOMPARE(load.bytes, archive);
        QCOMPARE(load.images.archive->count, ArcBlocksMax);
    }

    // A saved download starts with the archive file of the matching USB model: 11 is written as 1,
    // 12 as 2 and 13 as 3. Programs of that layout find a known prefix, while the section behind
    // the blocks keeps the NFC model.
    void savedNfcDownloadIsItsUsbTwinsArchive_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<quint32>("twin");
        QTest::newRow("NFC") << quint32(ModelNfc) << quint32(ModelUsb);
        QTest::newRow("NFC-A") << quint32(ModelNfcAlarm) << quint32(ModelUsbAlarm);
        QTest::newRow("NFC-I") << quint32(ModelNfcProfile) << quint32(ModelUsbProfile);
    }
    void savedNfcDownloadIsItsUsbTwinsArchive()
    {
        QFETCH(quint32, model);
        QFETCH(quint32, twin);
        const NfcDownload download(model);
        const QByteArray file = download.Encoded();
        // 58 bytes is the section without its blocks, and the two statistics blocks add 512, so
        // the file has 132666 bytes.
        QCOMPARE(file.size(), 512 + 131584 + 58 + 2 * 256);

        // The header a USB logger of the twin model would write for this logger.
        FileHeader header;
        header.model = twin;
        header.prefix = LoggerFile::PrefixOf(twin);
        header.factory.serial = 4410;
        header.settings = download.settings;
        header.status = download.state.status;
        header.extStatus = download.state.extStatus;
        header.options = download.state.options;
        header.batteryEnd = download.state.batteryEnd;
        // Version 1.5 is not set in NfcDownload; it has to agree with what the State fixture
        // holds, or the header comparison below fails.
        header.versionMajor = 1;
        header.versionMinor = 5;
        header.crc32 = 0xCAFEF00D;
        const QByteArray settingsBin = SettingsBin(header);
        QCOMPARE(file.left(settingsBin.size()), settingsBin);
        // The gap between header and blocks must be zero, not remains of memory.
        QCOMPARE(file.mid(settingsBin.size(), 512 - settingsBin.size()),
                 QByteArray(512 - settingsBin.size(), '\0'));
        const QByteArray blocks = file.mid(512, 3 * 256);
        QCOMPARE(blocks, Bytes(download.archive->blocks).left(3 * 256));
        // Three of the 514 slots are used, and the other 511 are written as zeros.
        QCOMPARE(file.mid(512 + 3 * 256, 511 * 256), QByteArray(511 * 256, '\0'));
        // The statistics blocks are stored in the section and not in the block area, because over
        // NFC they are an image of their own.
        QCOMPARE(file.mid(512 + 131584),
                 Section(download.state, Bytes(download.statistics->blocks).left(2 * 256), 2));

        // Read back as the window reads a file: the logger's own state, its statistics apart.
        const LoggerFileImages images = Read(file, false).images;
        QCOMPARE(images.error, LoggerFileError::None);
        QVERIFY(images.savedNfc);
        // The whole state comes back from the section, including the NFC model, time and
        // temperature. The values in the volume record and the USB twin's header must not replace
        // them.
        QCOMPARE(Bytes(images.state), Bytes(download.state));
        // Only the part the model uses is compared, since the file carries no settings beyond the
        // image.
        QCOMPARE(Bytes(images.settings).left(SettingsImageSize(model)),
                 Bytes(download.settings).left(SettingsImageSize(model)));
        QCOMPARE(Bytes(images.archive->blocks).left(3 * 256), file.mid(512, 3 * 256));
        // An empty slot is zero-filled and therefore reads back as invalid.
        QCOMPARE(images.archive->blocks[3].Kind(), ArcKindInvalid);
        QCOMPARE(images.statistics->count, 2);
        QCOMPARE(Bytes(images.statistics->blocks).left(2 * 256),
                 Bytes(download.statistics->blocks).left(2 * 256));

        QString reason;
        const LoggerFileLoad opened = OpenSavedLoggerFile(Write(file), reason);
        QVERIFY2(opened.Good(), qPrintable(reason));
        // The opened file builds its own record, with the NFC model and not the twin in the upper
        // bits: for model 11 that is 11 << 24 | 4410.
        QCOMPARE(opened.record.SerialNumber, qint64(model) << 24 | 4410);
        QVERIFY(!opened.record.SettingsOnly);
        QCOMPARE(opened.bytes, file);
    }

    // The encoder answers with an empty array for a model it cannot save. USB models have a file
    // of their own, the thermometer has no archive, and code 40 lies beyond the 32 bits of a model
    // mask.
    void onlyNfcLoggersWithAnArchiveAreSaved_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::newRow("USB-A") << quint32(ModelUsbAlarm);
        QTest::newRow("thermometer") << quint32(ModelThermometer);
        QTest::newRow("no model") << 0u;
        QTest::newRow("code 40") << 40u;
    }
    void onlyNfcLoggersWithAnArchiveAreSaved()
    {
        QFETCH(quint32, model);
        NfcDownload download(ModelNfcAlarm);
        // Only the state is changed after the download was built, so the refusal must depend on
        // the model in the state.
        download.state.model = model;
        QVERIFY(download.Encoded().isEmpty());
    }

    // Each file has an intact header and block area, so the fault lies in what follows. Rows made
    // with Section carry a correct CRC, which means their count or model must be checked on its
    // own.
    void badSavedSectionIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<LoggerFileError>("error");
        // A logger volume's own file is read as far as its blocks go, as the logger's reader does.
        QTest::addColumn<LoggerFileError>("onVolume");
        const NfcDownload download(ModelNfcAlarm);
        const QByteArray good = download.Encoded();
        const QByteArray archive = good.left(512 + 131584);
        const QByteArray blocks = Bytes(download.statistics->blocks).left(2 * 256);
        QByteArray flipped = good;
        // Offset 20 lies 12 bytes into the state, behind the 8-byte magic, so the section is still
        // recognized and then fails its CRC.
        flipped[512 + 131584 + 20] = char(flipped[512 + 131584 + 20] ^ 0x01);
        StateStruct usb = download.state;
        usb.model = ModelUsbAlarm;
        StateStruct otherTwin = download.state;
        otherTwin.model = ModelNfcProfile;

        QTest::newRow("a bit of the state flipped")
            << flipped << LoggerFileError::BadSavedSection << LoggerFileError::BadSavedSection;
        // Three bytes take away the CRC and the last byte of the final block.
        QTest::newRow("cut in the last block")
            << good.left(good.size() - 3) << LoggerFileError::BadSavedSection
            << LoggerFileError::BadSavedSection;
        QTest::newRow("magic only") << archive + "TVNFCDL1" << LoggerFileError::BadSavedSection
                                    << LoggerFileError::BadSavedSection;
        QTest::newRow("count above the blocks")
            << archive + Section(download.state, blocks, 3) << LoggerFileError::BadSavedSection
            << LoggerFileError::BadSavedSection;
        // 515 is one more than an image has slots; accepting it would write past the end of the
        // statistics.
        QTest::newRow("count above 514")
            << archive + Section(download.state, blocks.left(256), 515) << LoggerFileError::BadSavedSection
            << LoggerFileError::BadSavedSection;
        QTest::newRow("a USB model's state")
            << archive + Section(usb, blocks, 2) << LoggerFileError::BadSavedSection
            << LoggerFileError::BadSavedSection;
        // The header has the prefix of model 2, whose twin is 12, while the state says 13.
        QTest::newRow("another model's state")
            << archive + Section(otherTwin, blocks, 2) << LoggerFileError::BadSavedSection
            << LoggerFileError::BadSavedSection;
        // Without the magic these bytes are no section. A saved file is refused for them, but a
        // volume's file loads, since its reader stops after the blocks.
        QTest::newRow("other bytes after the blocks")
            << archive + QByteArray(64, 'x') << LoggerFileError::TooLong << LoggerFileError::None;
        // Here the magic is present, so the volume's reader looks at the section too and finds the
        // file too long.
        QTest::newRow("longer than any logger file")
            << good + QByteArray(LoggerFile::SavedNfcMaxFileSize, '\0') << LoggerFileError::TooLong
            << LoggerFileError::TooLong;
    }
    void badSavedSectionIsRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(LoggerFileError, error);
        QFETCH(LoggerFileError, onVolume);
        QString reason;
        QCOMPARE(OpenSavedLoggerFile(Write(file), reason).images.error, error);
        // The user is shown this text, so no refusal may leave it empty.
        QVERIFY(!reason.isEmpty());
        QCOMPARE(Read(file, false).images.error, onVolume);
    }

    // Refused by what it is, before anything opens it; a link to a good file still opens.
    void pathsThatAreNoReadableFile_data() { BadInputs::AddRows(); }
    void pathsThatAreNoReadableFile()
    {
        QFETCH(BadInputs::Kind, kind);
        QFETCH(QString, device);
        QFETCH(QString, reason);
        // A folder of its own keeps the special files away from logger.bin and removes them after
        // each row.
        QTemporaryDir folder;
        QString path = folder.filePath("ARCHIVE.BIN");
        QVERIFY(BadInputs::Make(kind, device, path));
        // The same refusal must hold for each way in: asking for the reason, opening a saved file,
        // loading through a record and reading the raw bytes.
        QCOMPARE(LoggerFileReadRefusal(path), reason);
        QString opened;
        QCOMPARE(OpenSavedLoggerFile(path, opened).images.error, LoggerFileError::CannotOpen);
        QCOMPARE(opened, reason);
        LoggerStorageInfo record = Storage(false);
        record.FilePath = path;
        QCOMPARE(ReadLoggerFileLoad(record).images.error, LoggerFileError::CannotOpen);
        QVERIFY(LoggerFileBytes(path).isEmpty());
    }

    void linkToAGoodFileOpens()
    {
        const QString target = Write(SettingsBin(ModelUsb));
        const QString link = dir.filePath("link.bin");
        QVERIFY(QFile::link(target, link));
        // An empty string means there is no objection to the path.
        QCOMPARE(LoggerFileReadRefusal(link), QString());
        QString reason;
        QVERIFY2(OpenSavedLoggerFile(link, reason).Good(), qPrintable(reason));
    }

    // The stick goes in the middle of ARCHIVE.BIN: the part read before is not taken for the archive.
    void volumeFailingMidFileStoresNothing()
    {
        FatVolume volume;
        REQUIRE_FAT_VOLUME(volume);
        QVector<ArcBlock> blocks;
        for (int i = 0; i < ArcBlocksMax; ++i)
            blocks.append(DataBlock(ModelUsbAlarm, quint32(i / 10 + 1), DeviceTime(1000 + i), 10, 3));
        const QByteArray file = ArchiveBin(HeaderFor(ModelUsbAlarm), blocks);
        QVERIFY(volume.Write("ARCHIVE.BIN", file));
        // 48 x 1024 is 49152, well inside the 132096 bytes of the file, so many whole blocks come
        // before the failure.
        QVERIFY2(volume.RemountFailingAfter(file.left(64), 48 * 1024), qPrintable(volume.Problem()));
        const QString path = QDir(volume.MountPoint()).filePath("ARCHIVE.BIN");

        LoggerStorageInfo record = Storage(false);
        record.Volume = QStorageInfo(volume.MountPoint());
        // No path is set in this record, so the one used must be worked out from the volume.
        QCOMPARE(LoggerFilePath(record), path);
        const LoggerFileLoad load = ReadLoggerFileLoad(record);
        QCOMPARE(load.images.error, LoggerFileError::ReadFailed);
        QVERIFY(!load.Good());
        QString reason;
        QCOMPARE(OpenSavedLoggerFile(path, reason).images.error, LoggerFileError::ReadFailed);
        // Only the start is compared, because the rest of the message varies with the point of
        // failure.
        QVERIFY2(reason.startsWith(QString::fromUtf8("устройство отказало после ")), qPrintable(reason));
    }

    // The settingsOnly flag decides, not the content: the file has a full block area, yet no block
    // is taken from it.
    void settingsOnlyVolumeLeavesTheArchive()
    {
        const LoggerFileLoad load = Read(ArchiveBin(HeaderFor(ModelUsb), {}), true);
        QCOMPARE(load.images.error, LoggerFileError::None);
        QVERIFY(!load.images.blockArea);
        QCOMPARE(load.images.archive->count, 0);
    }

    // The flag picks the file name and the volume's root gives the folder. Only the path is
    // formed; neither file has to exist.
    void filePathFollowsTheVolume()
    {
        LoggerStorageInfo storage = Storage(true);
        storage.Volume = QStorageInfo(dir.path());
        const QString root = QDir(storage.Volume.rootPath()).filePath("");
        QCOMPARE(LoggerFilePath(storage), root + "SETTINGS.BIN");
        storage.SettingsOnly = false;
        QCOMPARE(LoggerFilePath(storage), root + "ARCHIVE.BIN");
    }

    void recordWithoutVolumeReadsNothing()
    {
        // Not a relative path: a SETTINGS.BIN in the working directory is not read.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // QFile::copy does not overwrite, so an older SETTINGS.BIN must go first.
        QFile::remove("SETTINGS.BIN");
        QFile::copy(Write(SettingsBin(ModelUsb)), "SETTINGS.BIN");
        // Without the file in place the test would pass for the wrong reason.
        QVERIFY(QFile::exists("SETTINGS.BIN"));
        const LoggerFileLoad load = ReadLoggerFileLoad(Storage(true));
        // The working directory is put back before the comparison, because a failing QCOMPARE
        // leaves the function at once and later tests would run in the wrong folder.
        QDir::setCurrent(previous);
        QCOMPARE(load.images.error, LoggerFileError::CannotOpen);
    }
};

// Unlike the other tests this one runs with a QCoreApplication, though without any GUI.
QTEST_GUILESS_MAIN(TestLoggerFile)
#include "tst_loggerfile.moc"
