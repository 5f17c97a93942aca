#pragma once

// Downloads for the library's tests, built with the logger file fixtures.

#include "model/DeviceTime.h"

#include <QByteArray>

namespace LibraryFixtures {

// 2024-03-01 08:00 on the logger's clock.
DeviceTime Morning();
// An alarm logger's (model 2) ARCHIVE.BIN: session 1 at start with 4.0 degC,
// 9.5 degC (violation) and a sensor error reading 100.0; session 2 an hour
// later with 4.0 degC. Without a violation when calm.
QByteArray AlarmArchive(quint32 serial, DeviceTime start, bool calm = false);
// A basic logger's (model 1) SETTINGS.BIN.
QByteArray BasicSettings(quint32 serial);
// A saved NFC download of model 12 with one session of two values at start.
QByteArray SavedNfc(quint32 serial, DeviceTime start);

} // namespace LibraryFixtures
