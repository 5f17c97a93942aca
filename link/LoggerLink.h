#pragma once

// The window's handle on the link thread: starts the thread with its worker,
// posts requests to it and never waits for one. Results come back as the
// worker's signals, queued to the receiver's thread. Destroying the link
// interrupts a running download, lets the exchange in progress end, closes
// the tag's port and joins the thread.
//
// CallerThread keeps the worker on the creating thread and runs each request
// at once, for tests that drive the link step by step.

#include "link/LinkWorker.h"

#include <QObject>

class QThread;

class LoggerLink : public QObject
{
    Q_OBJECT
public:
    enum class Threading
    {
        OwnThread,
        CallerThread
    };

    // How often the window asks an NFC logger for its state.
    static constexpr int StatePollMs = 500;

    explicit LoggerLink(Threading threading = Threading::OwnThread, QObject *parent = nullptr);
    ~LoggerLink() override;

    // Connect to its signals; call nothing on it directly.
    LinkWorker *Worker() const { return worker; }

    // Watches for tags and logger volumes from now on (the worker's detection signals).
    // readerName: as LinkWorker::StartDetection.
    void StartDetection(const QString &readerName = QString());
    // The tag the detector announced could not be reached: it is identified anew if it is still there.
    void ForgetTag();
    void ReadState();
    void ReadSettings(quint32 model, bool serviceMode, const SettingsRecord &current);
    void WriteSettings(const SettingsWriting &writing);
    void Download(const DownloadJob &job);
    void Interrupt() { worker->Interrupt(); }
    bool AccessRefused() const { return worker->AccessRefused(); }

private:
    template <typename Function> void Post(Function function);

    QThread *thread = nullptr;
    LinkWorker *worker;
    Qt::ConnectionType requestConnection;
};
