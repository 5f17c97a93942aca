#pragma once

// The inspector's view of a logger file: SETTINGS.BIN, ARCHIVE.BIN or a bare
// block area, decoded with the program's own model code into JSON.

#include "model/LoggerFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

enum class ReportOutcome
{
    Good,         // the report is complete
    Refused,      // the file is not a good logger file; reason says why
    NeedsModel,   // a bare block area and no model was given
    ModelNotUsed, // a model was given for a file whose header names its own
};

struct LoggerFileReport
{
    ReportOutcome outcome = ReportOutcome::Refused;
    QString reason; // one line, for Refused
    QJsonObject json;
};

// model: the logger model a bare block area comes from (1, 2, 3, 11, 12, 13).
LoggerFileReport ReportLoggerFile(const QByteArray &bytes, std::optional<quint32> model);
