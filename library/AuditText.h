#pragma once

// The audit trail as people read it and as a spreadsheet takes it, the same
// in the library tool and in the window.

#include "library/AuditChain.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Library {

// A write's changes as "KEY: old -> new; ..." followed by the rest of the
// details as compact JSON (noChange when the write changed nothing); any
// other row's details as stored.
QString AuditDetailsText(const AuditRow &row, const QString &noChange = QStringLiteral("no change"));
// The row's time in this computer's zone, ISO 8601 without milliseconds.
QString AuditLocalTime(const AuditRow &row);
// A header line and one line per row: seq, time_utc, time_local, user, host,
// event, serial, details, data_sha256, hash. RFC 4180 quoting, UTF-8, CR LF.
QByteArray AuditCsv(const QVector<AuditRow> &rows);

} // namespace Library
