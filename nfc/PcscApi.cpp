/*
 * Passes each call of the PcscApi interface straight to pcsc-lite and returns its status
 * unchanged. Only the reader list takes more work, because the service allocates that memory and
 * it has to be copied and given back. One object without state serves the whole program and is
 * installed in the seam at start-up.
 */
#include "nfc/PcscApi.h"

namespace {
class PcscLite final : public PcscApi
{
public:
    LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) override
    {
        return SCardEstablishContext(scope, nullptr, nullptr, context);
    }

    LONG ReleaseContext(SCARDCONTEXT context) override { return SCardReleaseContext(context); }

    LONG ListReaders(SCARDCONTEXT context, QByteArray &multiString) override
    {
        char *names = nullptr;
        // With SCARD_AUTOALLOCATE as the length, the service reads the second argument as the
        // address of a pointer, hence the cast. On return the length is the size of the list in
        // bytes.
        DWORD length = SCARD_AUTOALLOCATE;
        const LONG status = SCardListReaders(context, nullptr, reinterpret_cast<LPSTR>(&names), &length);
        // Cleared before the status is looked at, so a failed call cannot leave an older list
        // behind.
        multiString.clear();
        if (status == SCARD_S_SUCCESS && names) {
            // The explicit length is needed: the names are separated by zero bytes, and a copy up
            // to the first zero would keep only the first reader.
            multiString = QByteArray(names, static_cast<int>(length));
            SCardFreeMemory(context, names);
        }
        return status;
    }

    LONG Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                 SCARDHANDLE *card, DWORD *activeProtocol) override
    {
        return SCardConnect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
    }

    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override
    {
        return SCardDisconnect(card, disposition);
    }

    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *sendProtocol, const BYTE *send, DWORD sendLength,
                  BYTE *receive, DWORD *receiveLength) override
    {
        return SCardTransmit(card, sendProtocol, send, sendLength, nullptr, receive, receiveLength);
    }

    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states, DWORD count) override
    {
        return SCardGetStatusChange(context, timeout, states, count);
    }

    LONG Cancel(SCARDCONTEXT context) override { return SCardCancel(context); }
};

PcscLite pcscLite;
} // namespace

// Defined after pcscLite, since objects within one source file are constructed in the order of
// their definition.
Seam<PcscApi> PcscApi::seam(pcscLite);
