// What tevrok-vialto-report writes and where it refuses to: every output
// (the PDF, the text report, the CSV) against every hostile target, refused
// before anything is written; with a library, each output recorded before
// it appears, and an unusable library stopping the run; inputs that are no
// regular file refused at once; the system's reason for a failed write.

#include "HostileTargets.h"
#include "PdfTools.h"
#include "Scenario.h"
#include "TestSupport.h"
#include "ToolProgram.h"
#include "UsbVolume.h"

#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "reports/ReportSigning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <unistd.h>

using HostileTargets::Kind;
using ToolProgram::ReadFile;

namespace {
// The USB logger file's time is its clock, and so names the reports.
const QDateTime FileTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

using ToolProgram::Outcome;

// The program run in folder, killed when it takes longer than a FIFO's read would let it.
Outcome RunReport(const QString &folder, const QStringList &arguments, const QStringList &prefix = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (prefix.isEmpty())
        process.start(REPORT_PROGRAM, arguments);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList{REPORT_PROGRAM} + arguments);
    return ToolProgram::Collect(process, 20000);
}

// The demo logger as a USB logger; long: with some thousand values more.
QByteArray ArchiveBin(bool longer = false)
{
    LoggerSim::Scenario scenario;
    QString error;
    QByteArray bytes;
    QString text = QString::fromUtf8(ReadFile(TEVROK_SOURCE_DIR "/tools/demo/demo.scenario"))
                       .replace("model = 12", "model = 2");
    if (longer)
        text.replace("4.1..5.6*60", "4.1..5.6*6000");
    if (!LoggerSim::ParseScenario(text, scenario, error) || !LoggerSim::ArchiveFile(scenario, bytes, error))
        qFatal("test scenario: %s", qPrintable(error));
    return bytes;
}

bool WriteInput(const QString &path, bool longer = false)
{
    QFile file(path);
    return ToolProgram::WriteFile(path, ArchiveBin(longer)) && file.open(QIODevice::ReadWrite) &&
           file.setFileTime(FileTime, QFileDevice::FileModificationTime);
}

std::unique_ptr<Library::LoggerLibrary> OpenLibrary(const QString &path)
{
    QString error;
    auto library = Library::LoggerLibrary::Open("sqlite:" + path, error);
    if (!library)
        qWarning("library: %s", qPrintable(error));
    return library;
}

QVector<Library::AuditRow> AuditRows(const QString &libraryPath)
{
    QString error;
    const auto library = OpenLibrary(libraryPath);
    return library ? library->AuditRows({}, error) : QVector<Library::AuditRow>();
}

QJsonObject Details(const Library::AuditRow &row)
{
    return QJsonDocument::fromJson(row.details.toUtf8()).object();
}

// One run's folder: the logger file, a library with no rows, out/ for the reports.
struct RunFolder
{
    RunFolder()
    {
        QDir(dir.path()).mkdir("out");
        run = {dir.filePath("ARCHIVE.BIN"), dir.filePath("library.sqlite"), QString()};
        if (!WriteInput(run.input) || !OpenLibrary(run.library))
            qFatal("cannot make the run's files");
    }
    QStringList Arguments(const QString &csv) const
    {
        return {run.input, "--out", dir.filePath("out"), "--csv", csv, "--library", "sqlite:" + run.library};
    }
    QTemporaryDir dir;
    HostileTargets::Run run;
};

// The reports' file name without suffix, as the program chooses it.
QString ReportName()
{
    RunFolder folder;
    const Outcome outcome = RunReport(folder.dir.path(), {folder.run.input, "--out", "out"});
    return QFileInfo(outcome.out.section('\n', 0, 0)).completeBaseName();
}
} // namespace

