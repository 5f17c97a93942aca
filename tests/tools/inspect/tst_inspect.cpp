/*
 * Runs the inspect program as a child process on inputs made in temporary folders and checks its
 * exit code, its JSON on standard output and its messages on standard error. A test builds bytes
 * with the fixture encoders, stores them with Write, hands the path to Inspect and reads the
 * returned Run. The tests share a folder but no results, so they can run singly once initTestCase
 * has found the folder valid. Exit code 0 goes with a described input, 1 with a refused one, 2
 * with a wrong command line and 4 with a library that cannot be opened.
 */
#include "HostileTargets.h"
#include "LoggerFixtures.h"
#include "library/LoggerLibrary.h"
#include "model/LoggerFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace LoggerFixtures;

namespace {
constexpr DeviceTime T = 1709294400; // 2024-03-01 12:00:00

// The result of one run. exitCode stays -1 when the program did not start, ran into the time limit
// or crashed, a value no test expects, so such a run fails at the exit code comparison.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Output that is no JSON object gives an empty object here, and lookups in it give 0, false or
    // an empty string. Compare the exit code before the fields, so that a failed run is reported
    // as such.
    QJsonObject Json() const { return QJsonDocument::fromJson(out).object(); }
};
} // namespace

// Qt Test runs a private slot once, or once per row if a slot of the same name with _data exists.
// The helpers above the slots section are no slots and are not run as tests.
class TestInspect : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Stores bytes under name in the shared folder and returns the full path. An older file of
    // that name is replaced. The QFile closes on return, so the bytes are on disk before the
    // caller starts the program. Failure aborts through qFatal, since QVERIFY cannot return from a
    // function with a result.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // timeout: a FIFO's read would wait for ever; the program is killed after it.
    Run Inspect(const QStringList &arguments, int timeout = 60000)
    {
        QProcess process;
        process.start(INSPECT_PROGRAM, arguments);
        Run run;
        // False also when the program could not be started. The second wait after kill() lets the
        // child end before the QProcess is destroyed.
        if (!process.waitForFinished(timeout)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // After a crash the exit code means nothing, so the Run goes back with its -1.
        if (process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    // Model 3 archive: a data block, the statistics of its session, a block
    // with a broken CRC, and erased memory in every other slot.
    QByteArray ProfileArchive()
    {
        // Five records, of which 0 and 4 keep the fixture's defaults. In 0x81 bits 0 and 7 are
        // set; a bit's number plus one is its range, hence ranges 1 and 8.
        QVector<Record> records(5);
        records[1].violation = 0x81; // ranges 1 and 8
        records[2].sensorError = true;
        records[3].raw = RawOf(-20.5);
        Statistics s;
        s.session = 2;
        s.valuesCount = 5;
        s.tAvg = 2.3f;
        s.closed = 0;
        s.firstBlock = 0;
        s.lastBlock = 1;
        // The violation starts 600 s after T and names its range counting from zero: 1 here is
        // printed as range 2.
        s.violations = {Violation(T + 600, 30, 1)};
        // The list order gives the slots: 0 data, 1 statistics, 2 the broken block. The broken one
        // has 7 records, so a program that counted them would report 12 records, not 5.
        return ArchiveBin(HeaderFor(ModelUsbProfile),
                          {DataBlock(ModelUsbProfile, 2, T, 10, records), StatisticsBlock(s),
                           DataBlock(ModelUsbProfile, 2, T, 10, 7, Record(), Crc::Broken)});
    }

private slots:
    // If this fails, Qt Test skips the other tests, which need the folder.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The message column is a piece of the first error line, and empty for runs that succeed. The
    // input files are written while the rows are built, before the first row runs.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        FileHeader unknown = HeaderFor(ModelUsb);
        unknown.prefix = "zz";
        const QString good = Write("good.bin", SettingsBin(ModelUsb));
        // 131584 bytes are 514 slots of 256 bytes, filled with 0xFF as erased memory is.
        const QString area = Write("area.bin", QByteArray(131584, '\xFF'));
        QTest::newRow("good") << QStringList{good} << 0 << QString();
        QTest::newRow("broken CRC") << QStringList{Write("crc.bin", SettingsBin(ModelUsbAlarm, Crc::Broken))}
                                    << 1 << "bad header CRC";
        QTest::newRow("unknown prefix") << QStringList{Write("prefix.bin", SettingsBin(unknown))} << 1
                                        << "not a logger file (first bytes: 7A 7A 00 00 00 00 00 00)";
        // One byte below the limit: the header needs 380 bytes, and 379 are left.
        QTest::newRow("too short") << QStringList{Write("short.bin", SettingsBin(ModelUsbProfile).left(379))}
                                   << 1 << "too short: 379 bytes, the header of model 3 needs 380";
        QTest::newRow("empty") << QStringList{Write("empty.bin", QByteArray())} << 1 << "too short: 0 bytes";
        QTest::newRow("missing") << QStringList{dir.filePath("absent.bin")} << 1 << "absent.bin";
        QTest::newRow("no file") << QStringList() << 2 << "exactly one file";
        QTest::newRow("two files") << QStringList{good, good} << 2 << "exactly one file";
        QTest::newRow("unknown option") << QStringList{"--colour", good} << 2 << "colour";
        // The input is a bare block area, for which --model is allowed, so the model's value is
        // the one thing wrong in this row and the next.
        QTest::newRow("model without archive") << QStringList{"--model", "4", area} << 2 << "\"4\"";
        QTest::newRow("model not a number") << QStringList{"--model", "x", area} << 2 << "\"x\"";
        QTest::newRow("model for a header file")
            << QStringList{"--model", "1", good} << 2 << "only for a bare";
        QTest::newRow("block area without model") << QStringList{area} << 2 << "--model";
        // An area in which no slot holds a block is still described with exit code 0.
        QTest::newRow("block area with model") << QStringList{"--model", "12", area} << 0 << QString();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString();
    }
    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = Inspect(arguments);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY(run.err.isEmpty());
            QVERIFY(!run.out.isEmpty());
            return;
        }
        // A refusal leaves standard output empty, so a reader of the JSON gets no half-written
        // document.
        QVERIFY(run.out.isEmpty());
        const QString firstLine = QString::fromUtf8(run.err).section('\n', 0, 0);
        QVERIFY2(firstLine.startsWith("tevrok-vialto-inspect: ") && firstLine.contains(message),
                 qPrintable(firstLine));
        // Wrong usage, exit code 2, may print further lines after the first, so the count is not
        // checked there.
        if (exitCode == 1) // a refusal is one line
            QCOMPARE(run.err.count('\n'), 1);
    }

    // Refused without being opened: a FIFO would block the read, a device give it no end.
    void inputsThatAreNoRegularFile_data()
    {
        // A column type must be known to Qt's meta-type system, or addColumn does not compile.
        QTest::addColumn<HostileTargets::Kind>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("FIFO") << HostileTargets::Kind::Fifo << "a FIFO (named pipe)";
        QTest::newRow("device") << HostileTargets::Kind::Device << "a device";
        QTest::newRow("socket") << HostileTargets::Kind::Socket << "a socket";
        QTest::newRow("folder") << HostileTargets::Kind::Folder << "a folder";
    }
    void inputsThatAreNoRegularFile()
    {
        QFETCH(HostileTargets::Kind, kind);
        QFETCH(QString, what);
        // A folder of its own for each row, so the name "input" is free again. files is declared
        // after it and is thus destroyed before the folder is removed.
        QTemporaryDir folder;
        const QString path = folder.filePath("input");
        HostileTargets::Run files;
        QVERIFY(HostileTargets::Make(kind, path, files));
        // Ten seconds instead of the default minute: a program that blocks on the FIFO is killed
        // and comes back with exit code -1.
        const Run run = Inspect({path}, 10000);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 "tevrok-vialto-inspect: " + path + ": " + what + ", not a file\n");
        QVERIFY(run.out.isEmpty());
    }

    // A name holding a newline or an escape prints as one plain line.
    void controlCharactersInNamesAreEscaped()
    {
        // No such file is created; the message about the missing file has to print its name. A raw
        // newline in it would make two lines of the message, and a raw escape could drive the
        // terminal.
        const Run run = Inspect({dir.filePath("bad\nname\x1b[2J.bin")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.err.contains("bad\\nname\\x1b[2J.bin"), run.err.constData());
        QVERIFY(!run.err.contains('\x1b'));
    }

    void settingsFile()
    {
        FileHeader header = HeaderFor(ModelUsbAlarm);
        header.options = VialtoDataStruct::OptionExtendedRange;
        header.versionMajor = 2;
        header.versionMinor = 11;
        const Run run = Inspect({Write("settings.bin", SettingsBin(header))});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.Json();
        QCOMPARE(json["kind"].toString(), QString("SETTINGS.BIN"));
        QCOMPARE(json["size"].toInt(), 300);
        const QJsonObject h = json["header"].toObject();
        QCOMPARE(h["model"].toInt(), 2);
        QCOMPARE(h["name"].toString(), QString("Tevrok-Vialto-USB-A-e"));
        // Major and minor number are joined as whole numbers: 2 and 11 give "2.11".
        QCOMPARE(h["firmware"].toString(), QString("2.11"));
        QCOMPARE(h["serialText"].toString(), QString("fa000123"));
        QCOMPARE(h["status"].toObject()["modeText"].toString(), QString("recording"));
        QCOMPARE(h["options"].toObject()["extendedRange"].toBool(), true);
        QCOMPARE(h["batteryEnd"].toString(), QString("2025-03-01T12:00:00"));
        QCOMPARE(h["crc"].toObject()["good"].toBool(), true);
        QCOMPARE(h["crc32"].toString(), QString("0x12345678"));
        const QJsonObject settings = json["settings"].toObject();
        QCOMPARE(settings["company"].toString(), QString::fromUtf8("ООО Тест"));
        QCOMPARE(settings["person"].toString(), QString::fromUtf8("Иванов И.И."));
        QCOMPARE(settings["period"].toInt(), 10);
        QCOMPARE(settings["alarmHigh"].toDouble(), 8.0);
        QCOMPARE(settings["timeDown"].toInt(), 30);
        // The profile belongs to model 3, where archiveFile finds eight entries; for model 2 the
        // key is left out, not left empty.
        QVERIFY(!settings.contains("profile"));
        QCOMPARE(json["factory"].toObject()["p1Measured"].toDouble(), 39.5);
        QVERIFY(!json.contains("archive"));
    }

    // With --library: whether the library holds exactly this file, or why it cannot say.
    void libraryHoldsTheFile()
    {
        const QByteArray archive =
            ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, T, 10, 5)});
        const QString path = Write("stored.bin", archive);
        const QString uri = "sqlite:" + dir.filePath("library.sqlite");
        QString error;
        // The inner block closes the library before the program opens it from its own process; the
        // id is kept outside to be compared with the program's answer.
        std::optional<qint64> id;
        {
            const auto library = Library::LoggerLibrary::Open(uri, error);
            QVERIFY2(library, qPrintable(error));
            id = library->StoreDownload(archive, Library::AuditKind::Import, error);
            QVERIFY2(id, qPrintable(error));
        }
        const Run stored = Inspect({path, "--library", uri});
        QCOMPARE(stored.exitCode, 0);
        // The whole object is compared, so a further key beside stored and download fails the test
        // too.
        QCOMPARE(stored.Json()["library"].toObject(), (QJsonObject{{"stored", true}, {"download", *id}}));
        const Run unknown =
            Inspect({Write("settings-only.bin", SettingsBin(ModelUsbAlarm)), "--library", uri});
        QCOMPARE(unknown.Json()["library"].toObject()["stored"].toBool(), false);
        // The path leads through stored.bin, a regular file, as if it were a folder, so the
        // library cannot be opened.
        QCOMPARE(Inspect({path, "--library", "sqlite:" + path + "/library.sqlite"}).exitCode, 4);
        // A mistyped library is no new empty library that holds nothing.
        const QString mistyped = dir.filePath("librayr.sqlite");
        const Run missing = Inspect({path, "--library", "sqlite:" + mistyped});
        QCOMPARE(missing.exitCode, 4);
        QVERIFY2(missing.err.contains(("no library at " + mistyped).toUtf8()), missing.err.constData());
        QVERIFY(!QFileInfo::exists(mistyped));
    }

    void archiveFile()
    {
        const Run run = Inspect({Write("archive.bin", ProfileArchive())});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.Json();
        QCOMPARE(json["kind"].toString(), QString("ARCHIVE.BIN"));
        QCOMPARE(json["settings"].toObject()["profile"].toArray().size(), 8);
        const QJsonObject archive = json["archive"].toObject();
        QCOMPARE(archive["complete"].toBool(), true);
        // The data block and the statistics block; the broken one in slot 2 is listed but not
        // counted.
        QCOMPARE(archive["goodBlocks"].toInt(), 2);
        QCOMPARE(archive["records"].toInt(), 5);
        QCOMPARE(archive["lastSession"].toInt(), 2);
        const QJsonArray blocks = archive["blocks"].toArray();
        QCOMPARE(blocks.size(), 514);

        const QJsonObject data = blocks[0].toObject();
        QCOMPARE(data["kindText"].toString(), QString("data"));
        QCOMPARE(data["crc"].toString(), QString("good"));
        const QJsonArray values = data["values"].toArray();
        QCOMPARE(values.size(), 5);
        QCOMPARE(values[0].toObject()["celsius"].toDouble(), 20.0);
        // Record 1 at a period of 10 minutes: T plus 600 s is 12:10.
        QCOMPARE(values[1].toObject()["time"].toString(), QString("2024-03-01T12:10:00"));
        QCOMPARE(values[1].toObject()["violatedRanges"].toArray(), QJsonArray({1, 8}));
        QCOMPARE(values[2].toObject()["sensorError"].toBool(), true);
        QCOMPARE(values[3].toObject()["celsius"].toDouble(), -20.5);

        const QJsonObject statistics = blocks[1].toObject()["statistics"].toObject();
        QCOMPARE(statistics["valuesCount"].toInt(), 5);
        // 2.3f widened to double is about 2.29999995, and QCOMPARE allows doubles to differ by
        // roughly one part in 10^12. The program must therefore print the float as the short
        // decimal 2.3.
        QCOMPARE(statistics["tAvg"].toDouble(), 2.3);
        QCOMPARE(statistics["closed"].toBool(), false);
        QCOMPARE(statistics["violations"].toArray()[0].toObject()["range"].toInt(), 2);

        QCOMPARE(blocks[2].toObject()["crc"].toString(), QString("bad"));
        QVERIFY(!blocks[2].toObject().contains("values"));
        // Slot 513 is the last of the 514. It is erased, and 0xFF throughout does not pass as a
        // good CRC.
        QCOMPARE(blocks[513].toObject()["crc"].toString(), QString("bad"));
    }

    // A download over NFC saved by the window: its own model, state and statistics blocks.
    void savedNfcDownload()
    {
        VialtoDataStruct::StateStruct state = State(ModelNfcProfile, 3021);
        auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
        // Stores at the old count and then raises it: the block lands in slot 0 and count becomes
        // 1. This relies on a new ArcStruct starting at count 0.
        archive->blocks[archive->count++] = DataBlock(ModelNfcProfile, 2, T, 10, 5);
        auto statistics = std::make_unique<VialtoDataStruct::ArcStruct>();
        statistics->blocks[statistics->count++] = StatisticsBlock(2);
        const QByteArray file =
            EncodeSavedNfcDownload(Settings(ModelNfcProfile), state, *archive, *statistics);
        const Run run = Inspect({Write("saved.bin", file)});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.Json();
        QCOMPARE(json["header"].toObject()["prefix"].toString(), QString("fi"));
        QCOMPARE(json["archive"].toObject()["records"].toInt(), 5);
        const QJsonObject saved = json["savedNfcDownload"].toObject();
        QCOMPARE(saved["model"].toInt(), 13);
        QCOMPARE(saved["serialText"].toString(), QString("fi003021"));
        QCOMPARE(saved["records"].toInt(), int(state.records));
        const QJsonArray blocks = saved["statisticsBlocks"].toArray();
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].toObject()["kindText"].toString(), QString("statistics"));

        QByteArray damaged = file;
        // XOR with 0xFF flips all eight bits, so the last byte differs whatever it was. The
        // program refuses the whole file then, although the settings and archive before it are
        // unchanged.
        damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0xFF);
        const Run refused = Inspect({Write("damaged.bin", damaged)});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("no intact saved NFC download"), refused.err.constData());
    }

    void shortArchiveFile()
    {
        // 512 bytes before the block area, two whole blocks and 17 bytes of a third. The block
        // area is thus 529 bytes, and 529 / 256 gives 2 whole blocks. Both good blocks lie before
        // the cut.
        const Run run = Inspect({Write("cut.bin", ProfileArchive().left(512 + 2 * 256 + 17))});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject archive = run.Json()["archive"].toObject();
        QCOMPARE(archive["complete"].toBool(), false);
        QCOMPARE(archive["wholeBlocks"].toInt(), 2);
        QCOMPARE(archive["blockAreaBytes"].toInt(), 2 * 256 + 17);
        QCOMPARE(archive["goodBlocks"].toInt(), 2);
        // Slots beyond the end of the file are listed too, so an index into blocks means the same
        // slot in a short file and in a complete one.
        QCOMPARE(archive["blocks"].toArray().size(), 514);
    }

    void bareBlockArea()
    {
        QByteArray area(131584, '\xFF');
        // Replaces the first slot. The encoded block must be 256 bytes long as well, or the area
        // would no longer have the size of 514 slots.
        area.replace(0, 256, Bytes(DataBlock(ModelNfcAlarm, 7, T, 5, {Record{700, false, true, 1}})));
        const Run run = Inspect({"--model", "12", Write("area.bin", area)});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.Json();
        QCOMPARE(json["kind"].toString(), QString("block area"));
        QVERIFY(!json.contains("header"));
        const QJsonObject value =
            json["archive"].toObject()["blocks"].toArray()[0].toObject()["values"].toArray()[0].toObject();
        QCOMPARE(value["lowBattery"].toBool(), true);
        // For model 12 a violation is a plain yes or no; the profile model lists the violated
        // ranges instead.
        QCOMPARE(value["violation"].toBool(), true);
    }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestInspect)
#include "tst_inspect.moc"
