/*
 * Builds a JSON report of a logger file from its bytes. The length picks the route: a bare block
 * area has no header, so the caller has to name its model, while a whole file names its own and is
 * refused if the caller gives one too. Small functions each turn one part into an object and keep
 * no state between calls; the model is handed down to them where it decides which settings or
 * record fields are shown. Archive blocks are listed slot by slot, and one whose CRC fails is
 * named but not decoded.
 */
#include "LoggerFileReport.h"

#include "model/ArchiveValues.h"
#include "model/DeviceIdentity.h"
#include "model/DeviceText.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "model/StatisticsBlock.h"

#include <QJsonArray>

#include <memory>

namespace {
using VialtoDataStruct::SettingsStruct::TSettings;

// Times on the logger's own wall clock, without a zone.
QString TimeText(DeviceTime time)
{
    // Month and Day count from 0: Month 0 with Day 14 prints as 01-15.
    const DeviceCalendar c = DeviceTimeToCalendar(time);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", c.Year, c.Month + 1, c.Day + 1, c.Hours,
                             c.Minutes, c.Seconds);
}

QString Hex(quint32 value, int digits)
{
    // The width is a minimum and leaves out the 0x: 0x1F with 4 digits gives 0x001f, and a longer
    // value is not cut.
    return QStringLiteral("0x%1").arg(value, digits, 16, QLatin1Char('0'));
}

// Floats as the logger meant them (2.3, not 2.2999999523).
double Number(float value)
{
    // Seven significant digits drop the binary remainder a float shows once widened, and parsing
    // gives the nearest double. Large whole numbers lose digits too: 16777216 comes out as
    // 16777220.
    return QString::number(double(value), 'g', 7).toDouble();
}

QJsonObject StatusJson(quint8 status)
{
    // Indexed by mode, so the order is that of the mode numbers. A mode of 3 or more lies past the
    // table and reads unknown, with its number still in the report.
    static const char *const modes[] = {"off", "waiting for start", "recording"};
    const int mode = status & VialtoDataStruct::StatusModeMask;
    // bool() matters: the bare bit test is an integer, and a set bit of 4 would go into the JSON
    // as the number 4, not as true.
    return {{"value", status},
            {"mode", mode},
            {"modeText", mode < 3 ? modes[mode] : "unknown"},
            {"configured", bool(status & VialtoDataStruct::StatusConfigured)},
            {"clockSet", bool(status & VialtoDataStruct::StatusClockSet)},
            {"memoryOk", bool(status & VialtoDataStruct::StatusMemoryOk)},
            {"sensorOk", bool(status & VialtoDataStruct::StatusSensorOk)}};
}

QJsonObject HeaderJson(const LoggerFileHeader &header)
{
    // DescribeDevice() takes a state, not a header, so a zeroed one is filled from the header for
    // the name and the serial text and then dropped.
    VialtoDataStruct::StateStruct state{};
    ApplyLoggerFileHeader(header, LoggerStorageInfo(), nullptr, nullptr, state);
    const DeviceIdentity identity = DescribeDevice(state, 0);
    return {{"prefix", QString::fromLatin1(header.prefix)},
            {"model", int(header.model)},
            {"modelName", ModelName(header.model)},
            {"name", identity.shortName.trimmed()},
            {"firmware", QStringLiteral("%1.%2").arg(header.versionMajor).arg(header.versionMinor)},
            {"serial", header.factory.serial},
            {"serialText", identity.serialText},
            {"status", StatusJson(header.status)},
            {"extStatus",
             QJsonObject{
                 {"value", header.extStatus},
                 {"serviceMode", bool(header.extStatus & VialtoDataStruct::ExtStatusService)},
                 {"batteryExhausted", bool(header.extStatus & VialtoDataStruct::ExtStatusBatteryExhausted)},
                 {"crc32Correct", bool(header.extStatus & VialtoDataStruct::ExtStatusCrc32Ok)}}},
            {"options",
             QJsonObject{
                 {"value", header.options},
                 {"violationsRecorded", bool(header.options & VialtoDataStruct::OptionViolationsRecorded)},
                 {"extendedRange", bool(header.options & VialtoDataStruct::OptionExtendedRange)}}},
            {"batteryEnd", TimeText(header.batteryEnd)},
            {"crc", QJsonObject{{"stored", Hex(header.storedCrc, 4)},
                                {"computed", Hex(header.computedCrc, 4)},
                                {"good", header.storedCrc == header.computedCrc}}},
            {"crc32", Hex(header.crc32, 8)}};
}

