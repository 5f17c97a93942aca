/*
 * Puts the outcome of a series into words for programs and for people, counts loggers by outcome,
 * and builds the audit details of one logger from its line and its series. The setting changes
 * come from comparing entry lists made by SettingsFile.
 */
#include "session/SeriesLine.h"

#include <QCoreApplication>

#include <algorithm>

QString SeriesLine::ResultName(Result result)
{
    switch (result) {
    case Result::Configured:
        return QStringLiteral("configured");
    case Result::Refused:
        return QStringLiteral("refused");
    // Failed leaves the switch for the shared return, so a value outside the enumeration reads as
    // failed too.
    case Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString SeriesLine::ResultText(Result result)
{
    switch (result) {
    case Result::Configured:
        return QCoreApplication::translate("SeriesLine", "настроен");
    case Result::Refused:
        return QCoreApplication::translate("SeriesLine", "отказ");
    case Result::Failed:
        break;
    }
    return QCoreApplication::translate("SeriesLine", "сбой");
}

int SeriesRecord::Count(SeriesLine::Result result) const
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [result](const SeriesLine &line) { return line.result == result; }));
}

QJsonObject SeriesAuditDetails(const SeriesLine &line, const SeriesRecord &series)
{
    // When the earlier settings are unknown, the old side is an empty list: each non-empty setting
    // then appears with an empty old value. Model and error are widened because QJsonValue has no
    // unsigned constructor.
    QJsonObject details{
        {"series", series.id},
        {"template", series.templateSha256},
        {"model", qint64(line.model)},
        {"result", line.ResultName()},
        {"written", line.written},
        {"error", qint64(line.error)},
        {"changes",
         SettingsFile::Changes(line.beforeKnown ? SettingsFile::SettingsEntries(line.before, line.model)
                                                : SettingsFile::Entries(),
                               SettingsFile::SettingsEntries(line.settings, line.model))}};
    if (!line.reason.isEmpty())
        details.insert("reason", line.reason);
    if (!series.templateName.isEmpty())
        details.insert("templateName", series.templateName);
    if (line.usb)
        details.insert("usb", true);
    return details;
}
