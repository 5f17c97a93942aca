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
const char DownloadColumns[] =
    "id, sha256, kind, model, serial, firmware, stored_at, logger_time, sessions, value_count,"
    " first_value, last_value, violations, minimum, maximum, workstation, os_user";

QString UtcNowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Empty, never NULL: the text columns are NOT NULL and hashed as stored.
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString OptionalTimeText(const QVariant &time)
{
    return time.isNull() ? QString() : DeviceTimeText(DeviceTime(time.toLongLong()));
}

DownloadSummary SummaryOf(const QSqlQuery &row)
{
    DownloadSummary summary;
    summary.id = row.value(0).toLongLong();
    summary.sha256 = row.value(1).toString();
    summary.kind = row.value(2).toString();
    summary.model = row.value(3).toUInt();
    summary.serialText = row.value(4).toString();
    summary.firmware = row.value(5).toString();
    summary.storedAt = QDateTime::fromString(row.value(6).toString(), Qt::ISODateWithMs);
    summary.loggerTime = OptionalTimeText(row.value(7));
    summary.loggerClock = DeviceTime(row.value(7).toLongLong());
    summary.sessions = row.value(8).toInt();
    summary.values = row.value(9).toInt();
    summary.firstValue = OptionalTimeText(row.value(10));
    summary.lastValue = OptionalTimeText(row.value(11));
    summary.violations = row.value(12).toInt() != 0;
    summary.minimum = row.value(13).toDouble();
    summary.maximum = row.value(14).toDouble();
    summary.workstation = row.value(15).toString();
    summary.user = row.value(16).toString();
    return summary;
}

QVariant OptionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QVariant::Double);
}

QVariant OptionalTime(const std::optional<DeviceTime> &time)
{
    return time ? QVariant(qint64(*time)) : QVariant(QVariant::LongLong);
}

// The logger's clock counts seconds of its own calendar since 1970 with no zone: the
// bound's fields read that way, for any year (a bound beyond the clock's range still compares).
qint64 LoggerClockSeconds(const QDateTime &bound)
{
    return QDateTime(bound.date(), bound.time(), Qt::UTC).toSecsSinceEpoch();
}

QString AuditTimeText(const QDateTime &bound)
{
    return bound.toUTC().toString(Qt::ISODateWithMs);
}

// "serial IN (?, ...)" for a serial as typed, its values appended to bound.
QString SerialCondition(const QString &typed, QVariantList &bound)
{
    const QStringList candidates = SerialCandidates(typed);
    for (const QString &candidate : candidates)
        bound << candidate;
    QStringList marks;
    for (int i = 0; i < candidates.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("serial IN (%1)").arg(marks.join(QStringLiteral(", ")));
}

QAtomicInteger<quint64> connectionCounter;

// Only an empty database becomes a library, and only when creating is allowed:
// another program's tables are never touched.
bool AdoptableLibrary(QSqlDatabase &db, const LibraryAddress &address, bool create, QString &error)
{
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
    case AuditKind::FileOpened:
        return QStringLiteral("file-opened");
    case AuditKind::Import:
        return QStringLiteral("import");
    case AuditKind::Export:
        return QStringLiteral("export");
    case AuditKind::OutputFailed:
        return QStringLiteral("output-failed");
    case AuditKind::Migration:
        return QStringLiteral("migration");
    }
    return QString();
}

QString ChainHead::Text() const
{
    return QStringLiteral("%1:%2").arg(seq).arg(hash);
}

std::optional<ChainHead> ChainHead::Parse(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}):([0-9a-f]{64})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return ChainHead{match.captured(1).toLongLong(), match.captured(2)};
}

QStringList AuditKindNames()
{
    QStringList names;
    for (int kind = int(AuditKind::Download); kind <= int(AuditKind::Migration); ++kind)
        names << AuditKindName(AuditKind(kind));
    return names;
}

QStringList SerialCandidates(const QString &typed)
{
    const QString text = typed.trimmed().toLower();
    QStringList candidates{text};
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
    if (const passwd *entry = getpwuid(geteuid()))
        actor.user = QString::fromLocal8Bit(entry->pw_name);
    else
        actor.user = QString::number(geteuid());
    actor.host = QSysInfo::machineHostName();
    return actor;
}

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
    if (!OpenLibraryDatabase(address, library->d->connectionName, library->d->db, create, error) ||
        !AdoptableLibrary(library->d->db, address, create, error) ||
        !PrepareLibraryDatabase(library->d->db, address, error) ||
        !MigrateLibrary(library->d->db, address.backend, LatestSchemaVersion(), error,
                        [&library](int step, QString &stepError) {
                            return step != RowBindingStep || library->BindEarlierRows(stepError);
                        }))
        return nullptr;
    return library;
}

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

