#pragma once

// The logger volume that is attached over USB, as the detector found it. The
// detector names this record as its nested StorageInfoStruct; it lives here so
// that reading the logger's files needs neither widgets nor PC/SC.

#include "model/DeviceTime.h"

#include <QStorageInfo>

struct LoggerStorageInfo
{
    QStorageInfo Volume;
    // Bits 31..24 model code, bits 23..0 the six-digit number; 0 = no logger.
    qint64 SerialNumber = 0;
    // false: ARCHIVE.BIN on FAT32; true: SETTINGS.BIN on the small FAT volume.
    bool SettingsOnly = false;
    // Current temperature in degC, taken from a root entry named by a number.
    float Temperature = 0;
    bool TemperatureValid = false;
    // Last modification of ARCHIVE.BIN or SETTINGS.BIN.
    DeviceTime FileTime = 0;
    // A saved logger file shown as if its volume were attached; empty for a
    // volume. Such a record is read-only: no settings are written beside it.
    QString FilePath;
};
