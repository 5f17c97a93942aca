// The window program started the way a terminal or a file manager starts it,
// with a saved logger file: the real process, under the offscreen platform,
// told by TEVROK_TEST_QUIT_AFTER_START to print its title (and a message
// box's text) and quit once it has started.

#include "LoggerFixtures.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {
// Bounds the child's whole run, from launch to exit, not just its start: Start kills a process
// that is still alive after these 30 seconds.
constexpr int startTimeoutMs = 30000;
constexpr int exitOpened = 0;
constexpr int exitFileRefused = 1;
constexpr int exitUsage = 2;

// The defaults describe a failed run. Start returns them untouched after a timeout or a failed
// launch, so the NormalExit check that opens each test's comparisons fails first.
struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;

    // Takes the text after "title: " (7 characters) up to the line's end: "title: A\nmessage: B"
    // gives "A". Without such a line the result is null, which QCOMPARE treats as equal to
    // QString().
    QString Title() const
    {
        const int at = out.indexOf("title: ");
        return at < 0 ? QString() : out.mid(at + 7).section('\n', 0, 0);
    }
};

// A download over NFC as "SAVE DATA" writes it.
QByteArray SavedDownload()
{
    using namespace LoggerFixtures;
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    // count is both the next free slot and the number of blocks, so the post-increment fills a
    // slot and counts it in one step.
    archive->blocks[archive->count++] = DataBlock(ModelNfcAlarm, 1, 1741900000, 10, 40);
    auto statistics = std::make_unique<VialtoDataStruct::ArcStruct>();
    statistics->blocks[statistics->count++] = StatisticsBlock(1);
    return EncodeSavedNfcDownload(Settings(ModelNfcAlarm), State(ModelNfcAlarm, 4410), *archive, *statistics);
}

QByteArray UsbArchive()
{
    using namespace LoggerFixtures;
    return ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, 1709294400, 1, 50)});
}
} // namespace

class TestFileArgument : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the other slots and skips them all if it fails, so the tests
    // share these files and must leave them unchanged.
    void initTestCase();
    void opens_data();
    void opens();
    void badFileLeavesTheWindowWithoutIt_data();
    void badFileLeavesTheWindowWithoutIt();
    void commandLineRefused_data();
    void commandLineRefused();

private:
    QString Write(const QString &relativePath, const QByteArray &bytes);
    Run Start(const QStringList &arguments);

    QTemporaryDir directory;
    QString program;
};

void TestFileArgument::initTestCase()
{
    // An unset variable gives an empty path, which fails the existence check just below.
    program = qEnvironmentVariable("TEVROK_VIALTO");
    QVERIFY2(QFile::exists(program), "TEVROK_VIALTO names no built tevrok-vialto");
    QVERIFY(directory.isValid());
    Write("usb/ARCHIVE.BIN", UsbArchive());
    Write("usb/SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbAlarm));
    // The space and the Cyrillic letters matter for the file URL row: fully encoded, the space
    // becomes %20, and the program has to decode the path to find the file.
    Write(QString::fromUtf8("Загрузки 1/4410_14032025_182000_ARCHIVE.BIN"), SavedDownload());
    // A single surplus byte is enough for the "too long" refusal; the content before it is the
    // same as in the good archive.
    Write("bad/ARCHIVE.BIN", UsbArchive().append('\0'));
    Write("bad/SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbAlarm, LoggerFixtures::Crc::Broken));
}

QString TestFileArgument::Write(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = directory.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole test program, so no test runs
    // against a missing or partial fixture.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qUtf8Printable(path));
    return path;
}

// In English (a locale without "ru"), from the fixtures' folder, and away from
// the machine's pcscd: a logger that another test holds on the shared virtual
// reader would take the window's place of the file.
Run TestFileArgument::Start(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // LC_ALL overrides LANG and the other LC_ variables, whatever the machine sets. UTF-8 matches
    // the decoding of the output below and keeps the Cyrillic path intact.
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("TEVROK_TEST_QUIT_AFTER_START", "1");
    environment.insert("PCSCLITE_CSOCK_NAME", directory.filePath("no-pcscd.comm"));
    process.setProcessEnvironment(environment);
    // Relative arguments such as "usb/SETTINGS.BIN" resolve against this folder.
    process.setWorkingDirectory(directory.path());
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(startTimeoutMs)) {
        process.kill();
        // The second wait lets the killed process end before QProcess is destroyed; its output is
        // dropped.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void TestFileArgument::opens_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    const QString usbArchive = directory.filePath("usb/ARCHIVE.BIN");
    const QString saved =
        directory.filePath(QString::fromUtf8("Загрузки 1/4410_14032025_182000_ARCHIVE.BIN"));
    QTest::newRow("ARCHIVE.BIN of a USB logger") << QStringList{usbArchive} << usbArchive;
    // The title has to show the absolute path even though the argument is relative.
    QTest::newRow("SETTINGS.BIN by a relative path")
        << QStringList{"usb/SETTINGS.BIN"} << directory.filePath("usb/SETTINGS.BIN");
    QTest::newRow("a saved download as a file URL")
        << QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)} << saved;
    // QApplication removes -style and its value from the arguments, so "fusion" must not be taken
    // for a second file.
    QTest::newRow("after an option of the window system")
        << QStringList{"-style", "fusion", usbArchive} << usbArchive;
}