QStringList LoggerLibrary::OwnFiles() const
{
    return d->backend == Backend::Sqlite ? OutputTarget::SqliteFiles(d->db.databaseName()) : QStringList();
}

struct LoggerLibrary::AuditTail
{
    qint64 seq = 0;
    QString hash = AuditGenesisHash();
};

bool LoggerLibrary::ReadAuditTail(AuditTail &tail, QString &error)
{
    QSqlQuery *last = d->Run("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1", {}, error);
    if (!last)
        return false;
    tail = AuditTail();
    if (last->next())
        tail = AuditTail{last->value(0).toLongLong(), last->value(1).toString()};
    last->finish();
    return true;
}

bool LoggerLibrary::AppendAudit(const AuditEvent &event, QString &error, const AuditTail *knownTail)
{
    AuditTail tail;
    if (knownTail)
        tail = *knownTail;
    else if (!ReadAuditTail(tail, error))
        return false;
    AuditRow row;
    row.seq = tail.seq + 1;
    row.previousHash = tail.hash;
    row.at = UtcNowText();
    row.kind = AuditKindName(event.kind);
    row.user = d->actor.user;
    row.host = d->actor.host;
    row.serialText = event.serialText;
    row.dataSha256 = event.dataSha256;
    row.details = QString::fromUtf8(QJsonDocument(event.details).toJson(QJsonDocument::Compact));
    row.hash = AuditRowHash(row);
    QVariantList values{row.seq};
    for (const QString &text : {row.at, row.kind, row.user, row.host, row.serialText, row.dataSha256,
                                row.details, row.previousHash, row.hash})
        values << Text(text);
    return d->Run(
               "INSERT INTO audit (seq, at, kind, os_user, host, serial, data_sha256, details, previous_hash,"
               " hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               values, error) != nullptr;
}

namespace {
// Every row of the table, as bound: {"id": row SHA-256}.
std::optional<QJsonObject> RowHashes(QSqlDatabase &db, const char *table, const QVector<BoundColumn> &columns,
                                     QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(ColumnList(columns), table))) {
        error = Failed(query);
        return std::nullopt;
    }
    QJsonObject hashes;
    while (query.next())
        hashes.insert(query.value(0).toString(), RowSha256(columns, RowObject(columns, query)));
    return hashes;
}
} // namespace

bool LoggerLibrary::BindEarlierRows(QString &error)
{
    AuditTail tail;
    if (!ReadAuditTail(tail, error))
        return false;
    const qint64 seq = tail.seq + 1;
    for (const char *table : {"downloads", "reports"}) {
        QSqlQuery bind(d->db);
        bind.prepare(QStringLiteral("UPDATE %1 SET audit_seq = ? WHERE audit_seq IS NULL").arg(table));
        bind.addBindValue(seq);
        if (!bind.exec()) {
            error = Failed(bind);
            return false;
        }
    }
    const std::optional<QJsonObject> downloads = RowHashes(d->db, "downloads", DownloadRowColumns(), error);
    const std::optional<QJsonObject> reports =
        downloads ? RowHashes(d->db, "reports", ReportRowColumns(), error) : std::nullopt;
    if (!reports)
        return false;
    if (downloads->isEmpty() && reports->isEmpty())
        return true;
    const QJsonObject details{
        {"schema", RowBindingStep},
        {"note", "rows stored before stored rows were bound to the audit trail, bound as they were found"},
        {"downloads", *downloads},
        {"reports", *reports}};
    return AppendAudit({AuditKind::Migration, QString(), QString(), details}, error, &tail);
}

