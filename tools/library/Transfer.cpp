// import and export: logger files into the library, its downloads out of it.
// Nothing leaves the library unrecorded: the export's audit row is written
// before its file appears.

#include "LibraryTool.h"
#include "base/OutputTarget.h"
#include "base/Sha256.h"
#include "reports/LoggerFileReports.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"
#include "tools/common/LibraryLedger.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

using namespace Library;

int WriteRecordedOutput(const LibraryTool &tool, const QString &path, const QByteArray &bytes,
                        const AuditEvent &event)
{
    const QString refusal = OutputTarget::Refusal(path, tool.library.OwnFiles());
    if (!refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    AuditEvent recorded = event;
    recorded.details.insert("path", absolute);
    recorded.details.insert("sha256", Sha256Hex(bytes));
    QString error;
    if (!tool.library.Audit(recorded, error))
        return ToolExit::Fail(ToolExit::Unavailable, QStringLiteral("nothing written: %1").arg(error));
    QString reason;
    if (DurableFile::Write(path, bytes, DurableFile::SyncToDevice, &reason))
        return ToolExit::Good;
    const QJsonObject details{{"path", absolute}, {"error", reason}};
    QString unrecorded;
    if (!tool.library.Audit({AuditKind::OutputFailed, event.serialText, event.dataSha256, details},
                            unrecorded))
        reason += QStringLiteral(" (and the failure is not in the trail: %1)").arg(unrecorded);
    return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: %2").arg(path, reason));
}

namespace {
int ExportReport(const LibraryTool &tool, const DownloadSummary &d, const QByteArray &bytes,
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
    TLoggerFileReport report(images, ReportValues::All, SystemClock::Now());
    QString failure;
    const std::optional<ChainHead> head = tool.library.Head(failure);
    if (!head)
        return ToolExit::Fail(ToolExit::Unavailable, failure);
    report.input.libraryHead = head->Text();
    const TReportPaths paths = ReportPaths(QDir(dir).filePath(report.content.DefaultName() + ".txt"));
    LibraryLedgers::LibraryLedger ledger(tool.library, d, {{"values", "all"}});
    TMakePdf pdf;
    if (!TReportFiles::Write(report.content, pdf, paths, true, failure, nullptr,
                             TReportGuard{tool.library.OwnFiles(), &ledger}))
        return ToolExit::Fail(ledger.issueFailed ? ToolExit::Unavailable : ToolExit::WriteFailed, failure);
    Print(ToolFiles::Printable(QDir::toNativeSeparators(paths.pdf)) + '\n' +
          ToolFiles::Printable(QDir::toNativeSeparators(paths.text)) + '\n');
    return ToolExit::Good;
}
} // namespace

int ExportDownload(const LibraryTool &tool, qint64 id)
{
    const QCommandLineParser &parser = tool.parser;
    const bool report = parser.isSet(tool.o.report);
    if (report && (parser.isSet(tool.o.csv) || parser.isSet(tool.o.out)))
        return ToolExit::Usage("--report DIR goes without --out and --csv");
    if (!report && !parser.isSet(tool.o.out))
        return ToolExit::Usage("export needs --out FILE or --report DIR");
    if (report && !QFileInfo(parser.value(tool.o.report)).isDir())
        return ToolExit::Usage(QStringLiteral("the folder \"%1\" does not exist").arg(parser.value(tool.o.report)));
    QString error;
    const std::optional<DownloadSummary> d = tool.library.Download(id, error);
    const std::optional<QByteArray> bytes = d ? tool.library.DownloadBytes(id, error) : std::nullopt;
    if (!bytes)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    if (report)
        return ExportReport(tool, *d, *bytes, parser.value(tool.o.report));
    QByteArray output = *bytes;
    const bool csv = parser.isSet(tool.o.csv);
    if (csv) {
        TLoggerFileImages images;
        if (LoadArchiveBytes(*bytes, d->loggerClock, images) != LoggerFileError::None)
            return ToolExit::Fail(ToolExit::Refused, QStringLiteral("download %1 holds no values").arg(id));
        output = MeasurementsCsv(ArchiveValues(*images.archive, images.state.model), images.settings,
                                 images.state.model);
    }
    return WriteRecordedOutput(tool, parser.value(tool.o.out), output,
                               {AuditKind::Export, d->serialText, d->sha256,
                                QJsonObject{{"download", id}, {"format", csv ? "csv" : "bytes"}}});
}

namespace {
// What a path on the command line or in a folder is, without opening it.
enum class Entry
{
    File,
    Folder,
    Missing,
    DanglingLink,
    Special, // a FIFO, device or socket: opening it could hang or consume it
};

Entry EntryOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        struct stat link
        {
        };
        return ::lstat(QFile::encodeName(path).constData(), &link) == 0 ? Entry::DanglingLink
                                                                        : Entry::Missing;
    }
    if (S_ISREG(info.st_mode))
        return Entry::File;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Special;
}

