/*
 * Simulates the PC/SC service, its readers and one card, all under one recursive mutex. Tests
 * change the world through the setters, while the code under test makes the PC/SC calls, which are
 * noted in a journal and checked against the open contexts and cards. State changes pass through
 * Changed, which counts them and wakes the threads blocked in GetStatusChange to look again.
 * Transmit takes its answers from a script first and then from the card function.
 */
#include "FakePcsc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
using Lock = std::unique_lock<std::recursive_mutex>;

bool IsPnpEntry(const char *name)
{
    return QByteArray(name).compare("\\\\?PnP?\\Notification", Qt::CaseInsensitive) == 0;
}
} // namespace

void FakePcsc::SetSharingViolations(int count)
{
    Lock lock(mutex);
    // Replaces whatever was scripted before. Each Connect with a valid context uses up one entry,
    // and after the last one the usual reader and card checks apply again.
    connectStatuses.clear();
    for (int i = 0; i < count; ++i)
        connectStatuses.append(SCARD_E_SHARING_VIOLATION);
}

void FakePcsc::StopService()
{
    Change([this] {
        serviceRunning = false;
        // A stopped service forgets its handles. After a restart the old ones give
        // SCARD_E_INVALID_HANDLE, so a client has to establish a new context.
        contexts.clear();
        cards.clear();
        removedCards.clear();
    });
}

void FakePcsc::StartService()
{
    Change([this] { serviceRunning = true; });
}

void FakePcsc::SetReaders(const QStringList &names)
{
    Change([&] { readers = names; });
}

void FakePcsc::Change(const std::function<void()> &change)
{
    // The change and its announcement share one lock, so a waiter never sees a half-made change.
    Lock lock(mutex);
    change();
    Changed();
}

void FakePcsc::Changed()
{
    // The number also marks which state a waiter has examined, so it must move before the wake-up.
    // The caller holds the mutex.
    ++changes;
    changed.notify_all();
}

bool FakePcsc::WaitForWaiters(int count, int timeoutMs)
{
    Lock lock(mutex);
    // Counts only threads that have examined the latest change and gone back to waiting. After
    // change 7, a thread that last recorded 6 does not count yet. A test can thus be sure a change
    // was looked at before it makes the next one.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return std::count(waiters.cbegin(), waiters.cend(), changes) >= count; });
}