QVector<AuditRow> LoggerLibrary::AuditRows(const AuditQuery &filter, QString &error) const
{
    QStringList conditions;
    QVariantList bound;
    if (!filter.serialText.isEmpty())
        conditions << SerialCondition(filter.serialText, bound);
    // The times are ISO 8601 UTC texts, which sort as the times they name.
    if (filter.from.isValid()) {
        conditions << "at >= ?";
        bound << AuditTimeText(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << "at <= ?";
        bound << AuditTimeText(filter.to);
    }
    if (!filter.kind.isEmpty()) {
        conditions << "kind = ?";
        bound << filter.kind;
    }
    QString statement = QStringLiteral("SELECT %1 FROM audit").arg(AuditColumns);
    if (!conditions.isEmpty())
        statement += " WHERE " + conditions.join(" AND ");
    statement += " ORDER BY seq";
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : qAsConst(bound))
        query.addBindValue(value);
    QVector<AuditRow> rows;
    if (!query.exec()) {
        error = Failed(query);
        return rows;
    }
    while (query.next())
        rows << AuditRowOf(query);
    return rows;
}

std::optional<ChainHead> LoggerLibrary::Head(QString &error) const
{
    QSqlQuery query(d->db);
    if (!query.exec("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1")) {
        error = Failed(query);
        return std::nullopt;
    }
    if (!query.next())
        return ChainHead{0, AuditGenesisHash()};
    return ChainHead{query.value(0).toLongLong(), query.value(1).toString()};
}

std::optional<bool> LoggerLibrary::HoldsHead(const ChainHead &head, QString &error) const
{
    if (head.seq == 0)
        return head.hash == AuditGenesisHash();
    QSqlQuery query(d->db);
    query.prepare("SELECT COUNT(*) FROM audit WHERE seq = ? AND hash = ?");
    query.addBindValue(head.seq);
    query.addBindValue(head.hash);
    if (!query.exec() || !query.next()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong() > 0;
}

bool LoggerLibrary::Audit(const AuditEvent &event, QString &error)
{
    WriteTransaction transaction(d->db, d->backend);
    return transaction.Begun(error) && AppendAudit(event, error) && transaction.Commit(error);
}

std::optional<qint64> LoggerLibrary::StoreDownload(const QByteArray &bytes, AuditKind why, QString &error,
                                                   DeviceTime fileTime, StoreFailure *failure)
{
    StoreFailure ignored = StoreFailure::None;
    StoreFailure &outcome = failure ? *failure : ignored;
    outcome = StoreFailure::BadBytes;
    if (why != AuditKind::Download && why != AuditKind::Import) {
        error = QStringLiteral("a download is stored as a download or an import");
        return std::nullopt;
    }
    DecodedDownload decoded;
    if (!DecodeStoredDownload(bytes, fileTime, decoded, error))
        return std::nullopt;
    outcome = StoreFailure::Library;
    const QString sha256 = Sha256Hex(bytes);
    const std::optional<QByteArray> packed = PackBytes(bytes);
    if (!packed) {
        error = QStringLiteral("the download could not be packed");
        return std::nullopt;
    }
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
    const bool known = !query->next();
    qint64 id = known ? 0 : query->value(0).toLongLong();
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
        details.insert("download", id);
    } else {
        columns.prepend(id);
        const QJsonObject row = RowObject(DownloadRowColumns(), columns);
        details.insert("row", row);
        details.insert("row_sha256", RowSha256(DownloadRowColumns(), row));
    }
    if (!AppendAudit({why, decoded.serialText, sha256, details}, error, &tail) || !transaction.Commit(error))
        return std::nullopt;
    outcome = StoreFailure::None;
    return id;
}

QVector<LoggerSummary> LoggerLibrary::Loggers(QString &error) const
{
    QVector<LoggerSummary> loggers;
    QSqlQuery query(d->db);
    if (!query.exec("SELECT serial, MAX(model), MAX(stored_at), MAX(violations), COUNT(*) FROM downloads"
                    " GROUP BY serial ORDER BY MAX(stored_at) DESC, serial")) {
        error = Failed(query);
        return loggers;
    }
    while (query.next())
        loggers << LoggerSummary{query.value(0).toString(), query.value(1).toUInt(),
                                 QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs),
                                 query.value(3).toInt() != 0, query.value(4).toInt()};
    return loggers;
}