QJsonObject ProfileRangeJson(const ProfileRange &range, int number)
{
    return {{"range", number},
            {"flags", range.flags},
            {"once", bool(range.flags & ProfileRangeOnce)},
            {"above", bool(range.flags & ProfileRangeAbove)},
            {"threshold", Number(range.threshold)},
            {"duration", range.duration}};
}

QJsonObject SettingsJson(const TSettings &s, quint32 model)
{
    QJsonObject json{{"company", FromDeviceText(s.company)},
                     {"product", FromDeviceText(s.product)},
                     {"person", FromDeviceText(s.person)},
                     {"period", s.period},
                     {"delay", s.delay},
                     {"startByButton", qint64(s.startByButton)},
                     {"startDay", s.startDay},
                     {"startMonth", s.startMonth},
                     {"startYear", s.startYear},
                     {"startHour", s.startHour},
                     {"startMinute", s.startMinute},
                     {"linesPerPage", s.linesPerPage},
                     {"utcHours", s.utcHours},
                     {"utcMinutes", qint64(s.utcMinutes)}};
    // A model gets one set of limits at most, the alarm mask being asked first; one in neither
    // mask keeps just the fields above. storeMode has a single name in the report but comes from
    // alarm or from profile.
    if (IsModelIn(model, AlarmModelsMask)) {
        json.insert("alarmHigh", Number(s.alarm.alarmHigh));
        json.insert("alarmLow", Number(s.alarm.alarmLow));
        json.insert("timeUp", s.alarm.timeUp);
        json.insert("timeDown", s.alarm.timeDown);
        json.insert("storeMode", s.alarm.storeMode);
    } else if (IsModelIn(model, ProfileModelsMask)) {
        QJsonArray ranges;
        // Ranges count from 0 in the code and from 1 in the report, here and in the violations.
        for (int i = 0; i < ProfileRangeCount; ++i)
            ranges.append(ProfileRangeJson(s.profile.range[i], i + 1));
        json.insert("profile", ranges);
        json.insert("storeMode", s.profile.storeMode);
    }
    return json;
}

QJsonObject FactoryJson(const TManufactureSettings &f)
{
    return {{"p0True", Number(f.p0True)},
            {"p0Measured", Number(f.p0Measured)},
            {"p1True", Number(f.p1True)},
            {"p1Measured", Number(f.p1Measured)},
            {"serial", f.serial}};
}

QJsonObject ValueJson(const ArchiveValue &value, quint32 model)
{
    QJsonObject json{{"time", TimeText(value.time)},
                     {"celsius", value.celsius},
                     {"raw", value.raw},
                     {"sensorError", value.sensorError}};
    // Two-byte records carry a single violation flag; the others have a mask with a bit for each
    // range, bit 0 standing for range 1, so a mask of 5 gives [1, 3].
    if (ArchiveRecordSize(model) == 2) {
        json.insert("lowBattery", value.lowBattery);
        json.insert("violation", value.violation);
    } else {
        QJsonArray ranges;
        for (int i = 0; i < ProfileRangeCount; ++i) {
            if (value.violationMask & (1 << i))
                ranges.append(i + 1);
        }
        json.insert("violatedRanges", ranges);
    }
    return json;
}

