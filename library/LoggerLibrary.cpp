/*
 * Opens a logger library, creating or migrating it where needed, and writes downloads and reports
 * into it. Each write goes through one transaction that reads the tail of the audit trail, inserts
 * the row with the number of the audit row to come, and then appends that audit row with the
 * stored columns and their hash. Verify() later compares the two sides, so the column order and
 * the JSON keys used here must agree with what it reads. The rest serves these steps: names of
 * audit kinds, the text form of a chain head, serial numbers as typed, the current user and host,
 * and the library's configured place.
 */
#include "library/LoggerLibrary.h"

#include "base/Sha256.h"

#include "base/DeploymentFiles.h"
#include "base/OutputTarget.h"
#include "library/AuditChain.h"
#include "library/LibraryConnection.h"
#include "library/LibraryPrivate.h"
#include "library/LibrarySchema.h"
#include "library/PackedBytes.h"
#include "library/RowBinding.h"
#include "library/StoredDownload.h"
#include "model/ModelCodes.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVariant>

#include <algorithm>
#include <map>

#include <pwd.h>
#include <unistd.h>

namespace Library {

namespace {
// A missing value becomes a null that still has the type double, which is bound as SQL NULL and
// not as 0.
QVariant OptionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QVariant::Double);
}

QVariant OptionalTime(const std::optional<DeviceTime> &time)
{
    return time ? QVariant(qint64(*time)) : QVariant(QVariant::LongLong);
}

// Qt keeps connections by name for the whole process, so each opened library needs a name of its
// own. The counter is atomic because libraries may be opened on different threads.
QAtomicInteger<quint64> connectionCounter;

// Only an empty database becomes a library, and only when creating is allowed:
// another program's tables are never touched.
bool AdoptableLibrary(QSqlDatabase &db, const LibraryAddress &address, bool create, QString &error)
{
    // A version above 0 is a library already, and -1 means the error is set. Only 0, a database
    // without a schema version, needs the look at its tables below.
    const int version = LibrarySchemaVersion(db, error);
    if (version != 0)
        return version > 0;
    const QStringList tables = db.tables();
    if (tables.isEmpty() && create)
        return true;
    error = tables.isEmpty()
                ? QStringLiteral("no library at %1").arg(LibraryPlace(address))
                : QStringLiteral("%1 is no logger library: it holds other tables").arg(LibraryPlace(address));
    return false;
}
} // namespace

// These names are stored in the audit rows and compared as text by AddSignatures() and
// CollectBindings(). Changing one would leave the rows already written unrecognised.
QString AuditKindName(AuditKind kind)
{
    switch (kind) {
    case AuditKind::Download:
        return QStringLiteral("download");
    case AuditKind::SettingsWrite:
        return QStringLiteral("settings-write");
    case AuditKind::StorageCommand:
        return QStringLiteral("storage-command");
    case AuditKind::FactoryWrite:
        return QStringLiteral("factory-write");
    case AuditKind::ReportIssued:
        return QStringLiteral("report-issued");
    case AuditKind::ReportSigned:
        return QStringLiteral("report-signed");
    case AuditKind::FileOpened:
        return QStringLiteral("file-opened");
    case AuditKind::Import:
        return QStringLiteral("import");
    case AuditKind::Export:
        return QStringLiteral("export");
    case AuditKind::OutputFailed:
        return QStringLiteral("output-failed");
    case AuditKind::AuditReviewed:
        return QStringLiteral("audit-reviewed");
    case AuditKind::Migration:
        return QStringLiteral("migration");
    }
    return QString();
}

// Writes the form that Parse() reads: the row number, a colon, then the hash.
QString ChainHead::Text() const
{
    return QStringLiteral("%1:%2").arg(seq).arg(hash);
}

std::optional<ChainHead> ChainHead::Parse(const QString &text)
{
    // Eighteen digits at most keep the number below 10^18, within the range of qint64, so
    // toLongLong() below cannot overflow. The hash must be 64 lowercase hex digits, the length of
    // a SHA-256.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}):([0-9a-f]{64})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return ChainHead{match.captured(1).toLongLong(), match.captured(2)};
}