QVector<DownloadSummary> LoggerLibrary::Downloads(const DownloadQuery &filter, QString &error) const
{
    QStringList conditions;
    QVariantList bound;
    if (!filter.serialText.isEmpty())
        conditions << SerialCondition(filter.serialText, bound);
    if (filter.from.isValid()) {
        conditions << "last_value >= ?";
        bound << LoggerClockSeconds(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << "first_value <= ?";
        bound << LoggerClockSeconds(filter.to);
    }
    if (filter.violationsOnly)
        conditions << "violations <> 0";
    QString statement = QStringLiteral("SELECT %1 FROM downloads").arg(DownloadColumns);
    if (!conditions.isEmpty())
        statement += " WHERE " + conditions.join(" AND ");
    statement += " ORDER BY stored_at DESC, id DESC";
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : qAsConst(bound))
        query.addBindValue(value);
    QVector<DownloadSummary> downloads;
    if (!query.exec()) {
        error = Failed(query);
        return downloads;
    }
    while (query.next())
        downloads << SummaryOf(query);
    return downloads;
}

// The query stands on the download's row; false with error when there is none.
bool LoggerLibrary::SelectDownload(QSqlQuery &query, const QString &columns, qint64 id, QString &error) const
{
    query.prepare(QStringLiteral("SELECT %1 FROM downloads WHERE id = ?").arg(columns));
    query.addBindValue(id);
    if (!query.exec()) {
        error = Failed(query);
        return false;
    }
    if (!query.next()) {
        error = QStringLiteral("the library holds no download %1").arg(id);
        return false;
    }
    return true;
}

std::optional<DownloadSummary> LoggerLibrary::Download(qint64 id, QString &error) const
{
    QSqlQuery query(d->db);
    if (!SelectDownload(query, DownloadColumns, id, error))
        return std::nullopt;
    return SummaryOf(query);
}

std::optional<qint64> LoggerLibrary::StoredId(const QByteArray &bytes, QString &error) const
{
    QSqlQuery query(d->db);
    query.prepare("SELECT id FROM downloads WHERE sha256 = ?");
    query.addBindValue(Sha256Hex(bytes));
    if (!query.exec()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.next() ? query.value(0).toLongLong() : 0;
}

std::optional<QByteArray> LoggerLibrary::DownloadBytes(qint64 id, QString &error) const
{
    QSqlQuery query(d->db);
    if (!SelectDownload(query, QStringLiteral("bytes, packed"), id, error))
        return std::nullopt;
    std::optional<QByteArray> bytes = Unpacked(query, 0, 1);
    if (!bytes)
        error = Unreadable(id);
    return bytes;
}

bool LoggerLibrary::RecordReport(qint64 downloadId, const QByteArray &textBytes, const QByteArray &pdfBytes,
                                 const QJsonObject &options, const QString &textPath, const QString &pdfPath,
                                 QString &error)
{
    const QString textSha = Sha256Hex(textBytes), pdfSha = Sha256Hex(pdfBytes);
    AuditEvent event{AuditKind::ReportIssued, QString(), pdfSha, {}};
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
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    return RecordReport(downloadId, bytes(textPath), bytes(pdfPath), options, textPath, pdfPath, error);
}

std::optional<bool> LoggerLibrary::ReportRecorded(const QByteArray &pdfBytes, QString &error) const
{
    QSqlQuery query(d->db);
    query.prepare("SELECT COUNT(*) FROM reports WHERE pdf_sha256 = ?");
    query.addBindValue(Sha256Hex(pdfBytes));
    if (!query.exec() || !query.next()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong() > 0;
}

QVector<ArchiveValue> LoggerLibrary::LoggerValues(const QString &serialText, quint32 &model,
                                                  QString &error) const
{
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    query.prepare("SELECT bytes, logger_time, model, packed, id FROM downloads WHERE serial = ? ORDER BY id");
    query.addBindValue(serialText);
    if (!query.exec()) {
        error = Failed(query);
        return {};
    }
    std::map<std::pair<quint32, DeviceTime>, ArchiveValue> united;
    while (query.next()) {
        DecodedDownload decoded;
        QString reason;
        const auto unite = [&united](const ArchiveValue &value) {
            united.emplace(std::make_pair(value.session, value.time), value);
        };
        const std::optional<QByteArray> bytes = Unpacked(query, 0, 3);
        if (!bytes) {
            error = Unreadable(query.value(4).toLongLong());
            return {};
        }
        if (!DecodeStoredDownload(*bytes, DeviceTime(query.value(1).toLongLong()), decoded, reason, unite)) {
            error = reason;
            return {};
        }
        model = decoded.model;
    }
    QVector<ArchiveValue> values;
    values.reserve(int(united.size()));
    for (const auto &entry : united)
        values << entry.second;
    return values;
}

} // namespace Library
