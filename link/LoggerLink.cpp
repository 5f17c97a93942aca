/*
 * Hands requests to the worker as functions that carry copies of their arguments, so the caller
 * may return before they run. The connection type chosen in the constructor decides whether they
 * wait in the link thread's queue or run within the call.
 */
#include "link/LoggerLink.h"

#include <QThread>

LoggerLink::LoggerLink(Threading threading, QObject *parent)
    : QObject(parent), worker(new LinkWorker),
      requestConnection(threading == Threading::OwnThread ? Qt::QueuedConnection : Qt::DirectConnection)
{
    if (threading == Threading::OwnThread) {
        thread = new QThread(this);
        thread->setObjectName(QStringLiteral("link"));
        // Works because the worker was made without a parent: Qt does not move a child object by
        // itself.
        worker->moveToThread(thread);
        thread->start();
    }
}

void LoggerLink::StartDetection(const QString &readerName)
{
    Post([this, readerName] { worker->StartDetection(readerName); });
}

LoggerLink::~LoggerLink()
{
    worker->Interrupt();
    if (thread) {
        // Stop runs on the thread the detector lives in, and blocking here keeps that thread going
        // until it is done.
        QMetaObject::invokeMethod(
            worker, [this] { worker->Stop(); }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
    } else {
        worker->Stop();
    }
    // Deleted after the join, when no request can still be using it.
    delete worker;
}

template <typename Function> void LoggerLink::Post(Function function)
{
    QMetaObject::invokeMethod(worker, std::move(function), requestConnection);
}

void LoggerLink::ForgetTag()
{
    Post([this] { worker->ForgetTag(); });
}

void LoggerLink::ReadState()
{
    Post([this] { worker->ReadState(); });
}

void LoggerLink::ReadSettings(quint32 model, bool serviceMode, const SettingsRecord &current)
{
    Post([this, model, serviceMode, current] { worker->ReadSettings(model, serviceMode, current); });
}

void LoggerLink::WriteSettings(const SettingsWriting &writing)
{
    Post([this, writing] { worker->WriteSettings(writing); });
}

void LoggerLink::Download(const DownloadJob &job)
{
    Post([this, job] { worker->Download(job); });
}
