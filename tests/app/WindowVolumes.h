#pragma once

// The window's detector lives on its link thread (a window of its own thread,
// as the program runs it): the volumes a test hands it go to that thread, and
// the call returns once they are there.

#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "app/MainWindow.h"
#include "model/ModelCodes.h"
#include "nfc/tagHandler.h"

#include <QList>
#include <QSignalSpy>

// The window opens the file on the session's worker: true when it was shown.
inline bool OpenFileAndWait(MainWindow &window, const QString &path)
{
    QSignalSpy ended(&window, &MainWindow::LoggerFileOpenEnded);
    return window.OpenLoggerFile(path) && ended.wait(10000) && ended.at(0).at(0).toBool();
}

// An alarm logger's archive volume: two sessions, 80 values.
inline QByteArray AlarmArchive()
{
    using namespace LoggerFixtures;
    return ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, 1709294400, 1, 50),
                                                 DataBlock(ModelUsbAlarm, 2, 1709394400, 1, 30)});
}

// The alarm logger's archive and the empty file that names its serial, on the volume.
inline bool WriteAlarmVolume(FatVolume &volume)
{
    return volume.Write("ARCHIVE.BIN", AlarmArchive()) && volume.Write("FA000123", QByteArray());
}

// The mounted volume as the detector lists a logger's archive volume.
inline MountedVolume LoggerVolume(const FatVolume &volume)
{
    MountedVolume logger;
    logger.rootPath = volume.MountPoint() + "/";
    logger.name = "TEVROK";
    logger.fileSystemType = "FAT32"; // an archive volume
    logger.valid = logger.ready = true;
    return logger;
}

// From now on these are the mounted volumes (none: no USB logger); the detector looks at them at once,
// as it does when the mount table changes.
inline void ShowVolumes(MainWindow &w, const QList<MountedVolume> &volumes)
{
    QMetaObject::invokeMethod(
        w.Link()->Worker(),
        [&w, volumes] {
            w.Detector()->SetVolumeSource([volumes] { return volumes; });
            w.Detector()->Poll();
        },
        Qt::BlockingQueuedConnection);
}
