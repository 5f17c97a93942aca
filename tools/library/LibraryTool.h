#pragma once

// The commands of tevrok-vialto-library, each on an open library. Exit codes
// (ToolExit.h): 0 done; 1 a file refused, or verify found a fault; 2 usage;
// 3 an output could not be written or was refused; 4 the library could not
// be opened, read or written.

#include "library/LoggerLibrary.h"
#include "tools/common/PersonSigning.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonValue>

struct LibraryToolOptions
{
    QCommandLineOption library{"library", "The library: sqlite:PATH, a postgresql:// URI or service=NAME.",
                               "URI"};
    QCommandLineOption json{"json", "Print JSON."};
    QCommandLineOption serial{"serial", "list, audit, reports: only this logger (fa654321, or 654321).", "S"};
    QCommandLineOption from{"from", "list, audit: from DATE (YYYY-MM-DD, optionally with THH:MM[:SS]).",
                            "DATE"};
    QCommandLineOption to{
        "to", "list, audit: up to DATE, inclusive (YYYY-MM-DD, optionally with THH:MM[:SS]).", "DATE"};
    QCommandLineOption violations{"violations", "list: only downloads with violations."};
    QCommandLineOption event{"event", "audit: only rows of this kind (download, settings-write, ...).",
                             "KIND"};
    QCommandLineOption waiting{
        "waiting", "reports: only those whose next signature has this meaning (reviewed, ...).", "MEANING"};
    QCommandLineOption out{"out", "export, checkpoint: the file to write.", "FILE"};
    // A switch for export; audit takes the file after it ("audit --csv FILE").
    QCommandLineOption csv{"csv", "export: the measurements as CSV instead of the stored bytes;"
                                  " audit --csv FILE: also write the rows as CSV to FILE."};
    QCommandLineOption report{"report",
                              "export: the text and PDF reports into DIR; audit: the rows as a PDF"
                              " signed \"reviewed\" by you, into DIR.",
                              "DIR"};
    QCommandLineOption recursive{"recursive", "import: also the folders inside a folder."};
    QCommandLineOption expect{"expect", "verify: the trail must still hold this head (SEQ:HASH).",
                              "SEQ:HASH"};
    QCommandLineOption checkpoint{"checkpoint",
                                  "verify: the trail must still hold the head of this signed "
                                  "checkpoint.",
                                  "FILE"};
    // audit --report: the reviewer's own key.
    PersonSigning::Options person;
};

struct LibraryTool
{
    const QCommandLineParser &parser;
    const LibraryToolOptions &o;
    Library::LoggerLibrary &library;
};

// The reading commands never create or migrate-by-accident a library; only
// import does (OpenMode).
bool CommandCreatesLibrary(const QString &command);

int ListDownloads(const LibraryTool &tool);
int ShowDownload(const LibraryTool &tool, qint64 id);
int ExportDownload(const LibraryTool &tool, qint64 id);
int ImportFiles(const LibraryTool &tool, const QStringList &paths);
int VerifyLibrary(const LibraryTool &tool);
int WriteCheckpoint(const LibraryTool &tool);
// csvFile: empty, or the file of audit --csv FILE.
int ShowAudit(const LibraryTool &tool, const QString &csvFile);
// audit --report: the rows printed, signed "reviewed" with the person's key and
// recorded as an audit-reviewed row before the file appears.
int ReviewAudit(const LibraryTool &tool, const Library::AuditQuery &query,
                const QVector<Library::AuditRow> &rows);
// The recorded reports, their signatures and the next signature each waits for.
int ListReports(const LibraryTool &tool);

// Shared by the commands.
void Print(const QString &text);
void PrintJson(const QJsonValue &value);
// Writes bytes to a file the user named, recorded in the trail (event with the
// path and the bytes' SHA-256) before the file appears.
int WriteRecordedOutput(const LibraryTool &tool, const QString &path, const QByteArray &bytes,
                        const Library::AuditEvent &event);
// --from and --to as given: ToolExit::Good, or the usage error for anything but a
// strict date with an optional time.
int ReadDateRange(const LibraryTool &tool, QDateTime &from, QDateTime &to);