QJsonObject StatisticsJson(const SessionStatistics &s)
{
    QJsonArray violations;
    // The list is bounded by ShownViolations(), while violationCount below is reported as stored,
    // so the length of one is not taken from the other.
    for (int i = 0; i < s.ShownViolations(); ++i) {
        const ViolationRecord &v = s.violations[i];
        violations.append(QJsonObject{
            {"time", TimeText(v.time)}, {"durationMinutes", v.Duration()}, {"range", v.RangeIndex() + 1}});
    }
    return {{"inProgress", s.InProgress()},
            {"valuesCount", qint64(s.valuesCount)},
            {"tAvg", Number(s.tAvg)},
            {"tMax", Number(s.tMax)},
            {"tMin", Number(s.tMin)},
            {"mkt", Number(s.mkt)},
            {"sessionStart", TimeText(s.sessionStart)},
            {"sessionEnd", TimeText(s.sessionEnd)},
            {"closed", s.closed != 0},
            {"firstBlock", qint64(s.firstBlock)},
            {"lastBlock", qint64(s.lastBlock)},
            {"violationFlag", qint64(s.violationFlag)},
            {"violationCount", s.violationCount},
            {"violations", violations}};
}

QString KindText(quint8 kind)
{
    // The number is reported beside this text, so a kind without a name here is not lost.
    switch (kind) {
    case ArcKindData:
        return QStringLiteral("data");
    case ArcKindStatistics:
        return QStringLiteral("statistics");
    case ArcKindInvalid:
        return QStringLiteral("invalid");
    default:
        return QStringLiteral("other");
    }
}

QJsonObject BlockJson(const ArcBlock &block, int slot, quint32 model)
{
    // A failed CRC puts every byte in doubt, kind and session included; those two are shown as
    // read, and the contents are left undecoded.
    const bool good = block.CrcMatches();
    QJsonObject json{{"slot", slot},
                     {"kind", block.Kind()},
                     {"kindText", KindText(block.Kind())},
                     {"session", qint64(block.Session())},
                     {"crc", good ? "good" : "bad"}};
    if (!good)
        return json;
    if (block.Kind() == ArcKindData) {
        json.insert("recordCount", block.recordCount);
        json.insert("startTime", TimeText(block.StartTime()));
        json.insert("recordInterval", block.RecordInterval());
        // Has to come before DataBlockValues(), because the record count of such a block runs past
        // what the block holds. The count and start time stay in the report.
        if (!IsUsableDataBlock(block, model)) {
            json.insert("skipped", QStringLiteral("more records than a block of this model holds"));
            return json;
        }
        QJsonArray values;
        for (const ArchiveValue &value : DataBlockValues(block, slot, model))
            values.append(ValueJson(value, model));
        json.insert("values", values);
    } else if (const std::optional<SessionStatistics> statistics = DecodeStatisticsBlock(block)) {
        // Any good block that is not data is offered to the statistics decoder; one it turns down
        // keeps just the fields above.
        json.insert("statistics", StatisticsJson(*statistics));
    }
    return json;
}

// The section a saved NFC download adds: the logger as it was read, and its statistics blocks.
QJsonObject SavedNfcJson(const VialtoDataStruct::StateStruct &state, const VialtoDataStruct::ArcStruct &saved)
{
    const DeviceIdentity identity = DescribeDevice(state, 0);
    QJsonArray statistics;
    // Walks the used slots only, unlike ArchiveJson(), which goes through all ArcBlocksMax.
    for (int i = 0; i < UsedSlots(saved); ++i)
        statistics.append(BlockJson(saved.blocks[i], i, state.model));
    // state.version holds the major number in the upper 16 bits and the minor in the lower:
    // 0x00010002 is 1.2.
    return {{"model", int(state.model)},
            {"modelName", ModelName(state.model)},
            {"name", identity.shortName.trimmed()},
            {"serialText", identity.serialText},
            {"firmware", QStringLiteral("%1.%2").arg(state.version >> 16).arg(state.version & 0xFFFF)},
            {"clock", TimeText(state.time)},
            {"temperature", Number(state.temperature)},
            {"archiveBlocks", qint64(state.archiveBlocks)},
            {"sessions", qint64(state.sessions)},
            {"records", qint64(state.records)},
            {"status", StatusJson(state.status)},
            {"statisticsBlocks", statistics}};
}