class TestReportOutputs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        name = ReportName();
        QVERIFY(!name.isEmpty());
    }

    void hostileTargetsAreRefused_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Kind>("kind");
        for (const char *output : {"pdf", "txt", "csv"})
            for (const auto &[kindName, kind] : HostileTargets::Kinds())
                QTest::newRow(QByteArray(output + QByteArray(": ") + kindName).constData())
                    << QString(output) << kind;
    }
    // Exit 3 in one line, nothing written anywhere, the target and the library as they were.
    void hostileTargetsAreRefused()
    {
        QFETCH(QString, output);
        QFETCH(Kind, kind);
        RunFolder f;
        const QString pdf = f.dir.filePath("out/" + name + ".pdf");
        const QString txt = f.dir.filePath("out/" + name + ".txt");
        QString csv = f.dir.filePath("values.csv");
        const QString target = output == "pdf" ? pdf : output == "txt" ? txt : csv;
        f.run.otherOutput = output == "pdf" ? txt : pdf;
        QVERIFY(HostileTargets::Make(kind, target, f.run));
        const QByteArray before = HostileTargets::Snapshot(target);
        const QByteArray input = ReadFile(f.run.input);
        const int rows = AuditRows(f.run.library).size();

        const Outcome outcome = RunReport(f.dir.path(), f.Arguments(csv));
        QCOMPARE(outcome.exitCode, 3);
        // The line names the target, or the output that would land on it.
        QVERIFY2((outcome.err.startsWith("tevrok-vialto-report: ") && outcome.err.contains(target + " is")) ||
                     outcome.err.endsWith(target + ", which must not be overwritten\n"),
                 qPrintable(outcome.err));
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(outcome.out.isEmpty());
        QCOMPARE(HostileTargets::Snapshot(target), before);
        QCOMPARE(ReadFile(f.run.input), input);
        QCOMPARE(AuditRows(f.run.library).size(), rows);
        const QStringList made =
            QDir(f.dir.filePath("out"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        QCOMPARE(made, target.contains("/out/") ? QStringList{QFileInfo(target).fileName()} : QStringList{});
        QCOMPARE(QFileInfo::exists(csv) || QFileInfo(csv).isSymLink(), target == csv);
    }

    // Nothing is written when the library cannot record it, and the program says why with exit 9.
    void unusableLibrary_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("read-only SQLite file") << "readonly";
        QTest::newRow("a folder as the library") << "folder";
        QTest::newRow("a file that is no database") << "garbage";
    }
    void unusableLibrary()
    {
        QFETCH(QString, library);
        RunFolder f;
        QStringList prefix;
        if (library == "readonly") {
            const auto everyone = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
            const auto writable = everyone | QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                  QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                  QFileDevice::ExeOther;
            QVERIFY(QFile::setPermissions(f.run.library, everyone));
            // Root writes read-only files: the program then runs as nobody, who may write the reports.
            if (::geteuid() == 0) {
                prefix = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
                QVERIFY(QFile::setPermissions(f.dir.path(), writable));
                QVERIFY(QFile::setPermissions(f.dir.filePath("out"), writable));
            }
        } else if (library == "folder") {
            f.run.library = f.dir.filePath("folder");
            QVERIFY(QDir().mkpath(f.run.library));
        } else {
            QVERIFY(ToolProgram::WriteFile(f.run.library = f.dir.filePath("garbage"), QByteArray(4096, 'x')));
        }
        const Outcome outcome = RunReport(f.dir.path(), f.Arguments(f.dir.filePath("values.csv")), prefix);
        QCOMPARE(outcome.exitCode, 9);
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(outcome.out.isEmpty());
        QVERIFY(QDir(f.dir.filePath("out")).isEmpty());
        QVERIFY(!QFileInfo::exists(f.dir.filePath("values.csv")));
    }

    // The rows name the absolute paths and digests of what was written, and
    // the PDF prints the head the library had when the report was issued.
    void libraryRecordsWhatItWrites()
    {
        REQUIRE_REAL_COMPONENT(PdfTools::Available(), "pdftotext, qpdf and pdfinfo are needed");
        RunFolder f;
        const Outcome outcome = RunReport(f.dir.path(), {"ARCHIVE.BIN", "--out", "out", "--csv", "values.csv",
                                                         "--library", "sqlite:library.sqlite"});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        const QString pdf = f.dir.filePath("out/" + name + ".pdf");
        const QString txt = f.dir.filePath("out/" + name + ".txt");
        const QString csv = f.dir.filePath("values.csv");

        const QVector<Library::AuditRow> rows = AuditRows(f.run.library);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].kind, QString("import"));
        QCOMPARE(rows[1].kind, QString("report-issued"));
        const QJsonObject issued = Details(rows[1]);
        QCOMPARE(issued["pdf_path"].toString(), pdf);
        QCOMPARE(issued["text_path"].toString(), txt);
        QCOMPARE(issued["pdf_sha256"].toString(), Sha256Hex(ReadFile(pdf)));
        QCOMPARE(issued["text_sha256"].toString(), Sha256Hex(ReadFile(txt)));
        QCOMPARE(rows[2].kind, QString("export"));
        QCOMPARE(Details(rows[2])["path"].toString(), csv);
        QCOMPARE(Details(rows[2])["format"].toString(), QString("csv"));
        QCOMPARE(Details(rows[2])["sha256"].toString(), Sha256Hex(ReadFile(csv)));

        // The head at issuing: the import's row, which the library still holds.
        const QString printed = TReportDigests::PrintedLibraryHead(PdfTools::PageText(pdf, 1));
        QCOMPARE(printed, QString("%1:%2").arg(rows[0].seq).arg(rows[0].hash));
        QString error;
        const auto library = OpenLibrary(f.run.library);
        QVERIFY(library);
        QCOMPARE(library->HoldsHead(*Library::ChainHead::Parse(printed), error), std::optional<bool>(true));
    }

    // Without a library the report prints no head.
    void noLibraryNoHead()
    {
        REQUIRE_REAL_COMPONENT(PdfTools::Available(), "pdftotext, qpdf and pdfinfo are needed");
        RunFolder f;
        const Outcome outcome = RunReport(f.dir.path(), {"ARCHIVE.BIN", "--out", "out", "--pdf-only"});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        const QString page = PdfTools::PageText(f.dir.filePath("out/" + name + ".pdf"), 1);
        QVERIFY(!TReportDigests::PrintedDataSha256(page).isEmpty());
        QVERIFY(TReportDigests::PrintedLibraryHead(page).isEmpty());
    }

    // Beyond the file-size limit a write fails with the system's reason; the
    // program is not killed, leaves no file, and the library says the write failed.
    void fileTooLarge()
    {
        RunFolder f;
        // Reports far larger than the library's rows, so that the limit stops them alone.
        QVERIFY(WriteInput(f.run.input, true));
        const QString reports = f.dir.filePath("out");
        const Outcome outcome =
            RunReport(f.dir.path(), f.Arguments(f.dir.filePath("values.csv")), {"prlimit", "--fsize=200000"});
        QCOMPARE(outcome.exitCode, 3);
        // The system's text for EFBIG, "File too large" under an English locale.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QVERIFY2(outcome.err.contains(reason), qPrintable(outcome.err));
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(QDir(reports).isEmpty());
        const QVector<Library::AuditRow> rows = AuditRows(f.run.library);
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows.last().kind, QString("output-failed"));
        QCOMPARE(Details(rows.last())["error"].toString(), reason);
        QVERIFY(Details(rows.last())["path"].toString().startsWith(reports + '/'));
        // The row names the files the report's row announced.
        QCOMPARE(rows[rows.size() - 2].kind, QString("report-issued"));
        const QJsonObject issued = Details(rows[rows.size() - 2]);
        QCOMPARE(Details(rows.last())["paths"].toArray(),
                 (QJsonArray{issued["pdf_path"].toString(), issued["text_path"].toString()}));
    }

    // A FIFO would block the read, a device give it no end: refused at once.
    void inputsThatAreNoRegularFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("FIFO") << Kind::Fifo << "a FIFO (named pipe)";
        QTest::newRow("device") << Kind::Device << "a device";
        QTest::newRow("socket") << Kind::Socket << "a socket";
        QTest::newRow("folder") << Kind::Folder << "a folder";
    }
    void inputsThatAreNoRegularFile()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, what);
        RunFolder f;
        const QString input = f.dir.filePath("input");
        QVERIFY(HostileTargets::Make(kind, input, f.run));
        const Outcome outcome = RunReport(f.dir.path(), {input, "--out", "out"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err, "tevrok-vialto-report: " + input + ": " + what + ", not a file\n");
        QVERIFY(QDir(f.dir.filePath("out")).isEmpty());
    }

    // A name holding a newline or an escape prints as one plain line.
    void controlCharactersInNamesAreEscaped()
    {
        RunFolder f;
        const QString input = f.dir.filePath("bad\nname\x1b[2J.BIN");
        const Outcome outcome = RunReport(f.dir.path(), {input, "--out", "out"});
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY2(outcome.err.contains("bad\\nname\\x1b[2J.BIN"), qPrintable(outcome.err));
        QVERIFY(!outcome.err.contains('\x1b'));
    }

private:
    QString name;
};

QTEST_GUILESS_MAIN(TestReportOutputs)
#include "tst_report_outputs.moc"
