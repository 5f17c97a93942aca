/*
 * Takes a snapshot of a live logger session and turns it into a report and its file name.
 * SessionReportData() reads the session once; what follows works from that copy and does not go
 * back to the session. TSessionReport then builds the statistics and the archive rows from the
 * copy and fills the input that its content was given.
 */
#include "reports/SessionReport.h"

#include "model/ArchiveValues.h"
#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "reports/ReportSigning.h"
#include "session/LoggerSession.h"

using namespace VialtoDataStruct;

TSessionReportData SessionReportData(const LoggerSession &session, bool download)
{
    TSessionReportData data;
    data.state = session.State();
    data.settings = session.Settings();
    data.tagUid = session.TagUid();
    data.archive = std::make_shared<const ArcStruct>(session.Image(LoggerSession::Archive));
    data.values = session.Values();
    data.sessions = session.Sessions();
    data.clockIsFileTime = !download && session.ClockIsFileTime();
    // A download leaves a failed block out at once, so its image cannot tell.
    if (download)
        data.droppedBlocks = int(session.DroppedBlocks(LoggerSession::Archive) +
                                 session.DroppedBlocks(LoggerSession::Statistics));
    data.shownBytes = session.ShownBytes();
    return data;
}

namespace {
QByteArray Sha256OrNone(const QByteArray &bytes)
{
    // No bytes give an empty digest rather than the hash of empty input, so the report can say
    // that there is none.
    return bytes.isEmpty() ? QByteArray() : TReportDigests::Sha256(bytes);
}

TArchiveRows ArchiveRows(const TSessionReportData &data, const TReportChoice &choice)
{
    TArchiveRows rows;
    rows.model = data.state.model;
    rows.values = *data.values;
    rows.kept = KeptValues(rows.values, rows.model, choice.filter);
    rows.note = choice.note;
    rows.columns = ArchiveColumnCount(rows.model);
    return rows;
}
} // namespace

QString SessionReportName(const TSessionReportData &data)
{
    // Only a logger without a set clock names its report by the last value shown.
    QDateTime lastShown;
    if (!(data.state.status & StatusClockSet)) {
        const QVector<ArchiveValue> &values = *data.values;
        lastShown =
            !values.isEmpty()
                ? DeviceTimeToDateTime(values.last().time)
                : TStatisticsReport(ReportSessions(*data.sessions, data.state.model, data.state.sessions))
                      .LastShownEnd();
    }
    return ReportName(data.state, data.tagUid, lastShown);
}

// Members are built in the order they are declared: content receives input while it still holds
// its defaults, and the body fills it afterwards. Content must therefore not rely on input's
// values in its own constructor.
TSessionReport::TSessionReport(const TSessionReportData &data, const TReportChoice &choice,
                               const QDateTime &pcNow, const QString &libraryHead)
    : statistics(ReportSessions(*data.sessions, data.state.model, data.state.sessions)),
      archive(ArchiveRows(data, choice)), content(input, statistics, archive)
{
    input.state = data.state;
    input.settings = data.settings;
    input.tagUid = data.tagUid;
    input.storeModes = choice.storeModes;
    input.statisticsOnly = choice.statisticsOnly;
    input.chartOnly = choice.chartOnly;
    input.pcNow = pcNow;
    input.clockIsFileTime = data.clockIsFileTime;
    input.leftOut = CountLeftOutBlocks(*data.archive, data.state.model);
    // Added after the count, which assigns leftOut as a whole: 2 bad blocks in the image and 1
    // dropped in the download give 3.
    input.leftOut.badCrc += data.droppedBlocks;
    input.dataSha256 = Sha256OrNone(data.shownBytes);
    input.libraryHead = libraryHead;
}
