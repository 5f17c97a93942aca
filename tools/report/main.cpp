// tevrok-vialto-report: writes the text report and the protected PDF report
// of a USB logger's ARCHIVE.BIN, with the code of the application's report
// button (signed when the deployment names a signing identity), and
// optionally the measurements as CSV; or checks a signed report. Exit codes:
// 0 reports written (or the check holds); 1 refused file; 2 usage; 3 a report
// could not be written, or its target is refused; 4-8 and 10 the check failed
// (ReportVerify.h); 9 the library cannot be opened or written.

#include "ReportVerify.h"
#include "base/OutputTarget.h"
#include "base/Sha256.h"
#include "reports/LoggerFileReports.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"
#include "tools/common/LibraryLedger.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <optional>

namespace {
QString RefusedText(LoggerFileError error, const TLoggerFileImages &images, const QString &path)
{
    if (error == LoggerFileError::CannotOpen) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.errorString();
    }
    const int size = int(qMin<qint64>(QFileInfo(path).size(), LoggerFile::SavedNfcMaxFileSize + 1));
    if (error == LoggerFileError::TooShort && images.header.model != 0 &&
        size >= LoggerFile::HeaderSize(images.header.model))
        return QStringLiteral("no archive: %1 bytes hold only the header (a SETTINGS.BIN?)").arg(size);
    return LoggerFileRefusalReason(error, images.header, size);
}

// The logger file stored as an import, then the library's head for the report to print.
std::optional<Library::DownloadSummary> StoreInLibrary(Library::LoggerLibrary &library,
                                                       const QString &loggerFile, TReportInput &input,
                                                       QString &error)
{
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(loggerFile).lastModified(), fileTime);
    const std::optional<qint64> id =
        library.StoreDownload(LoggerFileBytes(loggerFile), Library::AuditKind::Import, error, fileTime);
    std::optional<Library::DownloadSummary> download = id ? library.Download(*id, error) : std::nullopt;
    const std::optional<Library::ChainHead> head = download ? library.Head(error) : std::nullopt;
    if (!head)
        return std::nullopt;
    input.libraryHead = head->Text();
    return download;
}

