// import and export: logger files into the library, its downloads out of it.
// Nothing leaves the library unrecorded: the export's audit row is written
// before its file appears.

#include "LibraryTool.h"
#include "base/OutputTarget.h"
#include "base/Sha256.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "model/SystemClock.h"
#include "reports/LoggerFileReports.h"
#include "reports/TMakePdf.h"
#include "tools/common/LibraryLedger.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

using namespace Library;

// Shared by the export and the signed review. The caller supplies the event without path and
// sha256, because both are inserted here from the output itself. The order is fixed: check the
// target, record the event, write the file.
int WriteRecordedOutput(const LibraryTool &tool, const QString &path, const QByteArray &bytes,
                        const AuditEvent &event)
{
    const QString refusal = OutputTarget::Refusal(path, tool.library.OwnFiles());
    if (!refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);
    // The trail outlives this process, and a relative path would mean nothing once the working
    // directory is another one.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    AuditEvent recorded = event;
    recorded.details.insert("path", absolute);
    recorded.details.insert("sha256", Sha256Hex(bytes));
    QString error;
    // If the trail refuses the row the function returns with no file written, which keeps the rule
    // that no output exists without its record.
    if (!tool.library.Audit(recorded, error))
        return ToolExit::Fail(
            ToolExit::Unavailable,
            QCoreApplication::translate("LibraryTool", "ничего не записано: %1").arg(error));
    QString reason;
    if (DurableFile::Write(path, bytes, DurableFile::SyncToDevice, &reason))
        return ToolExit::Good;
    // The trail already holds a row saying that this file was issued. A second row with the same
    // path, serial and data hash records that the write failed, since the first is not taken back.
    const QJsonObject details{{"path", absolute}, {"error", reason}};
    QString unrecorded;
    // A failure to record the failure only lengthens the message. The exit code stays that of the
    // write, which is what went wrong first.
    if (!tool.library.Audit({AuditKind::OutputFailed, event.serialText, event.dataSha256, details},
                            unrecorded))
        reason += QCoreApplication::translate("LibraryTool", " (и в журнал эта ошибка не попала: %1)")
                      .arg(unrecorded);
    return ToolExit::FileFailed(ToolExit::WriteFailed, path, reason);
}

namespace {
int ExportReport(const LibraryTool &tool, const DownloadSummary &d, const QByteArray &bytes,
                 const QString &dir)
{
    TLoggerFileImages images;
    // The stored bytes are decoded again for the report. TooShort gets its own wording below
    // because such a download holds settings but no measurements, which is not the same as a
    // damaged one.
    const LoggerFileError error = LoadArchiveBytes(bytes, d.loggerClock, images);
    if (error != LoggerFileError::None)
        return ToolExit::Fail(
            ToolExit::Refused,
            QCoreApplication::translate("LibraryTool", "по загрузке %1 нет отчёта: %2")
                .arg(d.id)
                .arg(error == LoggerFileError::TooShort
                         ? QCoreApplication::translate("LibraryTool", "в ней только настройки")
                         : LoggerFileRefusalReason(error, images.header, bytes.size())));
    TLoggerFileReport report(images, ReportValues::All, SystemClock::Now());
    QString failure;
    // Read before the report is written, so the head printed in it is the trail's state before
    // this export, and an unreadable trail stops the export before any report file is made.
    const std::optional<ChainHead> head = tool.library.Head(failure);
    if (!head)
        return ToolExit::Fail(ToolExit::Unavailable, failure);
    report.input.libraryHead = head->Text();
    // The text file's name is the base from which ReportPaths gives both targets, paths.text and
    // paths.pdf.
    const TReportPaths paths = ReportPaths(QDir(dir).filePath(report.content.DefaultName() + ".txt"));
    // The ledger goes to Write inside the guard, together with the library's own files. Its
    // issueFailed flag is read afterwards to tell a library that could not record the report from
    // a file that could not be written, as the two have different exit codes.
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

// Options are checked before the download is read. The accepted forms are --out FILE, --out FILE
// --csv and --report DIR.
int ExportDownload(const LibraryTool &tool, qint64 id)
{
    const QCommandLineParser &parser = tool.parser;
    const bool report = parser.isSet(tool.o.report);
    if (report && (parser.isSet(tool.o.csv) || parser.isSet(tool.o.out)))
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "--report DIR указывают без --out и --csv"));
    if (!report && !parser.isSet(tool.o.out))
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "export нужен --out FILE или --report DIR"));
    if (report && !QFileInfo(parser.value(tool.o.report)).isDir())
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "папки \"%1\" нет").arg(parser.value(tool.o.report)));
    QString error;
    const std::optional<DownloadSummary> d = tool.library.Download(id, error);
    // The bytes are asked for only when the summary was found, so the single test of bytes covers
    // both failures, and d can be dereferenced after it.
    const std::optional<QByteArray> bytes = d ? tool.library.DownloadBytes(id, error) : std::nullopt;
    if (!bytes)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    if (report)
        return ExportReport(tool, *d, *bytes, parser.value(tool.o.report));
    // Without --csv the stored bytes go out unchanged; with it they are replaced by the text made
    // from them.
    QByteArray output = *bytes;
    const bool csv = parser.isSet(tool.o.csv);
    if (csv) {
        TLoggerFileImages images;
        if (LoadArchiveBytes(*bytes, d->loggerClock, images) != LoggerFileError::None)
            return ToolExit::Fail(
                ToolExit::Refused,
                QCoreApplication::translate("LibraryTool", "в загрузке %1 нет значений").arg(id));
        output = MeasurementsCsv(ArchiveValues(*images.archive, images.state.model), images.settings,
                                 images.state.model);
    }
    // The event carries the hash of the stored download, while WriteRecordedOutput adds the hash
    // of what is written. For CSV these are hashes of different bytes, so the row links the file
    // to its source.
    return WriteRecordedOutput(tool, parser.value(tool.o.out), output,
                               {AuditKind::Export, d->serialText, d->sha256,
                                QJsonObject{{"download", id}, {"format", csv ? "csv" : "bytes"}}});
}

