// tevrok-vialto-library: the logger library from the command line. Exit
// codes: 0 done; 1 a file refused, or verify found a fault; 2 usage; 3 an
// output could not be written; 4 the library could not be opened or read.

#include "base/Sha256.h"
#include "data/LoggerFileReports.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"
#include "model/LoggerFile.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"
#include "tools/common/ToolExit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Library;

namespace {
struct Options
{
    QCommandLineOption library{"library", "The library: sqlite:PATH, a postgresql:// URI or service=NAME.",
                               "URI"};
    QCommandLineOption json{"json", "Print JSON."};
    QCommandLineOption serial{"serial", "list: only this logger's downloads.", "S"};
    QCommandLineOption from{"from", "list: downloads with values on or after DATE (YYYY-MM-DD).", "DATE"};
    QCommandLineOption to{"to", "list: downloads with values on or before DATE (YYYY-MM-DD).", "DATE"};
    QCommandLineOption violations{"violations", "list: only downloads with violations."};
    QCommandLineOption out{"out", "export: the file to write.", "FILE"};
    QCommandLineOption csv{"csv", "export: the measurements as CSV instead of the stored bytes."};
    QCommandLineOption report{"report", "export: the text and PDF reports into DIR.", "DIR"};
};

void Print(const QString &text)
{
    std::fputs(qUtf8Printable(text), stdout);
}

void PrintJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Print(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

QJsonObject JsonOf(const DownloadSummary &d)
{
    return {{"id", d.id},
            {"sha256", d.sha256},
            {"kind", d.kind},
            {"model", qint64(d.model)},
            {"serial", d.serialText},
            {"firmware", d.firmware},
            {"stored_at", d.storedAt.toString(Qt::ISODateWithMs)},
            {"logger_time", d.loggerTime},
            {"sessions", d.sessions},
            {"values", d.values},
            {"first_value", d.firstValue},
            {"last_value", d.lastValue},
            {"violations", d.violations},
            {"minimum", d.values > 0 ? QJsonValue(d.minimum) : QJsonValue()},
            {"maximum", d.values > 0 ? QJsonValue(d.maximum) : QJsonValue()},
            {"workstation", d.workstation},
            {"user", d.user}};
}

QString LineOf(const DownloadSummary &d)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6 values\t%7 - %8%9\n")
        .arg(d.id)
        .arg(d.storedAt.toString(Qt::ISODate), d.serialText, d.kind)
        .arg(d.model)
        .arg(d.values)
        .arg(d.firstValue, d.lastValue, d.violations ? QStringLiteral("\tviolations") : QString());
}

bool ParseDate(const QString &text, QDate &date)
{
    date = QDate::fromString(text, Qt::ISODate);
    return date.isValid();
}

int List(LoggerLibrary &library, const QCommandLineParser &parser, const Options &o)
{
    DownloadQuery query;
    query.serialText = parser.value(o.serial);
    query.violationsOnly = parser.isSet(o.violations);
    if ((parser.isSet(o.from) && !ParseDate(parser.value(o.from), query.from)) ||
        (parser.isSet(o.to) && !ParseDate(parser.value(o.to), query.to)))
        return ToolExit::Usage(parser, "--from and --to take a date as YYYY-MM-DD");
    QString error;
    const QVector<DownloadSummary> downloads = library.Downloads(query, error);
    if (!error.isEmpty())
        return ToolExit::Fail(ToolExit::Unavailable, error);
    QJsonArray array;
    for (const DownloadSummary &d : downloads) {
        if (parser.isSet(o.json))
            array << JsonOf(d);
        else
            Print(LineOf(d));
    }
    if (parser.isSet(o.json))
        PrintJson(array);
    return ToolExit::Good;
}

bool ParseId(const QString &text, qint64 &id)
{
    bool ok = false;
    id = text.toLongLong(&ok);
    return ok && id > 0;
}

int Show(LoggerLibrary &library, const QCommandLineParser &parser, const Options &o, qint64 id)
{
    QString error;
    const std::optional<DownloadSummary> d = library.Download(id, error);
    if (!d)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    const QJsonObject json = JsonOf(*d);
    if (parser.isSet(o.json)) {
        PrintJson(json);
        return ToolExit::Good;
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        Print(QStringLiteral("%1: %2\n").arg(it.key(), it.value().toVariant().toString()));
    return ToolExit::Good;
}

int ExportReport(LoggerLibrary &library, const DownloadSummary &d, const QByteArray &bytes,
                 const QString &dir)
{
    TLoggerFileImages images;
    const LoggerFileError error = LoadArchiveBytes(bytes, d.loggerClock, images);
    if (error != LoggerFileError::None)
        return ToolExit::Fail(ToolExit::Refused,
                              QStringLiteral("download %1 gives no report: %2")
                                  .arg(d.id)
                                  .arg(error == LoggerFileError::TooShort
                                           ? QStringLiteral("it holds settings only")
                                           : LoggerFileRefusalReason(error, images.header, bytes.size())));
    const TLoggerFileReport report(images, ReportValues::All, SystemClock::Now());
    const TReportPaths paths = ReportPaths(QDir(dir).filePath(report.content.DefaultName() + ".txt"));
    TMakePdf pdf;
    QString failure;
    if (!TReportFiles::Write(report.content, pdf, paths, true, failure))
        return ToolExit::Fail(ToolExit::WriteFailed, failure);
    if (!library.RecordReportFiles(d.id, {{"values", "all"}}, paths.text, paths.pdf, failure))
        return ToolExit::Fail(ToolExit::Unavailable, failure);
    Print(QDir::toNativeSeparators(paths.pdf) + '\n' + QDir::toNativeSeparators(paths.text) + '\n');
    return ToolExit::Good;
}

int Export(LoggerLibrary &library, const QCommandLineParser &parser, const Options &o, qint64 id)
{
    const bool report = parser.isSet(o.report);
    if (report && (parser.isSet(o.csv) || parser.isSet(o.out)))
        return ToolExit::Usage(parser, "--report DIR goes without --out and --csv");
    if (!report && !parser.isSet(o.out))
        return ToolExit::Usage(parser, "export needs --out FILE or --report DIR");
    if (report && !QDir(parser.value(o.report)).exists())
        return ToolExit::Usage(
            parser, QStringLiteral("the folder \"%1\" does not exist").arg(parser.value(o.report)));
    QString error;
    const std::optional<DownloadSummary> d = library.Download(id, error);
    const std::optional<QByteArray> bytes = d ? library.DownloadBytes(id, error) : std::nullopt;
    if (!bytes)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    if (report)
        return ExportReport(library, *d, *bytes, parser.value(o.report));
    QByteArray output = *bytes;
    if (parser.isSet(o.csv)) {
        TLoggerFileImages images;
        if (LoadArchiveBytes(*bytes, d->loggerClock, images) != LoggerFileError::None)
            return ToolExit::Fail(ToolExit::Refused, QStringLiteral("download %1 holds no values").arg(id));
        output = MeasurementsCsv(ArchiveValues(*images.archive, images.state.model), images.settings,
                                 images.state.model);
    }
    const QString path = parser.value(o.out);
    if (!DurableFile::Write(path, output, DurableFile::SyncToDevice))
        return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: cannot be written").arg(path));
    const QJsonObject details{{"download", id},
                              {"format", parser.isSet(o.csv) ? "csv" : "bytes"},
                              {"path", QFileInfo(path).absoluteFilePath()},
                              {"sha256", Sha256Hex(output)}};
    if (!library.Audit({AuditKind::Export, d->serialText, d->sha256, details}, error))
        return ToolExit::Fail(ToolExit::Unavailable, error);
    return ToolExit::Good;
}

QStringList FilesOf(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        const QDir dir(path);
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

// One file as the inspector checks it: its reason when it is refused.
QString ImportOne(LoggerLibrary &library, const QString &path, qint64 &id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray bytes;
    if (ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return file.errorString();
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(file).lastModified(), fileTime);
    QString error;
    const std::optional<qint64> stored = library.StoreDownload(bytes, AuditKind::Import, error, fileTime);
    id = stored.value_or(0);
    return stored ? QString() : error;
}

int Import(LoggerLibrary &library, const QCommandLineParser &parser, const Options &o,
           const QStringList &paths)
{
    if (paths.isEmpty())
        return ToolExit::Usage(parser, "import needs at least one file or folder");
    int status = ToolExit::Good;
    QJsonArray results;
    for (const QString &path : FilesOf(paths)) {
        qint64 id = 0;
        const QString reason = ImportOne(library, path, id);
        if (!reason.isEmpty())
            status = ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(path, reason));
        if (parser.isSet(o.json))
            results << QJsonObject{{"file", path},
                                   {"download", reason.isEmpty() ? QJsonValue(id) : QJsonValue()},
                                   {"refused", reason.isEmpty() ? QJsonValue() : QJsonValue(reason)}};
        else if (reason.isEmpty())
            Print(QStringLiteral("%1: download %2\n").arg(path).arg(id));
    }
    if (parser.isSet(o.json))
        PrintJson(results);
    return status;
}

int Verify(LoggerLibrary &library, const QCommandLineParser &parser, const Options &o)
{
    const VerifyResult result = library.Verify();
    if (parser.isSet(o.json))
        PrintJson(QJsonObject{{"ok", result.ok}, {"problems", QJsonArray::fromStringList(result.problems)}});
    else
        Print(result.ok ? QStringLiteral("the library is intact\n") : result.problems.join('\n') + '\n');
    return result.ok ? ToolExit::Good : ToolExit::Refused;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tevrok-vialto-library");
    Resources::init();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The logger library: every download kept, searchable and audited.\n"
        "Commands: list [--serial S] [--from DATE] [--to DATE] [--violations] | show ID |\n"
        "export ID --out FILE [--csv] | export ID --report DIR | import PATH... | verify\n"
        "Exit code 0: done; 1: a file refused or the library not intact; 2: usage error;\n"
        "3: an output could not be written; 4: the library could not be opened or read.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const Options o;
    parser.addOptions({o.library, o.json, o.serial, o.from, o.to, o.violations, o.out, o.csv, o.report});
    parser.addPositionalArgument("command", "list, show, export, import or verify.");
    if (!parser.parse(app.arguments()))
        return ToolExit::Usage(parser, parser.errorText());
    if (parser.isSet(helpOption)) {
        Print(parser.helpText());
        return ToolExit::Good;
    }
    if (parser.isSet(versionOption)) {
        Print(QStringLiteral("tevrok-vialto-library %1\n").arg(TEVROK_VERSION));
        return ToolExit::Good;
    }
    QStringList arguments = parser.positionalArguments();
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const bool takesId = command == "show" || command == "export";
    const bool takesNothing = command == "list" || command == "verify";
    if (!takesId && !takesNothing && command != "import")
        return ToolExit::Usage(parser, command.isEmpty() ? QStringLiteral("a command is needed")
                                                         : QStringLiteral("no command \"%1\"").arg(command));
    qint64 id = 0;
    if (takesId && (arguments.size() != 1 || !ParseId(arguments.first(), id)))
        return ToolExit::Usage(parser, QStringLiteral("%1 needs one download number").arg(command));
    if (takesNothing && !arguments.isEmpty())
        return ToolExit::Usage(parser, QStringLiteral("%1 takes no arguments").arg(command));

    QString error;
    const QString uri = parser.isSet(o.library) ? parser.value(o.library) : LoggerLibrary::ConfiguredUri();
    const std::unique_ptr<LoggerLibrary> library = LoggerLibrary::Open(uri, error);
    if (!library)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    if (command == "list")
        return List(*library, parser, o);
    if (command == "show")
        return Show(*library, parser, o, id);
    if (command == "export")
        return Export(*library, parser, o, id);
    if (command == "import")
        return Import(*library, parser, o, arguments);
    return Verify(*library, parser, o);
}
