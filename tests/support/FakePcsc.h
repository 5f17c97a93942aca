#pragma once

// A stand-in for the smart-card service, installed for its lifetime in place of
// pcsc-lite (PcscApi::Install). It records every call and every frame the
// program sends, and answers with scripted statuses and byte strings, or with
// a card model (FakeNtagTag) once the script has run out. One reader list is
// shared by every context; the card, when present, is in every listed reader.
//
// Calls may come from several threads (the detector's card watch waits in
// GetStatusChange in its own). GetStatusChange answers as pcsc-lite 1.9 does:
// at once for a caller that knows nothing yet or whose known state is out of
// date, otherwise it blocks until a card comes or goes, the reader list
// changes during the wait (the PnP entry), the service stops, Cancel is called
// or the timeout runs out. While another thread may be waiting, change the
// script only through the methods that say so (they lock and wake the waiter),
// and read the record through Count.

#include "nfc/PcscApi.h"
#include "nfc/PcscReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

struct PcscReply
{
    LONG status = SCARD_S_SUCCESS;
    QByteArray answer;
};

class FakePcsc final : public PcscApi
{
public:
    // The name PcscReader starts with, so that a fresh tag object finds it.
    static constexpr const char *DefaultReader = PcscReader::DefaultReaderName;

    // ---- Script ----
    LONG establishStatus = SCARD_S_SUCCESS;
    LONG listStatus = SCARD_S_SUCCESS;
    QStringList readers{QString::fromLatin1(DefaultReader)};
    // When set, ListReaders returns these bytes as they are (a malformed list).
    std::optional<QByteArray> rawReaderList;
    bool cardPresent = true;
    // Consumed one per Connect; once empty, Connect succeeds when the reader is
    // listed and the card present (else SCARD_E_UNKNOWN_READER / SCARD_E_NO_SMARTCARD).
    QList<LONG> connectStatuses;
    DWORD activeProtocol = SCARD_PROTOCOL_T1;
    // A failing status is returned as it is; otherwise a reader not listed gives
    // SCARD_E_UNKNOWN_READER, as pcsc-lite does, and a listed one its event state
    // (PRESENT or EMPTY).
    LONG statusChangeStatus = SCARD_S_SUCCESS;
    // Consumed one per Transmit; once empty, `card` answers.
    QList<PcscReply> replies;
    std::function<PcscReply(const QByteArray &frame)> card;
    // What Transmit returns on a handle whose card has left the field.
    LONG removedCardStatus = SCARD_E_NOT_TRANSACTED;

    void SetSharingViolations(int count);

    // ---- Changes that wake a waiting GetStatusChange ----
    // The service stops: every call answers SCARD_E_NO_SERVICE. Started again, it
    // knows none of the old contexts and cards (SCARD_E_INVALID_HANDLE).
    void StopService();
    void StartService();
    // The card leaves the field: connected handles stay valid but cannot transmit.
    void RemoveCard();
    void InsertCard();
    // Readers plugged in or pulled out.
    void SetReaders(const QStringList &names);
    // Any other change of the script, made under the fake's lock.
    void Change(const std::function<void()> &change);
    // Waits until `count` calls wait in GetStatusChange and have seen every
    // change so far; false after `timeoutMs`. pcsc-lite's PnP entry sees only
    // reader changes made during a wait, so a test plugs a reader in once the
    // watch waits again.
    bool WaitForWaiters(int count = 1, int timeoutMs = 5000);

    // ---- Record ----
    // One line per call: "EstablishContext", "ReleaseContext", "ListReaders",
    // "Connect <reader> share=<mode> protocols=<mask>", "Disconnect disposition=<d>",
    // "GetStatusChange <reader> timeout=<t>", "Transmit <hex>" (FakeSleep may add "Sleep <ms>").
    QStringList journal;
    QList<QByteArray> frames;       // every transmitted frame, in order
    QList<DWORD> receiveCapacities; // the receive buffer size of each transmit
    QList<DWORD> sendProtocols;     // the protocol of each transmit's send record
    int OpenContexts() const;
    int OpenCards() const;
    int Count(const QString &call) const; // journal lines starting with `call`

    // PcscApi
    LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) override;
    LONG ReleaseContext(SCARDCONTEXT context) override;
    LONG ListReaders(SCARDCONTEXT context, QByteArray &multiString) override;
    LONG Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                 SCARDHANDLE *card, DWORD *activeProtocol) override;
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override;
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *sendProtocol, const BYTE *send, DWORD sendLength,
                  BYTE *receive, DWORD *receiveLength) override;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states,
                         DWORD count) override;
    // Ends a wait on `context` with SCARD_E_CANCELLED; without one it does nothing, as pcsc-lite.
    LONG Cancel(SCARDCONTEXT context) override;

private:
    PcscReply NextReply(const QByteArray &frame);
    // SCARD_E_NO_SERVICE while stopped, SCARD_E_INVALID_HANDLE for a context it does not know.
    LONG ContextStatus(SCARDCONTEXT context) const;
    LONG CardStatus(SCARDHANDLE card) const;
    // Fills in the event states; true when one of them changed for its caller.
    bool AnswerStates(SCARD_READERSTATE *states, DWORD count, int readersAtStart) const;
    void Changed();

    mutable std::recursive_mutex mutex;
    std::condition_variable_any changed;
    // Each change counts one up; a waiting call notes the last one it has seen.
    quint64 changes = 0;
    QHash<SCARDCONTEXT, quint64> waiters;
    QSet<SCARDCONTEXT> cancelled;
    // Insertions and removals of the card, in the upper word of a reader's
    // event state; the card has been put in once.
    int cardEvents = 1;

    bool serviceRunning = true;
    SCARDCONTEXT nextContext = 0x1000;
    SCARDHANDLE nextCard = 0x2000;
    QSet<SCARDCONTEXT> contexts;
    QSet<SCARDHANDLE> cards;
    QSet<SCARDHANDLE> removedCards; // connected while the card was there, card gone since
    ScopedInstall installed{this};
};
