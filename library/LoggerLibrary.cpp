#include "library/LoggerLibrary.h"

#include "base/Sha256.h"

#include "base/DeploymentFiles.h"
#include "base/OutputTarget.h"
#include "library/AuditChain.h"
#include "library/LibraryConnection.h"
#include "library/LibrarySchema.h"
#include "library/PackedBytes.h"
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
const char AuditColumns[] = "seq, at, kind, os_user, host, serial, data_sha256, details, previous_hash, hash";

AuditRow AuditRowOf(const QSqlQuery &row)
{
    return AuditRow{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                    row.value(3).toString(),   row.value(4).toString(), row.value(5).toString(),
                    row.value(6).toString(),   row.value(7).toString(), row.value(8).toString(),
                    row.value(9).toString()};
}

const char DownloadColumns[] =
    "id, sha256, kind, model, serial, firmware, stored_at, logger_time, sessions, value_count,"
    " first_value, last_value, violations, minimum, maximum, workstation, os_user";

std::optional<QByteArray> Unpacked(const QSqlQuery &query, int bytesColumn, int packedColumn)
{
    return UnpackBytes(query.value(bytesColumn).toByteArray(), query.value(packedColumn).toInt());
}

QString Unreadable(qint64 id)
{
    return QStringLiteral("download %1: its stored bytes do not unpack").arg(id);
}

