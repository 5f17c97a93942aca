#include "BenchWorkspace.h"

#include "model/LoggerFile.h"

bool BenchWorkspace::LoadUsbArchive(const QString &path)
{
    LoggerStorageInfo storage;
    storage.SettingsOnly = false;
    if (ReadLoggerFileAt(path, storage, &session.Factory(), &session.Settings(), data.ArchiveImage(), state) !=
        LoggerFileError::None)
        return false;
    data.RefreshFromStruct();
    *data.StatisticsImage() = *data.ArchiveImage();
    data.OnShow(false);
    return true;
}
