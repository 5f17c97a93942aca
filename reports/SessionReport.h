#pragma once

// The window's report, made the way the report program makes one from a
// file: from the session's data and the report choices, never from what the
// views show. The data is copied on the GUI thread, so that a worker can
// build the report while the session goes on. No widgets here.

#include "model/ArcStruct.h"
#include "model/ArchiveValues.h"
#include "model/StatisticsBlock.h"
#include "model/VialtoDataStruct.h"
#include "reports/ReportContent.h"
#include "session/ReportFilter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class LoggerSession;

// What a report of the session is made from.
struct TSessionReportData
{
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    quint64 tagUid = 0;
    std::shared_ptr<const VialtoDataStruct::ArcStruct> archive;
    std::shared_ptr<const QVector<ArchiveValue>> values; // the archive's, as the session decoded them
    std::shared_ptr<const QVector<SessionStatistics>>
        sessions;                 // the statistics', as the session decoded them
    bool clockIsFileTime = false; // a logger's own file: its clock is the file's time
    int droppedBlocks = 0;        // of a download: blocks left out for their CRC
    // The bytes the images came from (the file or volume read), or what
    // "SAVE DATA" writes of a download; the report prints their digest.
    QByteArray shownBytes;
};

// Copies the session's data; download: the images came over NFC.
TSessionReportData SessionReportData(const LoggerSession &session, bool download);

// What the user chose to put into the report.
struct TReportChoice
{
    ReportFilter filter;
    QString note; // the archive note, parts separated by ";"
    bool statisticsOnly = false;
    bool chartOnly = false;
    QStringList storeModes; // index = storeMode
};

// The report's file name without folder and suffix, as TReportContent::DefaultName
// gives it, without building the report.
QString SessionReportName(const TSessionReportData &data);

// One report of the session. Reads the logger file for its digest: not for the GUI thread.
struct TSessionReport
{
    TSessionReport(const TSessionReportData &data, const TReportChoice &choice, const QDateTime &pcNow,
                   const QString &libraryHead);
    TReportInput input;
    TStatisticsReport statistics;
    TArchiveReport archive;
    TReportContent content;
};
