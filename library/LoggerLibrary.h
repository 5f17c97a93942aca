#pragma once

// The logger library: every completed download kept whole (the bytes are the
// source of truth) with its SHA-256 and columns decoded from it, the reports
// issued from it, and the append-only audit trail of what was done with
// loggers and their data, in one SQLite file or a PostgreSQL database shared
// by several desks. One object owns one connection and lives on one thread.

#include "library/AuditChain.h"
#include "model/ArchiveValues.h"
#include "model/DeviceTime.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <memory>
#include <optional>

class QSqlQuery;

namespace Library {

// Who acts: the operating-system user and this computer's host name.
struct Actor
{
    QString user;
    QString host;
    static Actor Current();
};

struct DownloadSummary
{
    qint64 id = 0;
    QString sha256; // hex of the stored bytes
    QString kind;   // "nfc" (saved-download bytes), "archive" (ARCHIVE.BIN), "settings" (SETTINGS.BIN)
    quint32 model = 0;
    QString serialText;         // e.g. "fa204517"
    QString firmware;           // "2.4"
    QDateTime storedAt;         // UTC
    QString loggerTime;         // DeviceTimeText of the logger clock (or the USB file time)
    DeviceTime loggerClock = 0; // the same as a logger time, to read the bytes again
    int sessions = 0, values = 0;
    QString firstValue, lastValue; // DeviceTimeText, empty without values
    bool violations = false;
    double minimum = 0, maximum = 0; // of the values without sensor errors
    QString workstation, user;
};

struct LoggerSummary
{
    QString serialText;
    quint32 model = 0;
    QDateTime lastDownload;
    bool violations = false;
    int downloads = 0;
};

// A serial as the user types it: as shown ("fa654321") or its number alone
// ("654321"); every stored serial text it may mean.
QStringList SerialCandidates(const QString &typed);

// Empty or invalid: no limit; both bounds are inclusive. A download matches a
// time range when the times of its first and last value overlap it; the
// bounds' date and time fields are read as the logger's clock (any year).
struct DownloadQuery
{
    QString serialText; // as typed: see SerialCandidates()
    QDateTime from, to;
    bool violationsOnly = false;
};

enum class AuditKind
{
    Download,
    SettingsWrite,
    StorageCommand,
    FactoryWrite,
    ReportIssued,
    // A signature added to an issued report (review, approval), bound to its report row.
    ReportSigned,
    FileOpened,
    Import,
    Export,
    // An export or a report audited before its file was written, whose write then failed.
    OutputFailed,
    // The printed rows of the trail signed as reviewed by the person who ran the review.
    AuditReviewed,
    // Rows stored before the library bound rows to the trail, bound as they were found.
    Migration
};
// The name stored in the audit row ("download", "settings-write", ...).
QString AuditKindName(AuditKind kind);
// Every kind a row may have, in the order of AuditKind.
QStringList AuditKindNames();

// A signature on a report, as the signed file says it (the issuing one as the report row recorded it).
struct ReportSignature
{
    QString meaning;           // a key of the signing sequence ("reviewed")
    QString signer;            // the certificate's common name
    QString certificateSha256; // hex of its DER bytes; empty for the issuing signature
    QDateTime signingTime;     // UTC
    qint64 auditSeq = 0;       // the audit row that recorded it
};

// A recorded report with the signatures added to it since it was issued.
struct ReportSummary
{
    qint64 id = 0; // 0: no such report
    qint64 downloadId = 0;
    QString serialText;
    QDateTime issuedAt; // UTC
    QString pdfSha256;  // of the PDF as issued
    QString pdfPath;
    QString issuer;                      // the issuing signature's common name; empty: issued unsigned
    qint64 auditSeq = 0;                 // the report-issued row
    QVector<ReportSignature> signatures; // added later, in the order recorded
};

// Empty or invalid: no limit; both bounds are inclusive instants (a local
// time is compared as the UTC time it is). kind is an AuditKindName().
struct AuditQuery
{
    QString serialText; // as typed: see SerialCandidates()
    QDateTime from, to;
    QString kind;
};

struct AuditEvent
{
    AuditKind kind;
    QString serialText;
    QString dataSha256;
    QJsonObject details;
};

// The audit trail's last row: its number and hash. Printed and kept outside
// the library, it shows a cut tail or a rebuilt chain later.
struct ChainHead
{
    qint64 seq = 0; // 0: an empty trail
    QString hash;   // lowercase hex; the genesis hash for an empty trail
    // "SEQ:HASH"
    QString Text() const;
    // Null unless the text is exactly "SEQ:HASH" with a 64-digit lowercase hex hash.
    static std::optional<ChainHead> Parse(const QString &text);
    bool operator==(const ChainHead &other) const { return seq == other.seq && hash == other.hash; }
};

// problems name the first bad audit row ("changed", "inserted", "removed")
// and every stored item whose SHA-256 no longer holds.
struct VerifyResult
{
    bool ok = true;
    QStringList problems;
    ChainHead head; // the trail's last row as read
};

// Whether opening may create or change a library: reading commands never do.
enum class OpenMode
{
    CreateOrMigrate, // a missing library is created, an older one migrated
    ExistingOnly,    // "no library at ..." for a missing one; a foreign database is refused
};

class LoggerLibrary
{
public:
    // "sqlite:PATH", or a PostgreSQL URI ("postgresql://...", "postgres://...")
    // or "service=NAME" handed to libpq as it is. Creates or migrates the
    // schema. Null with a one-line error.
    static std::unique_ptr<LoggerLibrary> Open(const QString &uri, QString &error,
                                               OpenMode mode = OpenMode::CreateOrMigrate);
    // [library] uri= of tevrok-vialto.ini (beside the executable,
    // /etc/tevrok-vialto/, ~/.config/tevrok-vialto/: first found), else
    // "sqlite:" + the user's data folder + "/tevrok-vialto/library.sqlite"
    // (~/.local/share/...), the same for every program of the suite.
    static QString ConfiguredUri();
    ~LoggerLibrary();
    QString Uri() const;
    // The files an output must never replace: an SQLite library's database,
    // -wal and -shm; none for PostgreSQL.
    QStringList OwnFiles() const;

