#pragma once

// Debug-log categories, all off by default. Wire bytes can carry a patient's
// data (the thermometer's patient image), so they are written only when the
// user switches the category on, for example
//   QT_LOGGING_RULES="tevrok.wire.debug=true"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWire)     // tevrok.wire: APDUs and Modbus frames as hex
Q_DECLARE_LOGGING_CATEGORY(lcState)    // tevrok.state: failed state reads
Q_DECLARE_LOGGING_CATEGORY(lcDownload) // tevrok.download: archive download steps
