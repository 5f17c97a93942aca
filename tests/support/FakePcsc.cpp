#include "FakePcsc.h"

#include <cstring>

void FakePcsc::SetSharingViolations(int count)
{
    connectStatuses.clear();
    for (int i = 0; i < count; ++i)
        connectStatuses.append(SCARD_E_SHARING_VIOLATION);
}

void FakePcsc::StopService()
{
    serviceRunning = false;
    contexts.clear();
    cards.clear();
    removedCards.clear();
}

void FakePcsc::StartService()
{
    serviceRunning = true;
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
    cardPresent = false;
    removedCards.unite(cards);
}

void FakePcsc::InsertCard()
{
    cardPresent = true;
}

int FakePcsc::Count(const QString &call) const
{
    int count = 0;
    for (const QString &line : journal)
        if (line.startsWith(call))
            ++count;
    return count;
}

LONG FakePcsc::EstablishContext(DWORD, SCARDCONTEXT *context)
{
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
    journal << QStringLiteral("ReleaseContext");
    const LONG status = ContextStatus(context);
    contexts.remove(context);
    return status;
}

LONG FakePcsc::ListReaders(SCARDCONTEXT context, QByteArray &multiString)
{
    journal << QStringLiteral("ListReaders");
    multiString.clear();
    if (const LONG status = ContextStatus(context))
        return status;
    if (listStatus != SCARD_S_SUCCESS)
        return listStatus;
    if (rawReaderList) {
        multiString = *rawReaderList;
        return SCARD_S_SUCCESS;
    }
    if (readers.isEmpty())
        return SCARD_E_NO_READERS_AVAILABLE;
    for (const QString &name : readers)
        multiString += name.toUtf8() + '\0';
    multiString += '\0';
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                       SCARDHANDLE *card, DWORD *protocol)
{
    const QString name = QString::fromUtf8(reader);
    journal << QStringLiteral("Connect %1 share=%2 protocols=%3")
                   .arg(name)
                   .arg(shareMode)
                   .arg(preferredProtocols);
    if (const LONG status = ContextStatus(context))
        return status;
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
    return SCARD_S_SUCCESS;
}

LONG FakePcsc::Disconnect(SCARDHANDLE card, DWORD disposition)
{
    journal << QStringLiteral("Disconnect disposition=%1").arg(disposition);
    const LONG status = CardStatus(card);
    removedCards.remove(card);
    cards.remove(card);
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
    for (DWORD i = 0; i < count; ++i)
        journal << QStringLiteral("GetStatusChange %1 timeout=%2")
                       .arg(QString::fromUtf8(states[i].szReader))
                       .arg(timeout);
    if (const LONG status = ContextStatus(context))
        return status;
    if (statusChangeStatus != SCARD_S_SUCCESS)
        return statusChangeStatus;
    for (DWORD i = 0; i < count; ++i)
        if (!readers.contains(QString::fromUtf8(states[i].szReader)))
            return SCARD_E_UNKNOWN_READER;
    for (DWORD i = 0; i < count; ++i)
        states[i].dwEventState =
            SCARD_STATE_CHANGED | (cardPresent ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY);
    return SCARD_S_SUCCESS;
}
