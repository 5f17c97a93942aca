// A scenario written out as a USB logger's volume: the files the program's
// logger-file reader accepts, the root entries the detector reads, and FAT
// images of the geometry the detector expects (checked with dosfstools,
// mtools and libblkid's blkid).

#include "Scenario.h"
#include "TestSupport.h"
#include "UsbVolume.h"

#include "model/ArcStruct.h"
#include "model/LoggerFile.h"

#include <QtTest>

#include <memory>

using namespace LoggerSim;

namespace {

// Both sessions are fixed, so the expected counts follow from this text: 150 + 3 = 153 values in
// the first, 40 in the second, 193 in all. The serial number, temperature and firmware return in
// the tests as the root entries "...4321" and "23.5" and as minor version 9, so a change here must
// be carried over to them.
QString UsbScenario(int model, const char *volume)
{
    return QStringLiteral("[logger]\nmodel = %1\nserial = 4321\ntemperature = 23.5\nfirmware = 1.9\n"
                          "clock = 2024-06-01 12:30\nusb-volume = %2\n[settings]\nperiod = 5\n"
                          "[session]\nstart = 2024-05-30 08:00\nvalues = 20*150 21v*3\n"
                          "[session]\nstart = 2024-05-31 08:00\nvalues = 22*40\n")
        .arg(model)
        .arg(QLatin1String(volume));
}

// A bad scenario ends the whole test program through qFatal, because QVERIFY contains a plain
// return and cannot be used in a function that returns a value.
Scenario Parse(const QString &text)
{
    Scenario scenario;
    QString error;
    if (!ParseScenario(text, scenario, error))
        qFatal("%s", qPrintable(error));
    return scenario;
}

// Runs a tool and returns its output; a null string when it cannot run.
QString Run(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    // Merging the channels puts what a tool writes to stderr into the returned text, so a failed
    // comparison can show it.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // Without an argument the wait gives up after 30 seconds; it also returns false when the
    // program did not start.
    if (!tool.waitForFinished() || tool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(tool.readAll());
}

} // namespace

// QtTest runs the private slots as tests and takes the rows of each from the slot of the same name
// with "_data" added, so the two must be renamed together.
class TestLoggerSimUsbVolume : public QObject
{
    Q_OBJECT

private slots:
    void writesTheLoggerFiles_data();
    void writesTheLoggerFiles();
    void refusesNfcLoggers();
    void writesFatImages_data();
    void writesFatImages();
};

void TestLoggerSimUsbVolume::writesTheLoggerFiles_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("serialEntry");

    // The model decides the two letters before the serial number and, for SETTINGS.BIN, the size:
    // 300 bytes for model 2, 380 for model 3. Each value must have exactly its column's type,
    // since QtTest checks that at run time; string literals are accepted for QString columns.
    QTest::newRow("model 1, archive") << 1 << "archive"
                                      << "ARCHIVE.BIN" << LoggerFile::ArchiveSize << "F0004321";
    QTest::newRow("model 2, settings") << 2 << "settings"
                                       << "SETTINGS.BIN" << 300 << "FA004321";
    QTest::newRow("model 3, settings") << 3 << "settings"
                                       << "SETTINGS.BIN" << 380 << "FI004321";
}

void TestLoggerSimUsbVolume::writesTheLoggerFiles()
{
    QFETCH(int, model);
    QFETCH(QString, volume);
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QString, serialEntry);

    // The temporary from toLatin1() lives until the end of this full expression, so the pointer
    // into it stays valid while UsbScenario copies the text.
    const Scenario scenario = Parse(UsbScenario(model, volume.toLatin1()));
    QTemporaryDir root;
    QString error;
    QVERIFY2(WriteUsbDirectory(scenario, root.path(), error), qPrintable(error));
    QStringList entries{"23.5", file, serialEntry};
    // The directory is listed by name, so the expected names need the same order: SETTINGS.BIN has
    // to move behind FA004321. Comparing whole lists also makes an unexpected additional file fail
    // the test.
    entries.sort();
    QCOMPARE(QDir(root.path()).entryList(QDir::Files, QDir::Name), entries);

    QFile written(root.filePath(file));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QCOMPARE(bytes.size(), size);
    LoggerFileHeader header;
    QCOMPARE(DecodeLoggerFileHeader(bytes, header), LoggerFileError::None);
    // QCOMPARE takes two values of the same type, hence the casts here and below.
    QCOMPARE(header.model, quint32(model));
    QCOMPARE(header.settings.period, 5);
    QCOMPARE(header.versionMinor, quint8(9));
    QCOMPARE(header.options, quint8(VialtoDataStruct::OptionViolationsRecorded));
    // The file's modification time must carry the scenario's clock. It is converted to device time
    // first, so both sides are compared in the logger's own unit.
    DeviceTime fileTime = 0;
    QVERIFY(DateTimeToDeviceTime(QFileInfo(written).lastModified(), fileTime));
    QCOMPARE(fileTime, scenario.state.time);

    if (file == QLatin1String("ARCHIVE.BIN")) {
        // 153 values in 2 blocks and a statistics block, then 40 values and their statistics.
        auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
        // The block area starts behind the header, and the result must be the full number of
        // blocks: unused blocks are in the file too.
        QCOMPARE(LoadArchiveBlockArea(bytes.mid(LoggerFile::BlockAreaOffset), *archive), ArcBlocksMax);
        VialtoDataStruct::StateStruct state{};
        CheckLoadedArchive(*archive, quint32(model), state);
        // The check fills in the zeroed state from the blocks: 153 + 40 = 193 records. Blocks 0
        // and 1 hold the first session's values and block 2 its statistics, block 3 the second
        // session's values and block 4 its statistics, which leaves block 5 as the first unused
        // one.
        QCOMPARE(state.records, quint32(193));
        QCOMPARE(state.sessions, quint32(2));
        QCOMPARE(archive->blocks[2].Kind(), ArcKindStatistics);
        QCOMPARE(archive->blocks[5].Kind(), ArcKindInvalid); // erased memory fails its CRC
    }
}

