/*
 * Turns a stored logger file into the summary a library can search by. DecodeStoredDownload loads
 * the bytes, fills the identity fields from the logger's state and hands the archive to Summarise,
 * which walks the used slots, gathers the totals and passes each value to the optional visitor.
 * When the bytes are refused, decoded is left as the caller gave it.
 */
#include "library/StoredDownload.h"

#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

namespace Library {

namespace {
// Adds to decoded.values, so decoded must arrive fresh, and reads decoded.model, which must be set
// before the call.
void Summarise(const VialtoDataStruct::ArcStruct &archive, DecodedDownload &decoded,
               const ValueVisitor &eachValue)
{
    QSet<quint32> sessions;
    DeviceTime first = std::numeric_limits<DeviceTime>::max(), last = 0;
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    bool violations = false;
    int measured = 0;
    const int used = UsedSlots(archive);
    for (int slot = 0; slot < used; ++slot) {
        const QVector<ArchiveValue> values = DataBlockValues(archive.blocks[slot], slot, decoded.model);
        // A block that yields no values does not count its session.
        if (!values.isEmpty())
            sessions.insert(archive.blocks[slot].Session());
        for (const ArchiveValue &value : values) {
            first = qMin(first, value.time);
            last = qMax(last, value.time);
            violations = violations || value.violation;
            // A value with a sensor error still counts in values and in the times, but not in the
            // temperature range.
            if (!value.sensorError) {
                lowest = qMin(lowest, value.celsius);
                highest = qMax(highest, value.celsius);
                ++measured;
            }
        }
        if (eachValue)
            std::for_each(values.begin(), values.end(), eachValue);
        decoded.values += values.size();
    }
    decoded.sessions = sessions.size();
    decoded.violations = violations && IsModelIn(decoded.model, AlarmModelsMask | ProfileModelsMask);
    if (decoded.values > 0) {
        decoded.firstValue = first;
        decoded.lastValue = last;
    }
    if (measured > 0) {
        decoded.minimum = lowest;
        decoded.maximum = highest;
    }
}
} // namespace

bool DecodeStoredDownload(const QByteArray &bytes, DeviceTime fileTime, DecodedDownload &decoded,
                          QString &reason, const ValueVisitor &eachValue)
{
    LoggerFileImages images;
    // Set before the size check, so an oversized file is refused without being parsed.
    images.error = LoggerFileError::TooLong;
    if (bytes.size() <= LoggerFile::SavedNfcMaxFileSize)
        images = LoadLoggerFile(bytes, fileTime);
    if (images.error != LoggerFileError::None) {
        reason = LoggerFileRefusalReason(images.error, images.header, bytes.size());
        return false;
    }
    const VialtoDataStruct::StateStruct &state = images.state;
    decoded = DecodedDownload();
    decoded.kind = images.savedNfc                              ? QStringLiteral("nfc")
                   : bytes.size() > LoggerFile::BlockAreaOffset ? QStringLiteral("archive")
                                                                : QStringLiteral("settings");
    decoded.model = state.model;
    decoded.serialText = DescribeDevice(state, 0).serialText;
    // The upper 16 bits go before the point, the lower 16 after it: 0x00020005 gives 2.5.
    decoded.firmware = QStringLiteral("%1.%2").arg(state.version >> 16).arg(state.version & 0xFFFF);
    decoded.loggerTime = state.time;
    Summarise(*images.archive, decoded, eachValue);
    return true;
}

} // namespace Library