QStringList AuditKindNames()
{
    QStringList names;
    // Walks the numeric values from Download to Migration, so the kinds must stay consecutive with
    // these two at the ends; a kind added after Migration would be left out.
    for (int kind = int(AuditKind::Download); kind <= int(AuditKind::Migration); ++kind)
        names << AuditKindName(AuditKind(kind));
    return names;
}

// Lists the serials that a typed text may stand for, beginning with the text itself, trimmed and
// in lower case. For "1234" that is followed by "001234" behind the prefix of each of the three
// models.
QStringList SerialCandidates(const QString &typed)
{
    const QString text = typed.trimmed().toLower();
    QStringList candidates{text};
    // More than six digits or any other character means the text is not a bare number, and it is
    // then the only candidate.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,6}$"));
    if (number.match(text).hasMatch()) {
        const QString padded = text.rightJustified(6, QLatin1Char('0'));
        for (const quint32 model : {ModelUsb, ModelUsbAlarm, ModelUsbProfile})
            candidates << SerialPrefix(model) + padded;
    }
    return candidates;
}

Actor Actor::Current()
{
    Actor actor;
    // Uses the effective user, the one whose rights the process runs with. A user id without an
    // account entry is recorded as its number, so the name is never left empty.
    if (const passwd *entry = getpwuid(geteuid()))
        actor.user = QString::fromLocal8Bit(entry->pw_name);
    else
        actor.user = QString::number(geteuid());
    actor.host = QSysInfo::machineHostName();
    return actor;
}

