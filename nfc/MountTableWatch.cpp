#include "nfc/MountTableWatch.h"

#include <QSocketNotifier>

MountTableWatch::MountTableWatch(QObject *parent)
    : QObject(parent), table(QStringLiteral("/proc/self/mountinfo"))
{
    if (!table.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    // Polling the table clears its mark, so nothing needs to be read from it.
    notifier = new QSocketNotifier(table.handle(), QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, &MountTableWatch::Changed);
}
