#pragma once

// The configuration record of a series: the list of its loggers for
// spreadsheets, and the protected PDF an auditor keeps, signed as a report
// is when the deployment configures signing. No widgets here.

#include "reports/ReportDeployment.h"
#include "session/SeriesLine.h"

#include <QByteArray>
#include <QString>

// A header line, then one line per logger: number, serial, model, result
// ("configured", "refused", "failed"), reason, time (ISO 8601 with its
// offset from UTC) and seconds with one decimal. RFC 4180 quoting, UTF-8,
// CR LF, as the program's other CSV files.
QByteArray ConfigurationRecordCsv(const SeriesRecord &record);

// The record as a protected PDF, unsigned: the series and its template, the
// settings written and the loggers, in the language in use; it ends with the
// signatures page when the deployment configures signing. False with the
// PDF engine's error.
bool MakeConfigurationRecordPdf(const SeriesRecord &record, const TReportDeployment &deployment,
                                QByteArray &pdf, QString &error);

// The record as it is issued: MakeConfigurationRecordPdf(), signed with the
// first meaning of the sequence (authored) when the deployment configures
// signing, as a report is. signer: the certificate's common name, empty
// when unsigned. False with the error in one line, and pdf empty.
bool IssueConfigurationRecord(const SeriesRecord &record, const TReportDeployment &deployment,
                              QByteArray &pdf, QString &signer, QString &error);