LONG FakePcsc::ContextStatus(SCARDCONTEXT context) const
{
    if (!serviceRunning)
        return SCARD_E_NO_SERVICE;
    return contexts.contains(context) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG FakePcsc::CardStatus(SCARDHANDLE card) const
{
    if (!serviceRunning)
        return SCARD_E_NO_SERVICE;
    return cards.contains(card) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

void FakePcsc::RemoveCard()
{
    Change([this] {
        cardPresent = false;
        // The handles stay open but are marked dead for good: inserting a card does not revive
        // them, and Transmit fails until the client connects anew.
        removedCards.unite(cards);
        ++cardEvents;
    });
}

void FakePcsc::InsertCard()
{
    Change([this] {
        cardPresent = true;
        ++cardEvents;
    });
}

int FakePcsc::OpenContexts() const
{
    Lock lock(mutex);
    return contexts.size();
}

int FakePcsc::OpenCards() const
{
    Lock lock(mutex);
    return cards.size();
}

int FakePcsc::Count(const QString &call) const
{
    Lock lock(mutex);
    int count = 0;
    // Matches by prefix, so a call can be counted with its first arguments, as in "Transmit FF".
    for (const QString &line : journal)
        if (line.startsWith(call))
            ++count;
    return count;
}

LONG FakePcsc::EstablishContext(DWORD, SCARDCONTEXT *context)
{
    Lock lock(mutex);
    journal << QStringLiteral("EstablishContext");
    if (!serviceRunning)
        return SCARD_E_NO_SERVICE;
    if (establishStatus != SCARD_S_SUCCESS)
        return establishStatus;
    *context = nextContext++;
    contexts.insert(*context);
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::ReleaseContext(SCARDCONTEXT context)
{
    Lock lock(mutex);
    journal << QStringLiteral("ReleaseContext");
    // The status is read before the removal, so a first release succeeds and a second one gives
    // SCARD_E_INVALID_HANDLE.
    const LONG status = ContextStatus(context);
    contexts.remove(context);
    return status;
}

LONG FakePcsc::ListReaders(SCARDCONTEXT context, QByteArray &multiString)
{
    Lock lock(mutex);
    journal << QStringLiteral("ListReaders");
    multiString.clear();
    if (const LONG status = ContextStatus(context))
        return status;
    if (listStatus != SCARD_S_SUCCESS)
        return listStatus;
    // Passed on as it is, so a test can supply a list the code below would never build.
    if (rawReaderList) {
        multiString = *rawReaderList;
        return SCARD_S_SUCCESS;
    }
    if (readers.isEmpty())
        return SCARD_E_NO_READERS_AVAILABLE;
    // Each name ends with a zero byte and one more closes the list: readers A and B give A 0 B 0
    // 0.
    for (const QString &name : readers)
        multiString += name.toUtf8() + '\0';
    multiString += '\0';
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                       SCARDHANDLE *card, DWORD *protocol)
{
    Lock lock(mutex);
    const QString name = QString::fromUtf8(reader);
    journal << QStringLiteral("Connect %1 share=%2 protocols=%3")
                   .arg(name)
                   .arg(shareMode)
                   .arg(preferredProtocols);
    if (const LONG status = ContextStatus(context))
        return status;
    // A scripted status takes the place of the reader and card checks, so a scripted success
    // connects even with no card present.
    if (!connectStatuses.isEmpty()) {
        const LONG status = connectStatuses.takeFirst();
        if (status != SCARD_S_SUCCESS)
            return status;
    } else if (!readers.contains(name)) {
        return SCARD_E_UNKNOWN_READER;
    } else if (!cardPresent) {
        return SCARD_E_NO_SMARTCARD;
    }
    *card = nextCard++;
    *protocol = activeProtocol;
    cards.insert(*card);
    // An open card shows as SCARD_STATE_EXCLUSIVE, so waiters must look at the states again.
    Changed();
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Disconnect(SCARDHANDLE card, DWORD disposition)
{
    Lock lock(mutex);
    journal << QStringLiteral("Disconnect disposition=%1").arg(disposition);
    const LONG status = CardStatus(card);
    removedCards.remove(card);
    cards.remove(card);
    Changed();
    return status;
}

PcscReply FakePcsc::NextReply(const QByteArray &frame)
{
    if (!replies.isEmpty())
        return replies.takeFirst();
    if (card)
        return card(frame);
    return {SCARD_E_NOT_TRANSACTED, {}};
}

LONG FakePcsc::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *sendProtocol, const BYTE *send,
                        DWORD sendLength, BYTE *receive, DWORD *receiveLength)
{
    Lock lock(mutex);
    // The request is recorded before any check, so calls that fail on a bad handle or a removed
    // card also appear in the lists.
    const QByteArray frame(reinterpret_cast<const char *>(send), static_cast<int>(sendLength));
    journal << QStringLiteral("Transmit %1").arg(QString::fromLatin1(frame.toHex(' ').toUpper()));
    frames << frame;
    receiveCapacities << *receiveLength;
    sendProtocols << (sendProtocol ? sendProtocol->dwProtocol : 0);
    if (const LONG status = CardStatus(card))
        return status;
    if (removedCards.contains(card))
        return removedCardStatus;
    const PcscReply reply = NextReply(frame);
    if (reply.status != SCARD_S_SUCCESS)
        return reply.status;
    // Saved first, because the same variable then returns the size of the answer.
    const DWORD capacity = *receiveLength;
    *receiveLength = static_cast<DWORD>(reply.answer.size());
    // pcsc-lite reports the needed size and copies nothing when the buffer is too small.
    if (*receiveLength > capacity)
        return SCARD_E_INSUFFICIENT_BUFFER;
    if (!reply.answer.isEmpty())
        std::memcpy(receive, reply.answer.constData(), static_cast<size_t>(reply.answer.size()));
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states, DWORD count)
{
    Lock lock(mutex);
    for (DWORD i = 0; i < count; ++i)
        journal << QStringLiteral("GetStatusChange %1 timeout=%2")
                       .arg(QString::fromUtf8(states[i].szReader))
                       .arg(timeout);
    if (const LONG status = ContextStatus(context))
        return status;
    if (statusChangeStatus != SCARD_S_SUCCESS)
        return statusChangeStatus;
    for (DWORD i = 0; i < count; ++i)
        if (!IsPnpEntry(states[i].szReader) && !readers.contains(QString::fromUtf8(states[i].szReader)))
            return SCARD_E_UNKNOWN_READER;

    // The plug-and-play entry has no earlier state to compare with, so it reports only readers
    // that come or go during this call.
    const int readersAtStart = readers.size();
    // Fixed once, so wake-ups without a relevant change do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    LONG status = SCARD_S_SUCCESS;
    for (;;) {
        // Tested before the states, so a cancelled wait reports SCARD_E_CANCELLED even when a
        // state has changed too.
        if (cancelled.contains(context)) {
            status = SCARD_E_CANCELLED;
            break;
        }
        status = ContextStatus(context);
        if (status != SCARD_S_SUCCESS || AnswerStates(states, count, readersAtStart))
            break;
        // Records that this state has been examined, then wakes WaitForWaiters to count again.
        waiters[context] = changes;
        changed.notify_all();
        if (timeout == INFINITE) {
            // Waiting gives up one level of the recursive mutex, so the caller must not already
            // hold it, or no other thread could make a change.
            changed.wait(lock);
        } else if (changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            AnswerStates(states, count, readersAtStart);
            status = SCARD_E_TIMEOUT;
            break;
        }
    }
    // A cancellation ends one call only; left in the set, it would end the next one at once.
    cancelled.remove(context);
    waiters.remove(context);
    return status;
}

bool FakePcsc::AnswerStates(SCARD_READERSTATE *states, DWORD count, int readersAtStart) const
{
    bool anyChange = false;
    // Runs through all entries without stopping at the first change, since the caller reads
    // dwEventState of each.
    for (DWORD i = 0; i < count; ++i) {
        SCARD_READERSTATE &state = states[i];
        const DWORD current = state.dwCurrentState;
        bool change = false;
        if (IsPnpEntry(state.szReader)) {
            change = readers.size() != readersAtStart;
            state.dwEventState = 0;
        } else if (!readers.contains(QString::fromUtf8(state.szReader))) {
            state.dwEventState = SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE;
            // Reached when a reader vanishes during the wait. It is a change only for a caller
            // that has not yet been told the reader is unknown.
            change = !(current & SCARD_STATE_UNKNOWN);
        } else {
            const DWORD card = cardPresent ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY;
            // The high word carries the count of card events, as in PC/SC: three events give
            // 0x00030000.
            const DWORD counter = DWORD(cardEvents) << 16;
            // A connected card is held exclusively, as this program connects.
            const DWORD sharing = cards.isEmpty() ? 0 : SCARD_STATE_EXCLUSIVE;
            state.dwEventState = counter | card | sharing;
            // SCARD_STATE_UNAWARE asks for the state at once. The counter catches a card taken out
            // and put back between two calls: the flags agree, but 0x00020020 no longer matches
            // count 4. A zero high word means the caller gave no count, so it is not compared.
            change = current == SCARD_STATE_UNAWARE ||
                     (current & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE)) ||
                     ((current & 0xFFFF0000u) && (current & 0xFFFF0000u) != counter) ||
                     ((current & SCARD_STATE_PRESENT) && !cardPresent) ||
                     ((current & SCARD_STATE_EMPTY) && cardPresent) ||
                     (current & SCARD_STATE_EXCLUSIVE) != sharing;
        }
        if (change)
            state.dwEventState |= SCARD_STATE_CHANGED;
        anyChange = anyChange || change;
    }
    return anyChange;
}

LONG FakePcsc::Cancel(SCARDCONTEXT context)
{
    Lock lock(mutex);
    journal << QStringLiteral("Cancel");
    if (const LONG status = ContextStatus(context))
        return status;
    // Only a call that is waiting now is cancelled; otherwise the mark would stay and end a later
    // wait.
    if (waiters.contains(context)) {
        cancelled.insert(context);
        changed.notify_all();
    }
    return SCARD_S_SUCCESS;
}
