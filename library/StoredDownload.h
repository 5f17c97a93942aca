#pragma once

// What the library keeps beside a download's bytes: the searchable columns,
// decoded from the bytes by the application's own file code. The bytes are
// a saved NFC download ("nfc"), a logger's ARCHIVE.BIN ("archive") or its
// SETTINGS.BIN ("settings").

#include "model/ArchiveValues.h"
#include "model/DeviceTime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace Library {

struct DecodedDownload
{
    QString kind;
    quint32 model = 0;
    QString serialText;
    QString firmware;
    DeviceTime loggerTime = 0; // the logger's clock; a logger's own file: its file time
    int sessions = 0;          // distinct session numbers among the values
    int values = 0;
    std::optional<DeviceTime> firstValue, lastValue; // the earliest and the latest value's time
    bool violations = false;                         // alarm and profile loggers flag them
    std::optional<double> minimum, maximum;          // of the values without a sensor error
};

using ValueVisitor = std::function<void(const ArchiveValue &)>;

// False with the inspector's one-line reason when the bytes are no logger file.
// The values are summed up block by block, and each goes to eachValue when given:
// a full archive's 62,000 values are never held at once.
bool DecodeStoredDownload(const QByteArray &bytes, DeviceTime fileTime, DecodedDownload &decoded,
                          QString &reason, const ValueVisitor &eachValue = {});

} // namespace Library
