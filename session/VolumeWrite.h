#pragma once

// Writing SETTINGS.TXT beside a USB logger's files: the logger applies it
// once it is unplugged. Blocks until the bytes are on the device (fsync), so
// the session runs it on a worker.

#include <QByteArray>
#include <QStorageInfo>
#include <QString>

namespace VolumeWrite {

constexpr const char *SettingsTextName = "SETTINGS.TXT";

// SETTINGS.TXT in the volume's root.
QString SettingsTextPath(const QStorageInfo &volume);

// Writes the content as SETTINGS.TXT, synced to the device; false when the
// volume is no longer mounted there or the write fails.
bool WriteSettingsText(const QStorageInfo &volume, const QByteArray &content);

} // namespace VolumeWrite
