// tevrok-vialto-report: writes the text report and the protected PDF report
// of a USB logger's ARCHIVE.BIN, with the code of the application's report
// button (signed when the deployment names a signing identity), and
// optionally the measurements as CSV; or checks a signed report. Exit codes:
// 0 reports written (or the check holds); 1 refused file; 2 usage; 3 a report
// could not be written; 4-10 the check failed (ReportVerify.h).

#include "ReportVerify.h"
#include "data/LoggerFileReports.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"
#include "tools/common/ToolExit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QTranslator>

#include <cstdio>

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

// The logger file as an import and the reports issued from it, with their audit rows.
bool RecordInLibrary(const QString &uri, const QString &loggerFile, const TReportPaths &paths,
                     const QJsonObject &options, QString &error)
{
    const std::unique_ptr<Library::LoggerLibrary> library = Library::LoggerLibrary::Open(uri, error);
    if (!library)
        return false;
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(loggerFile).lastModified(), fileTime);
    const std::optional<qint64> id =
        library->StoreDownload(LoggerFileBytes(loggerFile), Library::AuditKind::Import, error, fileTime);
    return id && library->RecordReportFiles(*id, options, QFileInfo(paths.text).absoluteFilePath(),
                                            QFileInfo(paths.pdf).absoluteFilePath(), error);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-report");
    Resources::init();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the text report and the protected PDF report of a Tevrok-Vialto logger's\n"
        "ARCHIVE.BIN (a USB logger's, or an NFC download saved by the application) into\n"
        "DIR, as the application's report button does, and optionally the measurements as CSV.\n"
        "The last line says whether the PDF report is signed.\n"
        "With --verify, checks the signature of a PDF report and its text report instead.\n"
        "Exit code 0: reports written, or the check holds; 1: refused or unreadable file;\n"
        "2: usage error; 3: a report could not be written (or signed); 4: the PDF is not\n"
        "signed; 5: the signature is not valid; 6: bytes were added after signing;\n"
        "7: the text report is missing or not the one printed in the PDF; 8: the library\n"
        "given has no record of the report; 9: the library given cannot be opened or written;\n"
        "10: a signature this site does not trust, or one the program did not issue.");
    const QCommandLineOption helpOption = parser.addHelpOption();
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
        return ToolExit::Usage(parser, parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return ToolExit::Good;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(verifyOption)) {
        if (positional.isEmpty() || positional.size() > 2)
            return ToolExit::Usage(parser, "--verify takes REPORT.pdf and optionally REPORT.txt");
        return ReportVerify::Run(positional[0], positional.value(1), parser.value(libraryOption));
    }
    if (positional.size() != 1)
        return ToolExit::Usage(parser, "exactly one logger file is needed");
    if (!parser.isSet(outOption))
        return ToolExit::Usage(parser, "--out DIR is needed");
    const QString outDir = parser.value(outOption);
    if (!QDir(outDir).exists())
        return ToolExit::Usage(parser, QString("the folder \"%1\" does not exist").arg(outDir));
    const QString lang = parser.value(langOption);
    if (lang != "ru" && lang != "en")
        return ToolExit::Usage(parser, QString("no reports in the language \"%1\"").arg(lang));
    const QMap<QString, ReportValues> choices{
        {"all", ReportValues::All}, {"violations", ReportValues::Violations}, {"none", ReportValues::None}};
    if (!choices.contains(parser.value(valuesOption)))
        return ToolExit::Usage(
            parser,
            QString("--values takes all, violations or none, not \"%1\"").arg(parser.value(valuesOption)));

    QTranslator translator;
    if (lang == "en") {
        translator.load("TevrokVialto_en", ":/translations");
        QCoreApplication::installTranslator(&translator);
    }

    const QString path = parser.positionalArguments().first();
    TLoggerFileImages images;
    const LoggerFileError error = ReadArchiveFile(path, images);
    if (error != LoggerFileError::None)
        return ToolExit::Fail(ToolExit::Refused,
                              QString("%1: %2").arg(path, RefusedText(error, images, path)));
    const ReportValues choice = choices.value(parser.value(valuesOption));
    if (choice == ReportValues::Violations &&
        !IsModelIn(images.state.model, AlarmModelsMask | ProfileModelsMask))
        return ToolExit::Usage(
            parser,
            QString("%1: a logger of model %2 records no violations").arg(path).arg(images.state.model));

    const TLoggerFileReport report(images, choice, SystemClock::Now());
    const TReportPaths paths = ReportPaths(QDir(outDir).filePath(report.content.DefaultName() + ".txt"));
    TMakePdf pdf;
    QString failure, signer;
    if (!TReportFiles::Write(report.content, pdf, paths, !parser.isSet(pdfOnlyOption), failure, &signer))
        return ToolExit::Fail(ToolExit::WriteFailed, failure);
    const QJsonObject options{{"values", parser.value(valuesOption)},
                              {"lang", lang},
                              {"pdfOnly", parser.isSet(pdfOnlyOption)},
                              {"signer", signer}};
    if (parser.isSet(libraryOption) &&
        !RecordInLibrary(parser.value(libraryOption), path, paths, options, failure))
        return ToolExit::Fail(ReportVerify::LibraryUnavailable, failure);
    std::printf("%s\n", qUtf8Printable(QDir::toNativeSeparators(paths.pdf)));
    if (!parser.isSet(pdfOnlyOption))
        std::printf("%s\n", qUtf8Printable(QDir::toNativeSeparators(paths.text)));
    if (parser.isSet(csvOption)) {
        const QString csv = parser.value(csvOption);
        if (!DurableFile::Write(csv, MeasurementsCsv(report.values, images.settings, images.state.model),
                                DurableFile::NoSync))
            return ToolExit::Fail(ToolExit::WriteFailed, QString("%1: cannot be written").arg(csv));
        std::printf("%s\n", qUtf8Printable(QDir::toNativeSeparators(csv)));
    }
    std::printf("%s\n", qUtf8Printable(TReportFiles::SigningText(signer)));
    return ToolExit::Good;
}