void TestFileArgument::opens()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const Run run = Start(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    // The child's output goes into the failure text, since an exit code alone would not tell why
    // the file was refused.
    QVERIFY2(run.exitCode == exitOpened, qUtf8Printable(run.out + run.err));
    QCOMPARE(run.Title(), "Tevrok Vialto - File \"" + file + "\"");
    QVERIFY2(!run.out.contains("message: "), qUtf8Printable(run.out));
}

void TestFileArgument::badFileLeavesTheWindowWithoutIt_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ARCHIVE.BIN too long") << "bad/ARCHIVE.BIN"
                                          << "too long";
    QTest::newRow("SETTINGS.BIN with a bad CRC") << "bad/SETTINGS.BIN"
                                                 << "bad header CRC";
    // The usb folder exists, so only the file itself is missing.
    QTest::newRow("missing") << "usb/missing.BIN"
                             << "no such file";
    QTest::newRow("a folder") << "usb"
                              << "a folder, not a file";
}

void TestFileArgument::badFileLeavesTheWindowWithoutIt()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const Run run = Start({file});
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exitCode == exitFileRefused, qUtf8Printable(run.out + run.err));
    // The argument is relative, but the message must name the absolute path.
    const QString message =
        "message: The file \"" + directory.filePath(file) + "\" was not opened: " + reason;
    QVERIFY2(run.out.contains(message), qUtf8Printable(run.out));
    QCOMPARE(run.Title(), QString("Tevrok Vialto - No connection"));
}

void TestFileArgument::commandLineRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    // Both files open on their own, so the refusal can only come from their number.
    QTest::newRow("two files")
        << QStringList{"usb/ARCHIVE.BIN", "usb/SETTINGS.BIN"}
        << "tevrok-vialto: The program opens one file only: usb/ARCHIVE.BIN usb/SETTINGS.BIN";
    QTest::newRow("an unknown option")
        << QStringList{"--frob", "usb/ARCHIVE.BIN"} << "tevrok-vialto: Unknown option 'frob'.";
}

// Refused before a window opens, with the usage.
void TestFileArgument::commandLineRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const Run run = Start(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitUsage);
    QVERIFY2(run.err.contains(problem), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains("[file]"), qUtf8Printable(run.err));
    // An empty title means that no "title: " line was printed.
    QCOMPARE(run.Title(), QString());
}

// The window lives in the child process, so the test itself needs no GUI application or display.
QTEST_GUILESS_MAIN(TestFileArgument)
#include "tst_fileargument.moc"