QString EntryRefusal(Entry entry)
{
    switch (entry) {
    case Entry::Folder:
        return QStringLiteral("a folder inside the folder (--recursive imports it)");
    case Entry::Missing:
        return QStringLiteral("no such file");
    case Entry::DanglingLink:
        return QStringLiteral("a link to nothing");
    case Entry::Special:
        return QStringLiteral("not a regular file (a FIFO, device or socket)");
    case Entry::File:
        break;
    }
    return QString();
}

struct Candidate
{
    QString path;
    QString refusal; // empty: import it
    bool skipped;    // found in a folder and left alone, which refuses nothing
};

void Collect(const QString &path, bool recursive, bool named, QVector<Candidate> &found)
{
    const Entry entry = EntryOf(path);
    if (entry == Entry::Folder && (named || recursive)) {
        const QDir dir(path);
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names)
            Collect(dir.filePath(name), recursive, false, found);
        return;
    }
    found << Candidate{path, EntryRefusal(entry), !named && entry != Entry::File};
}

// The bytes of one logger file, or its reason for refusal.
QString ReadOne(const QString &path, QByteArray &bytes, DeviceTime &fileTime)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return file.errorString();
    DateTimeToDeviceTime(QFileInfo(file).lastModified(), fileTime);
    return QString();
}
} // namespace

int ImportFiles(const LibraryTool &tool, const QStringList &paths)
{
    if (paths.isEmpty())
        return ToolExit::Usage("import needs at least one file or folder");
    QVector<Candidate> candidates;
    for (const QString &path : paths)
        Collect(path, tool.parser.isSet(tool.o.recursive), true, candidates);
    const bool json = tool.parser.isSet(tool.o.json);
    int status = ToolExit::Good;
    QJsonArray results;
    for (const Candidate &candidate : qAsConst(candidates)) {
        const QString shown = ToolFiles::Printable(candidate.path);
        QString reason = candidate.refusal;
        qint64 id = 0;
        if (reason.isEmpty()) {
            QByteArray bytes;
            DeviceTime fileTime = 0;
            reason = ReadOne(candidate.path, bytes, fileTime);
            LoggerLibrary::StoreFailure failure = LoggerLibrary::StoreFailure::BadBytes;
            const std::optional<qint64> stored =
                reason.isEmpty()
                    ? tool.library.StoreDownload(bytes, AuditKind::Import, reason, fileTime, &failure)
                    : std::nullopt;
            if (!stored && failure == LoggerLibrary::StoreFailure::Library)
                return ToolExit::Fail(ToolExit::Unavailable,
                                      QStringLiteral("%1: not stored: %2").arg(shown, reason));
            id = stored.value_or(0);
        }
        const bool refused = !reason.isEmpty() && !candidate.skipped;
        if (refused)
            status = ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(shown, reason));
        if (json)
            results << QJsonObject{{"file", candidate.path},
                                   {"download", reason.isEmpty() ? QJsonValue(id) : QJsonValue()},
                                   {"refused", refused ? QJsonValue(reason) : QJsonValue()},
                                   {"skipped", candidate.skipped ? QJsonValue(reason) : QJsonValue()}};
        else if (reason.isEmpty())
            Print(QStringLiteral("%1: download %2\n").arg(shown).arg(id));
        else if (candidate.skipped)
            Print(QStringLiteral("%1: skipped: %2\n").arg(shown, reason));
    }
    if (json)
        PrintJson(results);
    return status;
}
