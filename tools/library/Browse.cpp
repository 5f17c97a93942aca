// list, show and audit: what the library holds and what was done with it.

#include "LibraryTool.h"
#include "base/OutputTarget.h"
#include "library/AuditText.h"
#include "model/DurableFile.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

using namespace Library;

// Writes UTF-8 whatever the locale. The temporary bytes behind qUtf8Printable live until the end
// of the full expression, so the pointer must not be kept in a variable.
void Print(const QString &text)
{
    std::fputs(qUtf8Printable(text), stdout);
}

// QJsonDocument takes only an array or an object at the top; a value that is neither turns into an
// empty object here.
void PrintJson(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Print(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

namespace {
// YYYY-MM-DD with an optional THH:MM[:SS] (or a blank for the T); a date alone
// is the start of its day, or its end for an upper bound.
bool ParseBound(const QString &text, bool upper, QDateTime &bound)
{
    // Groups 4 and 5 come together or not at all, and group 6 needs them, so "10" alone as a time
    // does not match. The digits are only counted here; a month of 13 gets through and is stopped
    // by isValid() below.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const bool hasTime = !match.captured(4).isEmpty(), hasSeconds = !match.captured(6).isEmpty();
    // A group that took no part is an empty string, and toInt() makes it 0, so a date alone starts
    // at 00:00:00.
    QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    // As an upper bound, 2024-05-01 becomes 23:59:59.999 of that day, 10:30 becomes 10:30:59.999
    // and 10:30:15 becomes 10:30:15.999. The parts not given are zero at this point, so the sum
    // cannot pass midnight and wrap.
    if (upper) // the last millisecond of the day, minute or second given
        time = time.addMSecs(hasSeconds ? 999 : hasTime ? 59999 : 86399999);
    // Without a time spec QDateTime takes this as local time, so the bounds follow the clock of
    // the machine running the tool.
    bound = QDateTime(date, time);
    return true;
}

// Used for list --json and for both forms of show, so a key changed here changes all three.
// Without values the minimum and maximum are null, since a 0 there would read as a measurement.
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

// One line of seven tab-separated columns; a download with violations gets an eighth. Scripts that
// split on tabs depend on this order.
QString LineOf(const DownloadSummary &d)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6 values\t%7 - %8%9\n")
        .arg(d.id)
        .arg(d.storedAt.toString(Qt::ISODate), ToolFiles::Printable(d.serialText), d.kind)
        .arg(d.model)
        .arg(d.values)
        .arg(d.firstValue, d.lastValue, d.violations ? QStringLiteral("\tviolations") : QString());
}
} // namespace

// An option that is not given leaves its bound untouched, so callers pass in default, null times
// and those stay null. A bad --from stops the check before --to is parsed.
int ReadDateRange(const LibraryTool &tool, QDateTime &from, QDateTime &to)
{
    const bool good =
        (!tool.parser.isSet(tool.o.from) || ParseBound(tool.parser.value(tool.o.from), false, from)) &&
        (!tool.parser.isSet(tool.o.to) || ParseBound(tool.parser.value(tool.o.to), true, to));
    return good ? ToolExit::Good
                : ToolExit::Usage("--from and --to take a date as YYYY-MM-DD, optionally with THH:MM");
}

int ListDownloads(const LibraryTool &tool)
{
    DownloadQuery query;
    query.serialText = tool.parser.value(tool.o.serial);
    query.violationsOnly = tool.parser.isSet(tool.o.violations);
    if (const int bad = ReadDateRange(tool, query.from, query.to); bad != ToolExit::Good)
        return bad;
    QString error;
    // Failure shows in error and not in the result: an empty vector with an empty error is a good
    // answer with no matches.
    const QVector<DownloadSummary> downloads = tool.library.Downloads(query, error);
    if (!error.isEmpty())
        return ToolExit::Fail(ToolExit::Unavailable, error);
    // Text lines go out as the loop runs, but JSON has to be one document, so its rows are
    // gathered and printed at the end; no matches print an empty array.
    QJsonArray array;
    for (const DownloadSummary &d : downloads) {
        if (tool.parser.isSet(tool.o.json))
            array << JsonOf(d);
        else
            Print(LineOf(d));
    }
    if (tool.parser.isSet(tool.o.json))
        PrintJson(array);
    return ToolExit::Good;
}

int ShowDownload(const LibraryTool &tool, qint64 id)
{
    QString error;
    const std::optional<DownloadSummary> d = tool.library.Download(id, error);
    if (!d)
        return ToolExit::Fail(ToolExit::Unavailable, error);
    const QJsonObject json = JsonOf(*d);
    if (tool.parser.isSet(tool.o.json)) {
        PrintJson(json);
        return ToolExit::Good;
    }
    // QJsonObject keeps its keys sorted, so the lines come out in alphabetical order and not in
    // the order of JsonOf. A null minimum or maximum prints as an empty text.
    for (auto it = json.begin(); it != json.end(); ++it)
        Print(QStringLiteral("%1: %2\n")
                  .arg(it.key(), ToolFiles::Printable(it.value().toVariant().toString())));
    return ToolExit::Good;
}

namespace {
// The details are stored as JSON text and are parsed so that they nest as an object instead of a
// quoted string. Text that does not parse to an object gives an empty one.
QJsonObject AuditJson(const AuditRow &row)
{
    return {{"seq", row.seq},
            {"time_utc", row.at},
            {"time_local", AuditLocalTime(row)},
            {"user", row.user},
            {"host", row.host},
            {"event", row.kind},
            {"serial", row.serialText},
            {"data_sha256", row.dataSha256},
            {"details", QJsonDocument::fromJson(row.details.toUtf8()).object()},
            {"hash", row.hash}};
}
} // namespace

int ShowAudit(const LibraryTool &tool, const QString &csvFile)
{
    AuditQuery query;
    query.serialText = tool.parser.value(tool.o.serial);
    query.kind = tool.parser.value(tool.o.event);
    if (const int bad = ReadDateRange(tool, query.from, query.to); bad != ToolExit::Good)
        return bad;
    // Checked before the library is asked, so that a mistyped kind is a usage error and does not
    // look like a trail without such rows.
    if (!query.kind.isEmpty() && !AuditKindNames().contains(query.kind))
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "--event принимает одно из: %1, а не \"%2\"")
                .arg(AuditKindNames().join(QStringLiteral(", ")), query.kind));
    QString error;
    const QVector<AuditRow> rows = tool.library.AuditRows(query, error);
    if (!error.isEmpty())
        return ToolExit::Fail(ToolExit::Unavailable, error);
    if (tool.parser.isSet(tool.o.report))
        return ReviewAudit(tool, query, rows);
    // The rows were read before this export is recorded, so the export's own audit row is not
    // among them. If the file cannot be written, the command ends with that code and lists
    // nothing.
    if (!csvFile.isEmpty()) {
        const int written =
            WriteRecordedOutput(tool, csvFile, AuditCsv(rows),
                                {AuditKind::Export, query.serialText, QString(),
                                 QJsonObject{{"format", "audit-csv"}, {"rows", rows.size()}}});
        if (written != ToolExit::Good)
            return written;
    }
    QJsonArray array;
    for (const AuditRow &row : rows) {
        if (tool.parser.isSet(tool.o.json)) {
            array << AuditJson(row);
            continue;
        }
        QStringList fields{QString::number(row.seq),  row.at,   AuditLocalTime(row),
                           row.user + '@' + row.host, row.kind, row.serialText,
                           AuditDetailsText(row),     row.hash};
        // Each field is cleaned before the join; doing it on the finished line would put the
        // separating tabs through Printable as well.
        for (QString &field : fields)
            field = ToolFiles::Printable(field);
        Print(fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    }
    if (tool.parser.isSet(tool.o.json))
        PrintJson(array);
    return ToolExit::Good;
}