// Returns null with error when any step fails. The half-opened library is then destroyed on
// return, and its destructor closes the connection and removes its name.
std::unique_ptr<LoggerLibrary> LoggerLibrary::Open(const QString &uri, QString &error, OpenMode mode)
{
    LibraryAddress address;
    if (!ParseLibraryAddress(uri, address, error))
        return nullptr;
    std::unique_ptr<LoggerLibrary> library(new LoggerLibrary);
    library->d = std::make_unique<Private>();
    library->d->uri = uri;
    library->d->backend = address.backend;
    library->d->connectionName =
        QStringLiteral("tevrok-library-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    const bool create = mode == OpenMode::CreateOrMigrate;
    // The chain stops at the first step that fails, and its order matters: AdoptableLibrary() must
    // refuse another program's database before the steps after it prepare or migrate anything.
    if (!OpenLibraryDatabase(address, library->d->connectionName, library->d->db, create, error) ||
        !AdoptableLibrary(library->d->db, address, create, error) ||
        !PrepareLibraryDatabase(library->d->db, address, error) ||
        !MigrateLibrary(library->d->db, address.backend, LatestSchemaVersion(), error,
                        [&library](int step, QString &stepError) {
                            // Only the step that introduces the binding needs more than SQL: the
                            // rows stored before it have to be hashed and recorded. This happens
                            // inside the migration's transaction.
                            return step != RowBindingStep || library->BindEarlierRows(stepError);
                        }))
        return nullptr;
    return library;
}

// A library/uri set in the deployment's ini file comes first; a missing file or an empty entry
// leads to the SQLite file in the user's data folder.
QString LoggerLibrary::ConfiguredUri()
{
    const QString ini = FindDeploymentFile(QStringLiteral("tevrok-vialto.ini"));
    if (!ini.isEmpty()) {
        const QString uri =
            QSettings(ini, QSettings::IniFormat).value(QStringLiteral("library/uri")).toString();
        if (!uri.isEmpty())
            return uri;
    }
    // Every program of the suite shares one library, whatever its own name.
    return QStringLiteral("sqlite:") +
           QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
               .filePath("tevrok-vialto/library.sqlite");
}

LoggerLibrary::~LoggerLibrary()
{
    if (!d)
        return;
    // Copied first, because the name is needed after the connection is gone. Qt wants no query or
    // database handle left when a connection is removed, so the prepared statements go first, then
    // the handle, then the name.
    const QString name = d->connectionName;
    d->prepared.clear();
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString LoggerLibrary::Uri() const
{
    return d->uri;
}

// Only SQLite keeps the library in local files; for PostgreSQL there is nothing an output could
// overwrite.
QStringList LoggerLibrary::OwnFiles() const
{
    return d->backend == Backend::Sqlite ? OutputTarget::SqliteFiles(d->db.databaseName()) : QStringList();
}

// Stores the bytes once, however often they come in, and adds an audit row each time. Returns the
// id of the new or already stored download, or no value with error and, if asked for, the kind of
// failure.
std::optional<qint64> LoggerLibrary::StoreDownload(const QByteArray &bytes, AuditKind why, QString &error,
                                                   DeviceTime fileTime, StoreFailure *failure)
{
    StoreFailure ignored = StoreFailure::None;
    StoreFailure &outcome = failure ? *failure : ignored;
    // Holds the failure that a return from this point on would mean, so the early returns need not
    // set it: BadBytes until the decoding has succeeded, Library until the commit, then None.
    outcome = StoreFailure::BadBytes;
    if (why != AuditKind::Download && why != AuditKind::Import) {
        error = QStringLiteral("a download is stored as a download or an import");
        return std::nullopt;
    }
    DecodedDownload decoded;
    // Decoding and packing come before the transaction, so unreadable bytes never reach the
    // database and other writers do not wait for this work.
    if (!DecodeStoredDownload(bytes, fileTime, decoded, error))
        return std::nullopt;
    outcome = StoreFailure::Library;
    const QString sha256 = Sha256Hex(bytes);
    const std::optional<QByteArray> packed = PackBytes(bytes);
    if (!packed) {
        error = QStringLiteral("the download could not be packed");
        return std::nullopt;
    }
    // The tail is read under the write lock. No other writer can append in between, so tail.seq +
    // 1 is still the number of the audit row when it is added below.
    WriteTransaction transaction(d->db, d->backend);
    AuditTail tail;
    if (!transaction.Begun(error) || !ReadAuditTail(tail, error))
        return std::nullopt;
    // The row names the audit row appended below, which binds it.
    QVariantList columns{QVariant(sha256),
                         QVariant(decoded.kind),
                         QVariant(qint64(decoded.model)),
                         Text(decoded.serialText),
                         Text(decoded.firmware),
                         QVariant(UtcNowText()),
                         QVariant(qint64(decoded.loggerTime)),
                         QVariant(decoded.sessions),
                         QVariant(decoded.values),
                         OptionalTime(decoded.firstValue),
                         OptionalTime(decoded.lastValue),
                         QVariant(decoded.violations ? 1 : 0),
                         OptionalValue(decoded.minimum),
                         OptionalValue(decoded.maximum),
                         Text(d->actor.host),
                         Text(d->actor.user),
                         QVariant(tail.seq + 1)};
    // One statement for a new download, which is the usual case; a known one is looked up after.
    QSqlQuery *query = d->Run(
        "INSERT INTO downloads (sha256, kind, model, serial, firmware, stored_at, logger_time, sessions,"
        " value_count, first_value, last_value, violations, minimum, maximum, workstation, os_user, "
        "audit_seq,"
        " bytes, packed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (sha256) DO NOTHING RETURNING id",
        columns + QVariantList{QVariant(*packed), QVariant(int(Packing::Zstd))}, error);
    if (!query)
        return std::nullopt;
    // On a conflict the insert does nothing and RETURNING yields no row, so an empty result means
    // that a download with this SHA-256 is already there.
    const bool known = !query->next();
    qint64 id = known ? 0 : query->value(0).toLongLong();
    // The id has been read by now; finishing releases the result before further statements run in
    // the same transaction.
    query->finish();
    QJsonObject details{{"download", id}, {"kind", decoded.kind}, {"already_stored", known}};
    if (known) {
        query = d->Run("SELECT id FROM downloads WHERE sha256 = ?", {sha256}, error);
        if (!query)
            return std::nullopt;
        if (!query->next()) {
            error = Failed(*query);
            return std::nullopt;
        }
        id = query->value(0).toLongLong();
        query->finish();
        // Replaces the 0 entered above. These details carry no "row", so Verify() takes no new
        // binding from a download stored again.
        details.insert("download", id);
    } else {
        // With the id in front, the values line up with DownloadRowColumns(). The packed bytes
        // were added only for the insert and are not part of the row's hash; the sha256 column
        // stands for them.
        columns.prepend(id);
        const QJsonObject row = RowObject(DownloadRowColumns(), columns);
        details.insert("row", row);
        details.insert("row_sha256", RowSha256(DownloadRowColumns(), row));
    }
    // The download and its audit row share the transaction, so either both are stored or neither
    // is.
    if (!AppendAudit({why, decoded.serialText, sha256, details}, error, &tail) || !transaction.Commit(error))
        return std::nullopt;
    outcome = StoreFailure::None;
    return id;
}

// Records an issued report and the audit row that binds it, in one transaction like
// StoreDownload(). The table keeps hashes and paths of the two files, not their contents.
bool LoggerLibrary::RecordReport(qint64 downloadId, const QByteArray &textBytes, const QByteArray &pdfBytes,
                                 const QJsonObject &options, const QString &textPath, const QString &pdfPath,
                                 QString &error)
{
    const QString textSha = Sha256Hex(textBytes), pdfSha = Sha256Hex(pdfBytes);
    // The data hash starts out as that of the PDF and is replaced by the download's own when the
    // report has one.
    AuditEvent event{AuditKind::ReportIssued, QString(), pdfSha, {}};
    // An id of 0 stands for a report without a download. Any other id must exist, or nothing is
    // recorded.
    if (downloadId != 0) {
        const std::optional<DownloadSummary> download = Download(downloadId, error);
        if (!download)
            return false;
        event.serialText = download->serialText;
        event.dataSha256 = download->sha256;
    }
    const QString optionsText = QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact));
    WriteTransaction transaction(d->db, d->backend);
    AuditTail tail;
    if (!transaction.Begun(error) || !ReadAuditTail(tail, error))
        return false;
    // The order has to match both the insert below and, once the id is put in front,
    // ReportRowColumns(). A report without a download gets NULL, not 0, as its download_id.
    QVariantList columns{downloadId != 0 ? QVariant(downloadId) : QVariant(QVariant::LongLong),
                         QVariant(UtcNowText()),
                         Text(d->actor.user),
                         Text(d->actor.host),
                         QVariant(textSha),
                         QVariant(pdfSha),
                         QVariant(optionsText),
                         Text(textPath),
                         Text(pdfPath),
                         QVariant(tail.seq + 1)};
    QSqlQuery *query = d->Run(
        "INSERT INTO reports (download_id, at, os_user, host, text_sha256, pdf_sha256, options, text_path,"
        " pdf_path, audit_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        columns, error);
    if (!query)
        return false;
    if (!query->next()) {
        error = Failed(*query);
        return false;
    }
    const qint64 reportId = query->value(0).toLongLong();
    query->finish();
    columns.prepend(reportId);
    const QJsonObject row = RowObject(ReportRowColumns(), columns);
    // Verify() reads "report", "row" and "row_sha256" to bind the stored row; without "row" the
    // report would count as unrecorded.
    event.details = QJsonObject{{"report", reportId},
                                {"download", downloadId},
                                {"text_sha256", textSha},
                                {"pdf_sha256", pdfSha},
                                {"options", options},
                                {"text_path", textPath},
                                {"pdf_path", pdfPath},
                                {"row", row},
                                {"row_sha256", RowSha256(ReportRowColumns(), row)}};
    return AppendAudit(event, error, &tail) && transaction.Commit(error);
}

bool LoggerLibrary::RecordReportFiles(qint64 downloadId, const QJsonObject &options, const QString &textPath,
                                      const QString &pdfPath, QString &error)
{
    // The hashes are taken from the files as they are on disk at this moment, so both must be
    // completely written before this is called.
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    return RecordReport(downloadId, bytes(textPath), bytes(pdfPath), options, textPath, pdfPath, error);
}

} // namespace Library
