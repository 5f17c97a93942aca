#pragma once

// Points the link's tag object at a reader and finds it on the link's own
// thread, as detection does there; at once when the link runs on the caller's.
// Programs including it also link `link`.

#include "link/LoggerLink.h"

#include <QString>
#include <QThread>

inline void FindReaderOnLink(LoggerLink &link, const QString &readerName = QString())
{
    LinkWorker *worker = link.Worker();
    auto find = [worker, readerName] {
        if (!readerName.isEmpty())
            worker->Tag().Device().Reader().SetReaderName(readerName);
        worker->Tag().FindReader();
    };
    QMetaObject::invokeMethod(worker, find,
                              worker->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                           : Qt::BlockingQueuedConnection);
}
