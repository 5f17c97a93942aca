#pragma once

// Learns from the kernel when a volume is mounted or unmounted, so that the
// volume list is read only then. The open mount table of this process becomes
// exceptional (POLLPRI) at every change; a socket notifier of type Exception
// on it wakes the event loop of the thread the watch lives in. Owned by the
// detector, in the detector's thread.

#include <QFile>
#include <QObject>

class QSocketNotifier;

class MountTableWatch : public QObject
{
    Q_OBJECT
public:
    explicit MountTableWatch(QObject *parent = nullptr);

    // False where the mount table cannot be opened (no /proc).
    bool IsWatching() const { return notifier != nullptr; }

signals:
    void Changed();

private:
    QFile table;
    QSocketNotifier *notifier = nullptr;
};