// The first output the run may not write, in one line: each output is
// checked against the inputs, the library's files and the other outputs.
QString TargetRefusal(const QStringList &outputs, const QStringList &protectedFiles)
{
    for (const QString &output : outputs) {
        QStringList others = outputs;
        others.removeOne(output);
        const QString refusal = OutputTarget::Refusal(output, protectedFiles + others);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

void PrintPath(const QString &path)
{
    std::printf("%s\n", qUtf8Printable(ToolFiles::Printable(QDir::toNativeSeparators(path))));
}
} // namespace

int main(int argc, char *argv[])
{
    ToolFiles::KeepFileSizeErrors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-report");
    QCoreApplication::setApplicationVersion(TEVROK_VERSION);
    Resources::init();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the text report and the protected PDF report of a Tevrok-Vialto logger's\n"
        "ARCHIVE.BIN (a USB logger's, or an NFC download saved by the application) into\n"
        "DIR, as the application's report button does, and optionally the measurements as CSV.\n"
        "The last line says whether the PDF report is signed.\n"
        "With --verify, checks the signature of a PDF report and its text report instead.\n"
        "A report or CSV file is never written over the logger file, the library's files,\n"
        "another output of the run, a folder, a device, a FIFO or a socket. With --library,\n"
        "each output is recorded there before it is written.\n"
        "Exit code 0: reports written, or the check holds; 1: refused or unreadable file;\n"
        "2: usage error; 3: a report could not be written (or signed), or its target is\n"
        "refused; 4: the PDF is not\n"
        "signed; 5: the signature is not valid; 6: bytes were added after signing;\n"
        "7: the text report is missing or not the one printed in the PDF; 8: the library\n"
        "given has no record of the report; 9: the library given cannot be opened or written;\n"
        "10: a signature this site does not trust, or one the program did not issue.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption outOption("out", "Folder for the reports (it must exist).", "DIR");
    const QCommandLineOption langOption("lang", "Language of the reports: ru (default) or en.", "ru|en",
                                        "ru");
    const QCommandLineOption valuesOption(
        "values", "Values in the report: all (default), violations (alarm and profile loggers) or none.",
        "all|violations|none", "all");
    const QCommandLineOption pdfOnlyOption("pdf-only", "Write the PDF report only.");
    const QCommandLineOption csvOption("csv", "Also write the measurements as CSV to FILE.", "FILE");
    const QCommandLineOption verifyOption(
        "verify", "Check the signature of REPORT.pdf and that REPORT.txt (default: beside it) is the text "
                  "report it names; the positional arguments are then REPORT.pdf [REPORT.txt].");
    const QCommandLineOption libraryOption(
        "library",
        "The logger library (sqlite:PATH or a PostgreSQL URI): the logger file and the reports "
        "written are recorded there; with --verify, also check that it recorded the report.",
        "URI");
    parser.addOptions(
        {outOption, langOption, valuesOption, pdfOnlyOption, csvOption, verifyOption, libraryOption});
    parser.addPositionalArgument("ARCHIVE.BIN", "The logger file.");

    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tevrok-vialto-report %s\n", TEVROK_VERSION);
        return ToolExit::Good;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(verifyOption)) {
        if (positional.isEmpty() || positional.size() > 2)
            return ToolExit::Usage("--verify takes REPORT.pdf and optionally REPORT.txt");
        return ReportVerify::Run(positional[0], positional.value(1), parser.value(libraryOption));
    }
    if (positional.size() != 1)
        return ToolExit::Usage("exactly one logger file is needed");
    if (!parser.isSet(outOption))
        return ToolExit::Usage("--out DIR is needed");
    const QString outDir = parser.value(outOption);
    if (!QFileInfo(outDir).isDir())
        return ToolExit::Usage(QString(QFileInfo::exists(outDir) ? "\"%1\" is not a folder"
                                                                         : "the folder \"%1\" does not exist")
                                           .arg(outDir));
    const QString lang = parser.value(langOption);
    if (lang != "ru" && lang != "en")
        return ToolExit::Usage(QString("no reports in the language \"%1\"").arg(lang));
    const QMap<QString, ReportValues> choices{
        {"all", ReportValues::All}, {"violations", ReportValues::Violations}, {"none", ReportValues::None}};
    if (!choices.contains(parser.value(valuesOption)))
        return ToolExit::Usage(QString("--values takes all, violations or none, not \"%1\"").arg(parser.value(valuesOption)));

    QTranslator translator;
    if (lang == "en") {
        translator.load("TevrokVialto_en", ":/translations");
        QCoreApplication::installTranslator(&translator);
    }

    const QString path = parser.positionalArguments().first();
    // A FIFO or a device would block the read or give it no end.
    if (const QString refusal = OutputTarget::ReadRefusal(path); !refusal.isEmpty())
        return ToolExit::Fail(ToolExit::Refused, refusal);
    TLoggerFileImages images;
    const LoggerFileError error = ReadArchiveFile(path, images);
    if (error != LoggerFileError::None)
        return ToolExit::Fail(ToolExit::Refused,
                              QString("%1: %2").arg(path, RefusedText(error, images, path)));
    const ReportValues choice = choices.value(parser.value(valuesOption));
    if (choice == ReportValues::Violations &&
        !IsModelIn(images.state.model, AlarmModelsMask | ProfileModelsMask))
        return ToolExit::Usage(QString("%1: a logger of model %2 records no violations").arg(path).arg(images.state.model));

    TLoggerFileReport report(images, choice, SystemClock::Now());
    const TReportPaths paths = ReportPaths(QDir(outDir).filePath(report.content.DefaultName() + ".txt"));
    const bool withText = !parser.isSet(pdfOnlyOption);
    const QString csv = parser.value(csvOption);
    QString failure;
    std::unique_ptr<Library::LoggerLibrary> library;
    if (parser.isSet(libraryOption)) {
        library = Library::LoggerLibrary::Open(parser.value(libraryOption), failure);
        if (!library)
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
    }
    QStringList outputs{paths.pdf};
    if (withText)
        outputs << paths.text;
    if (!csv.isEmpty())
        outputs << csv;
    const QStringList protectedFiles = QStringList{path} + (library ? library->OwnFiles() : QStringList());
    if (const QString refusal = TargetRefusal(outputs, protectedFiles); !refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);

    std::unique_ptr<LibraryLedgers::LibraryLedger> ledger;
    if (library) {
        const std::optional<Library::DownloadSummary> download =
            StoreInLibrary(*library, path, report.input, failure);
        if (!download)
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
        ledger = std::make_unique<LibraryLedgers::LibraryLedger>(
            *library, *download,
            QJsonObject{{"values", parser.value(valuesOption)}, {"lang", lang}, {"pdfOnly", !withText}});
    }
    TMakePdf pdf;
    QString signer;
    if (!TReportFiles::Write(report.content, pdf, paths, withText, failure, &signer,
                             TReportGuard{protectedFiles, ledger.get()}))
        return ToolExit::Fail(ledger && ledger->issueFailed ? ReportVerify::LibraryUnavailable
                                                            : ToolExit::WriteFailed,
                              failure);
    PrintPath(paths.pdf);
    if (withText)
        PrintPath(paths.text);
    if (!csv.isEmpty()) {
        const QByteArray values = MeasurementsCsv(report.values, images.settings, images.state.model);
        if (ledger && !ledger->IssueCsv(csv, values, failure))
            return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
        QString reason;
        if (!DurableFile::Write(csv, values, DurableFile::NoSync, &reason)) {
            if (ledger)
                ledger->OutputFailed({LibraryLedgers::Absolute(csv)}, csv, reason);
            return ToolExit::Fail(ToolExit::WriteFailed,
                                  QString("%1: cannot be written: %2").arg(csv, reason));
        }
        PrintPath(csv);
    }
    std::printf("%s\n", qUtf8Printable(TReportFiles::SigningText(signer)));
    return ToolExit::Good;
}