    // Why a store failed: the bytes are no logger file, or the library could not take them.
    enum class StoreFailure
    {
        None,
        BadBytes,
        Library,
    };
    // Stores the bytes once per SHA-256 with decoded columns and the actor,
    // and appends an audit row (Download or Import) also when the bytes were
    // already there. fileTime: the file time of a logger's own file, which is
    // its clock. The id, or nullopt with error (nothing half-written) and,
    // when asked, why.
    std::optional<qint64> StoreDownload(const QByteArray &bytes, AuditKind why, QString &error,
                                        DeviceTime fileTime = 0, StoreFailure *failure = nullptr);
    QVector<LoggerSummary> Loggers(QString &error) const;
    QVector<DownloadSummary> Downloads(const DownloadQuery &query, QString &error) const; // newest first
    std::optional<DownloadSummary> Download(qint64 id, QString &error) const;
    std::optional<QByteArray> DownloadBytes(qint64 id, QString &error) const;
    // The id of the download holding exactly these bytes, 0 when none does; nullopt with error when the
    // library cannot say.
    std::optional<qint64> StoredId(const QByteArray &bytes, QString &error) const;
    // A report issued from a stored download (id 0: from data not in the
    // library): SHA-256 of both files, options, paths; and its audit row.
    bool RecordReport(qint64 downloadId, const QByteArray &textBytes, const QByteArray &pdfBytes,
                      const QJsonObject &options, const QString &textPath, const QString &pdfPath,
                      QString &error);
    // The same for the two files just written at these paths, read from there.
    bool RecordReportFiles(qint64 downloadId, const QJsonObject &options, const QString &textPath,
                           const QString &pdfPath, QString &error);
    // Whether a report with exactly these PDF bytes was recorded; nullopt with error when the library cannot
    // say.
    std::optional<bool> ReportRecorded(const QByteArray &pdfBytes, QString &error) const;
    // The report issued as the longest of these PDFs, given by their hex SHA-256
    // (a signed file's revisions, shortest first); id 0 when the library
    // recorded none of them, nullopt with error when it cannot say.
    std::optional<ReportSummary> ReportIssuedAs(const QStringList &pdfSha256s, QString &error) const;
    // A signature added to a recorded report: its report-signed audit row names
    // the report and carries the signature and the SHA-256 of the file as
    // signed (written after this row, at pdfPath).
    bool RecordSignature(qint64 reportId, const ReportSignature &signature, const QByteArray &signedPdf,
                         const QString &pdfPath, QString &error);
    // The recorded reports of a logger (as typed, see SerialCandidates(); empty:
    // every report), oldest first, each with its later signatures; empty with
    // error when the library cannot say.
    QVector<ReportSummary> Reports(const QString &serialText, QString &error) const;
    bool Audit(const AuditEvent &event, QString &error);
    // The audit rows that match, oldest first.
    QVector<AuditRow> AuditRows(const AuditQuery &query, QString &error) const;
    // The trail's last row now; nullopt with error when the library cannot say.
    std::optional<ChainHead> Head(QString &error) const;
    // Whether the trail still holds row head.seq with exactly that hash.
    std::optional<bool> HoldsHead(const ChainHead &head, QString &error) const;
    // Every value of the logger's downloads without repeats (same session and
    // time), ordered by session then time: what the logger has since
    // forgotten stays. model: that of its newest download.
    QVector<ArchiveValue> LoggerValues(const QString &serialText, quint32 &model, QString &error) const;
    // The chain, every stored row against the audit row that binds it, every
    // download's bytes against its SHA-256; and, when given, that the trail
    // still holds the expected head (a cut tail or a rebuilt chain fails).
    VerifyResult Verify(const std::optional<ChainHead> &expected = std::nullopt) const;

private:
    LoggerLibrary() = default;
    struct AuditTail;
    // Under a write transaction: the row appended after the trail's tail, which
    // the caller may have read already to bind its row to the next number.
    bool AppendAudit(const AuditEvent &event, QString &error, const AuditTail *tail = nullptr);
    bool ReadAuditTail(AuditTail &tail, QString &error);
    // Schema step RowBindingStep: every row stored before it, bound by one audit row.
    bool BindEarlierRows(QString &error);
    bool SelectDownload(QSqlQuery &query, const QString &columns, qint64 id, QString &error) const;
    // The reports matching the condition on reports (r.) and downloads (d.), by id, without signatures.
    std::optional<QVector<ReportSummary>> SelectReports(const QString &condition, const QVariantList &bound,
                                                        QString &error) const;
    bool AddSignatures(QVector<ReportSummary> &reports, QString &error) const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Library
