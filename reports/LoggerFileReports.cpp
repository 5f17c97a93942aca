/*
 * Reads a logger file into images and turns these into report content or a CSV of the
 * measurements. ReadArchiveFile gets the bytes and the file's time, and LoadArchiveBytes digests
 * and decodes them. TLoggerFileReport then decodes the values and statistics from the images and
 * gathers what the content is built on, so it needs images from a successful load. MeasurementsCsv
 * stands apart and works on values already decoded, with the settings and the model.
 */
#include "reports/LoggerFileReports.h"

#include "base/CsvLine.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "reports/ReportSigning.h"
#include "session/ReportFilter.h"
#include "session/SettingsRules.h"

#include <QFile>
#include <QFileInfo>

using namespace VialtoDataStruct;

LoggerFileError ReadArchiveFile(const QString &path, TLoggerFileImages &images)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoggerFileError::CannotOpen;
    QByteArray bytes;
    const LoggerFileError error = ReadLoggerFileBytes(file, bytes);
    if (error != LoggerFileError::None)
        return error;
    // The modification time goes along because the clock is taken from it when the file holds no
    // saved NFC download; clockIsFileTime records that.
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(file).lastModified(), fileTime);
    return LoadArchiveBytes(bytes, fileTime, images);
}

LoggerFileError LoadArchiveBytes(const QByteArray &bytes, DeviceTime fileTime, TLoggerFileImages &images)
{
    // Taken over the whole file before any decoding, so the digest is set even when the load
    // fails.
    images.fileSha256 = TReportDigests::Sha256(bytes);
    // A file ending at or before the block area has no archive to load. Its header is still
    // decoded for the caller, and a header error takes precedence over TooShort; a good header
    // alone still ends in TooShort.
    if (bytes.size() <= LoggerFile::BlockAreaOffset) {
        SavedNfcDownload none;
        const LoggerFileError error = DecodeLoggerFile(bytes, images.header, none);
        return error != LoggerFileError::None ? error : LoggerFileError::TooShort;
    }
    const LoggerFileImages loaded = LoadLoggerFile(bytes, fileTime);
    // The header is handed over before the error check, so it reaches the caller on a failed load
    // too. The other images are written on success only; archive and statistics are copied into
    // objects that images must already own.
    images.header = loaded.header;
    if (loaded.error != LoggerFileError::None)
        return loaded.error;
    images.state = loaded.state;
    images.settings = loaded.settings;
    *images.archive = *loaded.archive;
    *images.statistics = *loaded.statistics;
    images.clockIsFileTime = !loaded.savedNfc;
    return LoggerFileError::None;
}

TArchiveRows ArchiveRowsFor(const QVector<ArchiveValue> &values, quint32 model, ReportValues choice)
{
    TArchiveRows rows;
    rows.values = values;
    rows.model = model;
    rows.columns = ArchiveColumnCount(model);
    // The rows hold all values, and the choice only affects which are kept. ReportValues::None
    // filters nothing here; the report tells it apart by statisticsOnly.
    ReportFilter filter;
    filter.violationsOnly = choice == ReportValues::Violations;
    rows.kept = KeptValues(values, model, filter);
    if (filter.violationsOnly)
        rows.note = TReportContent::OnlyViolationsNote();
    return rows;
}

TLoggerFileReport::TLoggerFileReport(const TLoggerFileImages &images, ReportValues choice,
                                     const QDateTime &pcNow)
    : TLoggerFileReport(images, choice, pcNow, ArchiveValues(*images.archive, images.state.model))
{
}

// In the initialisers, values means the parameter, not the member. content is given input while
// that is still unfilled, so the body has to fill it before content is used.
TLoggerFileReport::TLoggerFileReport(const TLoggerFileImages &images, ReportValues choice,
                                     const QDateTime &pcNow, const QVector<ArchiveValue> &values)
    : values(values), statistics(ReportSessions(DecodeStatistics(*images.statistics), images.state.model,
                                                images.state.sessions)),
      archive(ArchiveRowsFor(values, images.state.model, choice)), content(input, statistics, archive)
{
    input.state = images.state;
    input.settings = images.settings;
    input.storeModes = TStoreModes::Texts();
    input.statisticsOnly = choice == ReportValues::None;
    input.clockIsFileTime = images.clockIsFileTime;
    input.leftOut = CountLeftOutBlocks(*images.archive, images.state.model);
    input.pcNow = pcNow;
    input.dataSha256 = images.fileSha256;
}

namespace {
QString IsoTime(DeviceTime time, int offsetSeconds)
{
    // Unlike a conversion, setOffsetFromUtc keeps the clock reading and just attaches the offset:
    // 10:00:00 on the logger with 10800 seconds becomes 10:00:00+03:00.
    QDateTime local = DeviceTimeToDateTime(time);
    local.setOffsetFromUtc(offsetSeconds);
    return local.toString(Qt::ISODate);
}
} // namespace

QByteArray MeasurementsCsv(const QVector<ArchiveValue> &values, const SettingsStruct::TSettings &settings,
                           quint32 model)
{
    // Minutes to seconds: an offset of 180 minutes gives 10800.
    const int offset = SettingsRules::StoredOffset(settings.utcHours, settings.utcMinutes) * 60;
    // These two flags decide on the optional columns in both the header and each row, and must do
    // so alike to keep fields under their names: five columns with neither, seven with both.
    const bool twoByte = ArchiveRecordSize(model) == 2;
    const bool profile = IsModelIn(model, ProfileModelsMask);
    QStringList header{"session", "time", "temperature_c", "sensor_error"};
    if (twoByte)
        header << "low_battery";
    header << "violation";
    if (profile)
        header << "violated_ranges";
    QString csv = CsvLine(header);
    for (const ArchiveValue &value : values) {
        QStringList fields{QString::number(value.session), IsoTime(value.time, offset),
                           QString::number(value.celsius, 'f', 1), value.sensorError ? "1" : "0"};
        if (twoByte)
            fields << (value.lowBattery ? "1" : "0");
        // For a model with neither alarm nor profile the column is 0 whatever the value's flag
        // says.
        fields << (value.violation && IsModelIn(model, AlarmModelsMask | ProfileModelsMask) ? "1" : "0");
        if (profile) {
            QStringList ranges;
            // Bit 0 stands for range 1, so a mask of 5 gives "1 3". The blank keeps the list a
            // single CSV field, and a mask of 0 leaves it empty.
            for (int bit = 0; bit < ProfileRangeCount; ++bit)
                if (value.violationMask & (1 << bit))
                    ranges << QString::number(bit + 1);
            fields << ranges.join(' ');
        }
        csv += CsvLine(fields);
    }
    return csv.toUtf8();
}
