#pragma once

// Waits for the smart-card service to say that something changed, so that
// nobody has to ask it over and over: a card entering or leaving a reader's
// field, a reader plugged in or out (pcsc-lite's PnP notification entry), the
// service going away or coming back. It waits in a thread of its own, through
// a PC/SC context of its own, and announces each change with Changed(), which
// reaches a receiver in another thread as a queued call. It says only that
// something changed; the receiver asks its own context what. While the service
// cannot be reached it tries again after a pause that doubles up to
// RetryPause::LongestMs. Owned by the detector.

#include "nfc/PcscApi.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CardWatch : public QObject
{
    Q_OBJECT
public:
    explicit CardWatch(QObject *parent = nullptr);
    // Stops the thread first.
    ~CardWatch() override;

    // Starts the watch thread; a running watch stays as it is.
    void Start();
    // Ends the wait (SCardCancel on the watch's context) and joins the thread;
    // back within milliseconds. Not from a slot connected to Changed() directly.
    void Stop();
    bool IsRunning() const { return thread.joinable(); }
    // How often the thread woke up (a wait that returned, a retry pause that
    // ran out): stays put while nothing changes.
    int WakeUps() const { return wakeUps; }

signals:
    // Emitted in the watch thread.
    void Changed();

private:
    void Run();
    // Waits for changes until the context is lost or a stop is asked for; true
    // when a wait ended normally at least once.
    bool WatchReaders(SCARDCONTEXT context);
    // False when a stop was asked for instead.
    bool PauseBeforeRetry(int milliseconds);
    bool BeginWait(SCARDCONTEXT context);
    void EndWait();
    bool StopRequested();

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by `mutex`.
    bool stopping = false;
    bool finished = false;
    bool waiting = false;
    SCARDCONTEXT waitingContext = 0;
    std::atomic<int> wakeUps{0};
};
