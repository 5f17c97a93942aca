#pragma once

// The contactless reader the program talks to: one PC/SC context, the chosen
// reader's name, and the card handle of the tag in its field. Owned by the tag
// device (NtagDevice); it releases whatever handle it still holds when it
// goes. Every call returns the PC/SC status unchanged (0 = success).

#include "nfc/PcscApi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PcscReader
{
public:
    static constexpr const char *DefaultReaderName = "Identiv CLOUD 3700 F Contactless Reader 0";

    PcscReader() = default;
    ~PcscReader();
    PcscReader(const PcscReader &) = delete;
    PcscReader &operator=(const PcscReader &) = delete;

    // A context still held is released first, so repeated searches do not pile up contexts.
    LONG EstablishContext();
    // Disconnects a card still connected, then releases the context.
    LONG ReleaseContext();
    LONG ListReaders(QByteArray &multiString);
    // Exclusive connect to the named reader, retried while another program holds the card.
    LONG ConnectExclusive(DWORD &activeProtocol);
    void SetProtocol(DWORD protocol);
    // Sends `frame`; on success `answer` holds the reader's answer (at most `capacity` bytes),
    // on failure it is empty.
    LONG Transmit(const QByteArray &frame, QByteArray &answer, DWORD capacity);
    LONG Disconnect();
    // The reader's slot state (SCARD_STATE_* bits), queried with an unaware current state, so
    // the service answers at once.
    LONG GetReaderState(DWORD &eventState);

    bool IsReaderFound() const { return readerFound; }
    void SetReaderFound(bool found) { readerFound = found; }
    QString ReaderName() const { return readerName; }
    void SetReaderName(const QString &name) { readerName = name; }
    bool HasCard() const { return cardValid; }
    // True while the service refuses this user the context or the card (pcscd's
    // polkit rules): the answer to the last context, connect or state request.
    bool AccessRefused() const { return accessRefused; }

    // The names of a service multi-string, in order, up to the empty name that ends it.
    static QStringList SplitReaderList(const QByteArray &multiString);

private:
    SCARDCONTEXT context = 0;
    bool contextValid = false;
    SCARDHANDLE card = 0;
    bool cardValid = false;
    SCARD_IO_REQUEST sendProtocol{SCARD_PROTOCOL_UNDEFINED, sizeof(SCARD_IO_REQUEST)};
    QString readerName = QString::fromLatin1(DefaultReaderName);
    bool readerFound = false;
    bool accessRefused = false;
};
