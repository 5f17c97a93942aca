/*
 * Keeps one context and at most one card handle, each with a flag that says whether it may still
 * be used. A context must be established before listing, connecting or asking for the state, and
 * ConnectExclusive and SetProtocol come before Transmit. Releasing works in the opposite order,
 * card before context, and the destructor takes the same path. The context, connect and state
 * requests also record whether the service refused access.
 */
#include "nfc/PcscReader.h"

#include "base/LogCategories.h"
#include "base/Sleeper.h"

namespace {
constexpr int ConnectAttempts = 10;
// Paused after every connect attempt: a program that holds the card gets time
// to let go, and a freshly connected tag time to settle.
constexpr int ConnectPauseMs = 50;

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// pcscd answers an unauthorised client with a security violation; the
// Windows service says "no access".
bool IsAccessRefusal(LONG status)
{
    return status == LONG(SCARD_W_SECURITY_VIOLATION) || status == LONG(SCARD_E_NO_ACCESS);
}

QString StatusText(LONG status)
{
    // Cut to 32 bits first, because LONG can be wider and a negative status would then print extra
    // digits. A sharing violation reads 8010000B.
    return QStringLiteral("%1").arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0')).toUpper();
}
} // namespace

PcscReader::~PcscReader()
{
    ReleaseContext();
}

LONG PcscReader::EstablishContext()
{
    if (contextValid)
        ReleaseContext();
    const LONG status = PcscApi::Current().EstablishContext(SCARD_SCOPE_USER, &context);
    contextValid = status == SCARD_S_SUCCESS;
    accessRefused = IsAccessRefusal(status);
    return status;
}

LONG PcscReader::ReleaseContext()
{
    // The card handle was obtained through this context, so it has to be given back while the
    // context still exists.
    if (cardValid)
        Disconnect();
    if (!contextValid)
        return SCARD_E_INVALID_HANDLE;
    // Cleared before the call, so the context counts as gone even if the service reports an error,
    // and a second release does not reach the service.
    contextValid = false;
    return PcscApi::Current().ReleaseContext(context);
}

LONG PcscReader::ListReaders(QByteArray &multiString)
{
    return PcscApi::Current().ListReaders(context, multiString);
}

LONG PcscReader::ConnectExclusive(DWORD &activeProtocol)
{
    // There is one card cell: a second connect must not orphan the handle it holds.
    if (cardValid)
        Disconnect();
    const QByteArray name = readerName.toUtf8();
    LONG status = SCARD_S_SUCCESS;
    for (int attempt = 1;; ++attempt) {
        // Only a sharing violation is tried again; any other failure ends the loop at once. With
        // the card held throughout, the pauses of ten attempts block the calling thread for 500
        // ms, and a success at the first attempt still costs 50 ms.
        status = PcscApi::Current().Connect(context, name.constData(), SCARD_SHARE_EXCLUSIVE,
                                            SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &activeProtocol);
        Sleeper::Sleep(ConnectPauseMs);
        if (status != SCARD_E_SHARING_VIOLATION || attempt == ConnectAttempts)
            break;
    }
    cardValid = status == SCARD_S_SUCCESS;
    accessRefused = IsAccessRefusal(status);
    return status;
}

void PcscReader::SetProtocol(DWORD protocol)
{
    sendProtocol.dwProtocol = protocol;
    sendProtocol.cbPciLength = sizeof(SCARD_IO_REQUEST);
}

LONG PcscReader::Transmit(const QByteArray &frame, QByteArray &answer, DWORD capacity)
{
    qCDebug(lcWire).noquote() << "PC/SC >" << Hex(frame);
    // The service writes straight into this array, so it must have its full size before the call.
    // It is cut down afterwards to the length that came back, or emptied on failure.
    answer = QByteArray(static_cast<int>(capacity), '\0');
    DWORD length = capacity;
    const LONG status = PcscApi::Current().Transmit(
        card, &sendProtocol, reinterpret_cast<const BYTE *>(frame.constData()),
        static_cast<DWORD>(frame.size()), reinterpret_cast<BYTE *>(answer.data()), &length);
    if (status != SCARD_S_SUCCESS) {
        answer.clear();
        qCDebug(lcWire).noquote() << "PC/SC status" << StatusText(status);
        return status;
    }
    answer.truncate(static_cast<int>(qMin(length, capacity)));
    qCDebug(lcWire).noquote() << "PC/SC <" << Hex(answer);
    return status;
}

LONG PcscReader::Disconnect()
{
    if (!cardValid)
        return SCARD_E_INVALID_HANDLE;
    // As with the context, the handle counts as gone whatever the service answers. The card is
    // left as it is, without a reset.
    cardValid = false;
    return PcscApi::Current().Disconnect(card, SCARD_LEAVE_CARD);
}

LONG PcscReader::GetReaderState(DWORD &eventState)
{
    const QByteArray name = readerName.toUtf8();
    SCARD_READERSTATE state{};
    // The structure only points to the text, so `name` has to live until the call returns.
    state.szReader = name.constData();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const LONG status = PcscApi::Current().GetStatusChange(context, INFINITE, &state, 1);
    // Zero on failure has no state bit set, so callers must check the status before they read it
    // as "no card".
    eventState = status == SCARD_S_SUCCESS ? state.dwEventState : 0;
    accessRefused = IsAccessRefusal(status);
    return status;
}

QStringList PcscReader::SplitReaderList(const QByteArray &multiString)
{
    QStringList names;
    for (const QByteArray &name : multiString.split('\0')) {
        // The end of the list also splits into empty pieces: "A", zero, "B", zero, zero gives A, B
        // and then an empty name, where reading stops.
        if (name.isEmpty())
            break;
        names << QString::fromUtf8(name);
    }
    return names;
}
