#include "session/VolumeWrite.h"

#include "model/DurableFile.h"

#include <QDir>

namespace VolumeWrite {

namespace {
// A stick pulled out leaves its mount point behind as a folder of the computer's own disk:
// a file written there would be reported saved, and the logger would never see it.
bool StillMounted(const QStorageInfo &volume)
{
    const QStorageInfo now(volume.rootPath());
    return now.isValid() && now.isReady() && now.rootPath() == volume.rootPath() &&
           now.device() == volume.device();
}
} // namespace

QString SettingsTextPath(const QStorageInfo &volume)
{
    return QDir(volume.rootPath()).filePath(QLatin1String(SettingsTextName));
}

bool WriteSettingsText(const QStorageInfo &volume, const QByteArray &content)
{
    return StillMounted(volume) &&
           DurableFile::Write(SettingsTextPath(volume), content, DurableFile::SyncToDevice);
}

} // namespace VolumeWrite