void TestLoggerSimUsbVolume::refusesNfcLoggers()
{
    QTemporaryDir root;
    QString error;
    // Model 12 passes the parser, as Parse would otherwise end the program, so the refusal comes
    // from WriteUsbDirectory.
    QVERIFY(!WriteUsbDirectory(Parse(UsbScenario(12, "archive")), root.path(), error));
    QVERIFY(error.contains(QLatin1String("not a USB logger")));
}

void TestLoggerSimUsbVolume::writesFatImages_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("fatVersion");
    QTest::addColumn<QString>("file");

    // Both rows are written for model 2, so the kind of volume alone decides between FAT32 and
    // FAT12.
    QTest::newRow("archive volume") << "archive"
                                    << "FAT32"
                                    << "ARCHIVE.BIN";
    QTest::newRow("settings-only volume") << "settings"
                                          << "FAT12"
                                          << "SETTINGS.BIN";
}

void TestLoggerSimUsbVolume::writesFatImages()
{
    QFETCH(QString, volume);
    QFETCH(QString, fatVersion);
    QFETCH(QString, file);

    for (const char *tool : {"mkfs.vfat", "mcopy", "mdir", "fsck.vfat", "blkid"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
            QStandardPaths::findExecutable(QLatin1String(tool), {"/sbin", "/usr/sbin"}).isEmpty()) {
            REQUIRE_REAL_COMPONENT(false, QString::fromLatin1(tool) +
                                              " is missing (packages dosfstools, mtools, util-linux)");
        }
    }
    QTemporaryDir directory;
    const QString image = directory.filePath(QStringLiteral("volume.img"));
    QString error;
    QVERIFY2(WriteUsbImage(Parse(UsbScenario(2, volume.toLatin1())), image, error), qPrintable(error));

    // With -p blkid probes the image itself instead of using its cache, and the export format
    // gives the NAME=value lines searched for below.
    const QString blkid = Run(QStringLiteral("blkid"), {"-p", "-o", "export", image});
    QVERIFY2(blkid.contains(QLatin1String("LABEL=TEVROK")), qPrintable(blkid));
    QVERIFY2(blkid.contains(QStringLiteral("VERSION=%1").arg(fatVersion)), qPrintable(blkid));
    // With -n the check leaves the image unchanged, and -v adds the cluster count needed below. An
    // exit code other than 0 becomes a null string in Run.
    const QString fsck = Run(QStringLiteral("fsck.vfat"), {"-n", "-v", image});
    QVERIFY2(!fsck.isNull(), "fsck.vfat finds faults");
    // 159 clusters of 512 bytes are 81408 bytes, a count well within FAT12's range.
    if (volume == QLatin1String("settings"))
        QVERIFY2(fsck.contains(QLatin1String("159 data clusters (81408 bytes)")), qPrintable(fsck));
    // The bare listing names each entry with its full path from "::", the root of the image. Only
    // the presence of the three entries is checked, so others would pass here.
    const QString listing = Run(QStringLiteral("mdir"), {"-b", "-i", image, "::"});
    for (const QString &entry :
         {QStringLiteral("::/%1").arg(file), QStringLiteral("::/FA004321"), QStringLiteral("::/23.5")})
        QVERIFY2(listing.contains(entry), qPrintable(listing));
}

QTEST_MAIN(TestLoggerSimUsbVolume)
#include "tst_loggersim_usbvolume.moc"
