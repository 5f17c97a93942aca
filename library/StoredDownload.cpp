#include "library/StoredDownload.h"

#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"

#include <QSet>

#include <memory>

namespace Library {

namespace {
void Summarise(DecodedDownload &decoded)
{
    QSet<quint32> sessions;
    const bool flagsViolations = IsModelIn(decoded.model, AlarmModelsMask | ProfileModelsMask);
    for (const ArchiveValue &value : qAsConst(decoded.values)) {
        sessions.insert(value.session);
        decoded.violations = decoded.violations || (flagsViolations && value.violation);
        if (value.sensorError)
            continue;
        decoded.minimum = decoded.minimum ? qMin(*decoded.minimum, value.celsius) : value.celsius;
        decoded.maximum = decoded.maximum ? qMax(*decoded.maximum, value.celsius) : value.celsius;
    }
    decoded.sessions = sessions.size();
}
} // namespace

bool DecodeStoredDownload(const QByteArray &bytes, DeviceTime fileTime, DecodedDownload &decoded,
                          QString &reason)
{
    LoggerFileHeader header;
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    auto statistics = std::make_unique<VialtoDataStruct::ArcStruct>();
    bool savedNfc = false;
    const LoggerFileError error =
        bytes.size() > LoggerFile::SavedNfcMaxFileSize
            ? LoggerFileError::TooLong
            : LoadLoggerFileImages(bytes, fileTime, header, state, settings, *archive, *statistics, savedNfc);
    if (error != LoggerFileError::None) {
        reason = LoggerFileRefusalReason(error, header, bytes.size());
        return false;
    }
    decoded = DecodedDownload();
    decoded.kind = savedNfc                                     ? QStringLiteral("nfc")
                   : bytes.size() > LoggerFile::BlockAreaOffset ? QStringLiteral("archive")
                                                                : QStringLiteral("settings");
    decoded.model = state.model;
    decoded.serialText = DescribeDevice(state, 0).serialText;
    decoded.firmware = QStringLiteral("%1.%2").arg(state.version >> 16).arg(state.version & 0xFFFF);
    decoded.loggerTime = state.time;
    decoded.values = ArchiveValues(*archive, state.model);
    Summarise(decoded);
    return true;
}

} // namespace Library