namespace {
// What a path on the command line or in a folder is, without opening it.
enum class Entry
{
    // A regular file, also when reached through a link.
    File,
    Folder,
    Missing,
    DanglingLink,
    Special, // a FIFO, device or socket: opening it could hang or consume it
};

// stat follows links, so a link to a file is a File and a link to a folder is a Folder.
Entry EntryOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        struct stat link
        {
        };
        // lstat looks at the link itself. If it succeeds where stat failed, the name exists but
        // its target cannot be reached.
        return ::lstat(QFile::encodeName(path).constData(), &link) == 0 ? Entry::DanglingLink
                                                                        : Entry::Missing;
    }
    if (S_ISREG(info.st_mode))
        return Entry::File;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Special;
}

QString EntryRefusal(Entry entry, const QString &path)
{
    switch (entry) {
    // Collect enters named folders, and others under --recursive, so a folder gets here only when
    // it was found inside another one without that option.
    case Entry::Folder:
        return QCoreApplication::translate("LibraryTool", "папка в папке (её импортирует --recursive)");
    case Entry::DanglingLink:
        return QCoreApplication::translate("LibraryTool", "ссылка в никуда");
    case Entry::Missing:
    case Entry::Special:
        return LoggerFileReadRefusal(path);
    case Entry::File:
        break;
    }
    return QString();
}

// One path for ImportFiles to deal with, already sorted into import, refuse or skip before any
// file is opened.
struct Candidate
{
    QString path;
    QString refusal; // empty: import it
    bool skipped;    // found in a folder and left alone, which refuses nothing
};

// Walks depth first, in name order within a folder; named is true only for paths from the command
// line. For example, with a folder "a" holding "b/" and "x", importing "a" gives b as skipped and
// x as a file to import; with --recursive the contents of b come first, then x. An empty folder
// adds nothing.
void Collect(const QString &path, bool recursive, bool named, QVector<Candidate> &found)
{
    const Entry entry = EntryOf(path);
    if (entry == Entry::Folder && (named || recursive)) {
        const QDir dir(path);
        // Hidden and System make Qt list dot files, broken links and special files too, so they
        // are reported as skipped and do not vanish without a word.
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names)
            Collect(dir.filePath(name), recursive, false, found);
        return;
    }
    // A path the user named is refused when it is not a file, while the same thing met inside a
    // folder is skipped. A regular file is never marked skipped, so one that fails to import
    // counts as refused wherever it was found.
    found << Candidate{path, EntryRefusal(entry, path), !named && entry != Entry::File};
}

// The bytes of one logger file, or its reason for refusal.
QString ReadOne(const QString &path, QByteArray &bytes, DeviceTime &fileTime)
{
    // Asked before the open, because opening a special file could block. Early returns leave
    // fileTime as the caller set it.
    if (const QString refusal = LoggerFileReadRefusal(path); !refusal.isEmpty())
        return refusal;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return QCoreApplication::translate("LoggerFile", "не читается: %1").arg(file.errorString());
    DateTimeToDeviceTime(QFileInfo(file).lastModified(), fileTime);
    return QString();
}
} // namespace

// Imports what it can: a refused file is reported and the loop goes on. With three files of which
// the second is refused, the first and third are still stored and the exit code is Refused.
int ImportFiles(const LibraryTool &tool, const QStringList &paths)
{
    if (paths.isEmpty())
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "import нужен хотя бы один файл или папка"));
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
            // Starts as BadBytes because StoreDownload is not called for a file that could not be
            // read; the test below must not take that for a failure of the library.
            LoggerLibrary::StoreFailure failure = LoggerLibrary::StoreFailure::BadBytes;
            const std::optional<qint64> stored =
                reason.isEmpty()
                    ? tool.library.StoreDownload(bytes, AuditKind::Import, reason, fileTime, &failure)
                    : std::nullopt;
            // A failing library is not the fault of this file, so the run ends here and the
            // remaining candidates are not tried.
            if (!stored && failure == LoggerLibrary::StoreFailure::Library)
                return ToolExit::Fail(
                    ToolExit::Unavailable,
                    QCoreApplication::translate("LibraryTool", "%1: не сохранён: %2").arg(shown, reason));
            id = stored.value_or(0);
        }
        const bool refused = !reason.isEmpty() && !candidate.skipped;
        // Only ever set to a failure, so a later success does not hide an earlier refusal.
        if (refused)
            status = ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(shown, reason));
        // Null marks an outcome that does not apply: a stored file has its number in download and
        // null in refused and skipped.
        if (json)
            results << QJsonObject{{"file", candidate.path},
                                   {"download", reason.isEmpty() ? QJsonValue(id) : QJsonValue()},
                                   {"refused", refused ? QJsonValue(reason) : QJsonValue()},
                                   {"skipped", candidate.skipped ? QJsonValue(reason) : QJsonValue()}};
        else if (reason.isEmpty())
            Print(QCoreApplication::translate("LibraryTool", "%1: загрузка %2\n").arg(shown).arg(id));
        else if (candidate.skipped)
            Print(QCoreApplication::translate("LibraryTool", "%1: пропущен: %2\n").arg(shown, reason));
    }
    // Printed once after the loop, so that the output is a single JSON array.
    if (json)
        PrintJson(results);
    return status;
}