QString UtcNowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Empty, never NULL: the text columns are NOT NULL and hashed as stored.
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString Failed(const QSqlQuery &query)
{
    return query.lastError().text().simplified();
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

// The logger time at the start of the day, for the date filters.
qint64 DayStart(const QDate &date)
{
    DeviceTime time = 0;
    DateTimeToDeviceTime(DeviceDateTime(date, QTime(0, 0)), time);
    return time;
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
    error = tables.isEmpty() ? QStringLiteral("no library at %1").arg(LibraryPlace(address))
                             : QStringLiteral("%1 is no logger library: it holds other tables")
                                   .arg(LibraryPlace(address));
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
    for (int kind = int(AuditKind::Download); kind <= int(AuditKind::OutputFailed); ++kind)
        names << AuditKindName(AuditKind(kind));
    return names << QStringLiteral("migration");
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

struct LoggerLibrary::Private
{
    QString uri;
    QString connectionName;
    Backend backend = Backend::Sqlite;
    QSqlDatabase db;
    Actor actor = Actor::Current();
    std::map<QString, QSqlQuery> prepared;

    // The statements of every write are prepared once a connection: the PostgreSQL
    // driver would otherwise prepare and drop each on the server at every call.
    // Null with error when the statement fails; it is then prepared afresh next time.
    QSqlQuery *Run(const char *statement, const QVariantList &values, QString &error)
    {
        const QString key = QString::fromLatin1(statement);
        auto it = prepared.find(key);
        if (it == prepared.end()) {
            QSqlQuery query(db);
            if (!query.prepare(key)) {
                error = Failed(query);
                return nullptr;
            }
            it = prepared.emplace(key, query).first;
        }
        QSqlQuery &query = it->second;
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (query.exec())
            return &query;
        error = Failed(query);
        prepared.erase(it);
        return nullptr;
    }
};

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
        !MigrateLibrary(library->d->db, address.backend, LatestSchemaVersion(), error))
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

bool LoggerLibrary::AppendAudit(const AuditEvent &event, QString &error)
{
    QSqlQuery *last = d->Run("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1", {}, error);
    if (!last)
        return false;
    AuditRow row;
    row.seq = 1;
    row.previousHash = AuditGenesisHash();
    if (last->next()) {
        row.seq = last->value(0).toLongLong() + 1;
        row.previousHash = last->value(1).toString();
    }
    last->finish();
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

QVector<AuditRow> LoggerLibrary::AuditRows(const AuditQuery &filter, QString &error) const
{
    QStringList conditions;
    QVariantList bound;
    if (!filter.serialText.isEmpty())
        conditions << SerialCondition(filter.serialText, bound);
    // The times are ISO 8601 UTC texts, which sort as the times they name.
    if (filter.from.isValid()) {
        conditions << "at >= ?";
        bound << QDateTime(filter.from, QTime(0, 0), Qt::UTC).toString(Qt::ISODateWithMs);
    }
    if (filter.to.isValid()) {
        conditions << "at < ?";
        bound << QDateTime(filter.to.addDays(1), QTime(0, 0), Qt::UTC).toString(Qt::ISODateWithMs);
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
                                                   DeviceTime fileTime)
{
    if (why != AuditKind::Download && why != AuditKind::Import) {
        error = QStringLiteral("a download is stored as a download or an import");
        return std::nullopt;
    }
    DecodedDownload decoded;
    if (!DecodeStoredDownload(bytes, fileTime, decoded, error))
        return std::nullopt;
    const QString sha256 = Sha256Hex(bytes);
    const std::optional<QByteArray> packed = PackBytes(bytes);
    if (!packed) {
        error = QStringLiteral("the download could not be packed");
        return std::nullopt;
    }
    WriteTransaction transaction(d->db, d->backend);
    if (!transaction.Begun(error))
        return std::nullopt;
    // One statement for a new download, which is the usual case; a known one is looked up after.
    QSqlQuery *query = d->Run(
        "INSERT INTO downloads (sha256, kind, bytes, packed, model, serial, firmware, stored_at, logger_time,"
        " sessions, value_count, first_value, last_value, violations, minimum, maximum, workstation, os_user)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (sha256) DO NOTHING "
        "RETURNING id",
        {QVariant(sha256), QVariant(decoded.kind), QVariant(*packed), QVariant(int(Packing::Zstd)),
         QVariant(qint64(decoded.model)), Text(decoded.serialText), Text(decoded.firmware),
         QVariant(UtcNowText()), QVariant(qint64(decoded.loggerTime)), QVariant(decoded.sessions),
         QVariant(decoded.values), OptionalTime(decoded.firstValue), OptionalTime(decoded.lastValue),
         QVariant(decoded.violations ? 1 : 0), OptionalValue(decoded.minimum), OptionalValue(decoded.maximum),
         Text(d->actor.host), Text(d->actor.user)},
        error);
    if (!query)
        return std::nullopt;
    const bool known = !query->next();
    qint64 id = known ? 0 : query->value(0).toLongLong();
    query->finish();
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
    }
    const QJsonObject details{{"download", id}, {"kind", decoded.kind}, {"already_stored", known}};
    if (!AppendAudit({why, decoded.serialText, sha256, details}, error) || !transaction.Commit(error))
        return std::nullopt;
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
        bound << DayStart(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << "first_value < ?";
        bound << DayStart(filter.to.addDays(1));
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
    if (!transaction.Begun(error))
        return false;
    QSqlQuery *query = d->Run(
        "INSERT INTO reports (download_id, at, os_user, host, text_sha256, pdf_sha256, options, text_path,"
        " pdf_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        {downloadId != 0 ? QVariant(downloadId) : QVariant(QVariant::LongLong), QVariant(UtcNowText()),
         Text(d->actor.user), Text(d->actor.host), QVariant(textSha), QVariant(pdfSha), QVariant(optionsText),
         Text(textPath), Text(pdfPath)},
        error);
    if (!query)
        return false;
    if (!query->next()) {
        error = Failed(*query);
        return false;
    }
    const qint64 reportId = query->value(0).toLongLong();
    query->finish();
    event.details = QJsonObject{{"report", reportId},   {"download", downloadId}, {"text_sha256", textSha},
                                {"pdf_sha256", pdfSha}, {"options", options},     {"text_path", textPath},
                                {"pdf_path", pdfPath}};
    return AppendAudit(event, error) && transaction.Commit(error);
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

VerifyResult LoggerLibrary::Verify() const
{
    VerifyResult result;
    const auto problem = [&result](const QString &text) {
        result.ok = false;
        result.problems << text;
    };
    QSqlQuery audit(d->db);
    audit.setForwardOnly(true);
    if (!audit.exec(QStringLiteral("SELECT %1 FROM audit ORDER BY seq").arg(AuditColumns))) {
        problem(Failed(audit));
        return result;
    }
    QVector<AuditRow> rows;
    while (audit.next())
        rows << AuditRowOf(audit);
    const QString chainBreak = FirstAuditBreak(rows);
    if (!chainBreak.isEmpty())
        problem(chainBreak);
    QSqlQuery downloads(d->db);
    downloads.setForwardOnly(true);
    if (!downloads.exec("SELECT id, sha256, bytes, packed FROM downloads ORDER BY id")) {
        problem(Failed(downloads));
        return result;
    }
    while (downloads.next()) {
        const qint64 id = downloads.value(0).toLongLong();
        const std::optional<QByteArray> bytes = Unpacked(downloads, 2, 3);
        if (!bytes)
            problem(Unreadable(id));
        else if (Sha256Hex(*bytes) != downloads.value(1).toString())
            problem(QStringLiteral("download %1: its bytes no longer match its SHA-256").arg(id));
    }
    return result;
}

} // namespace Library
