#pragma once

// The scenario as a USB logger's volume (models 1, 2, 3): ARCHIVE.BIN (the
// 512-byte header and 514 blocks) or SETTINGS.BIN (the header alone), and the
// root entries named by the current temperature ("4.6") and by the serial
// number ("FA123456"); the files carry the logger's clock as their time. As a
// FAT image the volume is labelled TEVROK: FAT32 for an archive volume, the
// 81408-byte FAT12 data area for a settings-only one.

#include "LoggerMemory.h"
#include "Scenario.h"

#include <QByteArray>
#include <QString>

namespace LoggerSim {

// SETTINGS.BIN: model prefix, factory image, settings image, state bytes 32..35,
// battery end, firmware version, CRC-16/MODBUS and the logger's crc32.
QByteArray SettingsFile(const Scenario &scenario);
// ARCHIVE.BIN: the same header padded to 512 bytes, then 514 blocks; slots the
// logger has not written are erased (all bytes FFh).
bool ArchiveFile(const Scenario &scenario, QByteArray &file, QString &error);

bool WriteUsbDirectory(const Scenario &scenario, const QString &directory, QString &error);
// Needs mkfs.vfat (dosfstools) and mcopy (mtools).
bool WriteUsbImage(const Scenario &scenario, const QString &imagePath, QString &error);

} // namespace LoggerSim