QJsonObject ArchiveJson(const QByteArray &area, quint32 model)
{
    // Holds the blocks of a whole archive, so it is kept on the heap and not on the stack.
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    const int wholeBlocks = LoadArchiveBlockArea(area, *archive);
    QJsonArray blocks;
    int goodBlocks = 0;
    // Goes over every slot even if the area held fewer whole blocks; complete is false in that
    // case.
    for (int slot = 0; slot < ArcBlocksMax; ++slot) {
        blocks.append(BlockJson(archive->blocks[slot], slot, model));
        goodBlocks += archive->blocks[slot].CrcMatches() ? 1 : 0;
    }
    // What the program itself makes of the area after a USB load.
    VialtoDataStruct::StateStruct state{};
    // Called after the loop, so the slots are listed as loaded whatever the check does to the
    // archive. records and lastSession are taken from state, so it also has to precede the result.
    CheckLoadedArchive(*archive, model, state);
    const LeftOutBlocks leftOut = CountLeftOutBlocks(*archive, model);
    return {{"blockAreaBytes", area.size()},
            {"wholeBlocks", wholeBlocks},
            {"complete", wholeBlocks == ArcBlocksMax},
            {"goodBlocks", goodBlocks},
            {"records", qint64(state.records)},
            {"lastSession", qint64(state.sessions)},
            {"leftOutBlocks", QJsonObject{{"badCrc", leftOut.badCrc}, {"overfull", leftOut.overfull}}},
            {"blocks", blocks}};
}

LoggerFileReport BlockAreaReport(const QByteArray &bytes, std::optional<quint32> model)
{
    LoggerFileReport report;
    // The record layout depends on the model and these bytes do not name one, so without it
    // nothing is decoded and the report has an outcome but no JSON.
    if (!model) {
        report.outcome = ReportOutcome::NeedsModel;
        return report;
    }
    report.outcome = ReportOutcome::Good;
    report.json = {{"kind", "block area"},
                   {"size", bytes.size()},
                   {"model", int(*model)},
                   {"modelName", ModelName(*model)},
                   {"archive", ArchiveJson(bytes, *model)}};
    return report;
}
} // namespace

LoggerFileReport ReportLoggerFile(const QByteArray &bytes, std::optional<quint32> model)
{
    // Only the exact size counts as a bare block area; a byte more or less is read as a file with
    // a header.
    if (bytes.size() == ArcBlockAreaSize)
        return BlockAreaReport(bytes, model);

    LoggerFileReport report;
    // Tested before loading, so a model given with any other file ends here, readable or not. It
    // is refused and not quietly ignored, because the header's own model is the one used.
    if (model) {
        report.outcome = ReportOutcome::ModelNotUsed;
        return report;
    }
    // Read as the program reads it; the blocks are then shown as they stand in the file.
    const LoggerFileImages images = LoadLoggerFile(bytes, 0);
    const LoggerFileHeader &header = images.header;
    // A refusal carries a reason and no JSON, and outcome keeps the value a new report starts
    // with.
    if (images.error != LoggerFileError::None) {
        report.reason = LoggerFileRefusalReason(images.error, header, bytes.size());
        return report;
    }
    const bool archive = images.blockArea;
    report.outcome = ReportOutcome::Good;
    report.json = {{"kind", archive ? LoggerFile::ArchiveFileName : LoggerFile::SettingsFileName},
                   {"size", bytes.size()},
                   {"header", HeaderJson(header)},
                   {"settings", SettingsJson(header.settings, header.model)},
                   {"factory", FactoryJson(header.factory)}};
    // Cut from the raw bytes, not taken from images. mid() returns what is there when fewer bytes
    // are left, and blockAreaBytes then shows the shorter length.
    if (archive)
        report.json.insert(
            "archive", ArchiveJson(bytes.mid(LoggerFile::BlockAreaOffset, ArcBlockAreaSize), header.model));
    // images.statistics is dereferenced under this flag alone. The section does not depend on
    // archive, so the two are added independently.
    if (images.savedNfc)
        report.json.insert("savedNfcDownload", SavedNfcJson(images.state, *images.statistics));
    return report;
}
