#pragma once

// The window's detector lives on its link thread (a window of its own thread,
// as the program runs it): the volumes a test hands it go to that thread, and
// the call returns once they are there.

#include "app/MainWindow.h"
#include "nfc/tagHandler.h"

#include <QList>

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
