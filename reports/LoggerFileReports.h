#pragma once

// Reports of a logger file (ARCHIVE.BIN) without the window: the images are
// read as a USB load reads them, the statistics and archive sections are
// computed from them as the views show them, and the report content is the
// report button's. Used by tevrok-vialto-report and its tests.

#include "model/ArcStruct.h"
#include "model/LoggerFile.h"
#include "reports/ReportContent.h"
#include "reports/ReportFiles.h"

#include <memory>

// Which values the report carries, as the data workspace's report options.
enum class ReportValues
{
    All,        // statistics, chart, all values
    Violations, // statistics, chart, the values with a violation
    None,       // statistics only
};

struct TLoggerFileImages
{
    LoggerFileHeader header;
    bool clockIsFileTime = false; // a logger's own file, not a saved NFC download
    QByteArray fileSha256;        // of the file's bytes
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    std::unique_ptr<VialtoDataStruct::ArcStruct> archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    std::unique_ptr<VialtoDataStruct::ArcStruct> statistics = std::make_unique<VialtoDataStruct::ArcStruct>();
};

// Reads ARCHIVE.BIN as a USB load does (the logger clock is the file's time;
// a saved NFC download brings its own state and statistics).
// LoggerFileError::None, or why it was refused; a file without a block area
// is TooShort.
LoggerFileError ReadArchiveFile(const QString &path, TLoggerFileImages &images);
// The same for bytes already read (a download kept in the library), whose
// logger clock, for a logger's own file, is fileTime.
LoggerFileError LoadArchiveBytes(const QByteArray &bytes, DeviceTime fileTime, TLoggerFileImages &images);

// The archive section's rows for the choice: every value, or those with a
// violation (alarm and profile models).
TArchiveRows ArchiveRowsFor(const QVector<ArchiveValue> &values, quint32 model, ReportValues choice);

// One report of a loaded file.
struct TLoggerFileReport
{
    TLoggerFileReport(const TLoggerFileImages &images, ReportValues choice, const QDateTime &pcNow);
    // The report of the images with other values (a logger's values gathered from several downloads).
    TLoggerFileReport(const TLoggerFileImages &images, ReportValues choice, const QDateTime &pcNow,
                      const QVector<ArchiveValue> &values);
    TReportInput input;
    QVector<ArchiveValue> values;
    TStatisticsReport statistics;
    TArchiveReport archive;
    TReportContent content;
};

// The measurements for spreadsheets (RFC 4180, UTF-8, CR LF): session, ISO
// 8601 time with the offset of the logger's time zone, temperature with a
// point, and each flag as its own column.
QByteArray MeasurementsCsv(const QVector<ArchiveValue> &values,
                           const VialtoDataStruct::SettingsStruct::TSettings &settings, quint32 model);
