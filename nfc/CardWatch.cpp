#include "nfc/CardWatch.h"

#include "nfc/PcscReader.h"
#include "nfc/RetryPause.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <vector>

namespace {
const char PnpNotification[] = "\\\\?PnP?\\Notification";

// pcsc-lite 1.9 wakes once a minute inside an endless wait anyway, and its PnP
// entry misses a reader added between the listing and the wait: a wait of a
// minute, then a new listing, closes that gap at no extra cost.
constexpr DWORD LongestWaitMs = 60000;

// pcsc-lite drops a cancel that arrives before the wait has begun.
constexpr auto CancelRepeat = std::chrono::milliseconds(10);

// What a reader's state says about the reader and its card: presence,
// availability, a mute card, and in the upper word the count of insertions
// and removals (a card swapped between two waits). This program's own connect
// changes only the sharing bits, which are no news.
constexpr DWORD SignificantState = SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_EMPTY |
                                   SCARD_STATE_PRESENT | SCARD_STATE_MUTE | 0xFFFF0000u;

struct WatchedReader
{
    QByteArray name;
    DWORD state = SCARD_STATE_UNAWARE; // the event state of the last wait
};

// Takes the new listing; true when it differs from the readers watched so far.
// Readers still there keep their last state.
bool Relist(QList<WatchedReader> &readers, const QStringList &names)
{
    QList<WatchedReader> listed;
    for (const QString &name : names) {
        WatchedReader reader{name.toUtf8()};
        for (const WatchedReader &known : readers)
            if (known.name == reader.name)
                reader.state = known.state;
        listed << reader;
    }
    bool changed = listed.size() != readers.size();
    for (int i = 0; !changed && i < listed.size(); ++i)
        changed = listed[i].name != readers[i].name;
    readers = listed;
    return changed;
}

// Keeps the event states for the next wait; true when a reader's significant
// state changed since it was last seen (its first answer is no change).
bool TakeStates(QList<WatchedReader> &readers, const std::vector<SCARD_READERSTATE> &states)
{
    bool changed = false;
    for (int i = 0; i < readers.size(); ++i) {
        const DWORD event = states[size_t(i)].dwEventState & ~DWORD(SCARD_STATE_CHANGED);
        if (readers[i].state != SCARD_STATE_UNAWARE &&
            (readers[i].state & SignificantState) != (event & SignificantState))
            changed = true;
        readers[i].state = event;
    }
    return changed;
}
} // namespace

CardWatch::CardWatch(QObject *parent) : QObject(parent) {}

CardWatch::~CardWatch()
{
    Stop();
}

void CardWatch::Start()
{
    if (thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        finished = false;
    }
    thread = std::thread([this] { Run(); });
}

void CardWatch::Stop()
{
    if (!thread.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        wake.notify_all();
        // The context stays valid while the lock is held: the thread releases
        // it only after EndWait.
        while (!finished) {
            if (waiting)
                PcscApi::Current().Cancel(waitingContext);
            wake.wait_for(lock, CancelRepeat, [this] { return finished; });
        }
    }
    thread.join();
}

void CardWatch::Run()
{
    PcscApi &pcsc = PcscApi::Current();
    // The owner checks once when it starts; only a change after that is news.
    bool serviceReached = true;
    int pauseMs = 0;
    while (!StopRequested()) {
        if (pauseMs > 0 && !PauseBeforeRetry(pauseMs))
            break;
        SCARDCONTEXT context = 0;
        if (pcsc.EstablishContext(SCARD_SCOPE_USER, &context) != SCARD_S_SUCCESS) {
            if (serviceReached)
                emit Changed();
            serviceReached = false;
            pauseMs = RetryPause::Next(pauseMs);
            continue;
        }
        if (!serviceReached)
            emit Changed();
        serviceReached = true;
        const bool waited = WatchReaders(context);
        pcsc.ReleaseContext(context);
        if (StopRequested())
            break;
        // The service went away, or restarted and forgot the context.
        emit Changed();
        serviceReached = false;
        // A context that fails at once each time must not make a busy loop.
        pauseMs = waited ? 0 : RetryPause::Next(pauseMs);
    }
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    wake.notify_all();
}

bool CardWatch::WatchReaders(SCARDCONTEXT context)
{
    PcscApi &pcsc = PcscApi::Current();
    QList<WatchedReader> readers;
    DWORD pnpState = SCARD_STATE_UNAWARE;
    bool listedBefore = false;
    bool news = false;
    bool waited = false;
    for (;;) {
        QByteArray multiString;
        const LONG listStatus = pcsc.ListReaders(context, multiString);
        if (listStatus != SCARD_S_SUCCESS && listStatus != LONG(SCARD_E_NO_READERS_AVAILABLE))
            return waited;
        const QStringList names =
            listStatus == SCARD_S_SUCCESS ? PcscReader::SplitReaderList(multiString) : QStringList();
        news = (Relist(readers, names) && listedBefore) || news;
        listedBefore = true;
        if (news)
            emit Changed();
        news = false;

        std::vector<SCARD_READERSTATE> states(size_t(readers.size()) + 1);
        for (int i = 0; i < readers.size(); ++i) {
            states[size_t(i)].szReader = readers[i].name.constData();
            states[size_t(i)].dwCurrentState = readers[i].state;
        }
        states.back().szReader = PnpNotification;
        states.back().dwCurrentState = pnpState;

        if (!BeginWait(context))
            return waited;
        const LONG status = pcsc.GetStatusChange(context, LongestWaitMs, states.data(), DWORD(states.size()));
        EndWait();
        ++wakeUps;
        switch (status) {
        case SCARD_S_SUCCESS:
            waited = true;
            news = TakeStates(readers, states) || (states.back().dwEventState & SCARD_STATE_CHANGED);
            pnpState = states.back().dwEventState & ~DWORD(SCARD_STATE_CHANGED);
            break;
        case LONG(SCARD_E_TIMEOUT):
            waited = true;
            break;
        case LONG(SCARD_E_CANCELLED):
        case LONG(SCARD_E_UNKNOWN_READER): // gone between the listing and the wait
            break;
        default:
            return waited;
        }
    }
}

bool CardWatch::PauseBeforeRetry(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    const bool stopped =
        wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping; });
    ++wakeUps;
    return !stopped;
}

bool CardWatch::BeginWait(SCARDCONTEXT context)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping)
        return false;
    waiting = true;
    waitingContext = context;
    return true;
}

void CardWatch::EndWait()
{
    std::lock_guard<std::mutex> lock(mutex);
    waiting = false;
}

bool CardWatch::StopRequested()
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopping;
}
