/*
 * Each field is quoted on its own before the join, so a separator inside it can't split it.
 */
#include "base/CsvLine.h"

namespace {
QString CsvField(const QString &text)
{
    for (const QChar c : text) {
        // For example, 5" becomes "5""".
        if (c == '"' || c == ',' || c == '\r' || c == '\n')
            return '"' + QString(text).replace('"', QStringLiteral("\"\"")) + '"';
    }
    return text;
}
} // namespace

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields)
        quoted << CsvField(field);
    return quoted.join(',') + QStringLiteral("\r\n");
}
