#pragma once

// The one door to the smart-card service. Every PC/SC call of the program goes
// through PcscApi::Current(), so that a test can stand in for the service
// (tests/support/FakePcsc.h) and see every frame the program sends. The
// production implementation is plain pcsc-lite; on Linux it has only the narrow
// calls, with reader names in UTF-8.

#include "base/Seam.h"

#include <QByteArray>
#include <winscard.h>

class PcscApi : public SeamServed<PcscApi>
{
public:
    virtual ~PcscApi() = default;

    virtual LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) = 0;
    virtual LONG ReleaseContext(SCARDCONTEXT context) = 0;
    // Reader names as the service's multi-string: names ended by one zero byte,
    // the list ended by an empty name. The service allocates the list
    // (SCARD_AUTOALLOCATE) and the implementation frees it after copying.
    virtual LONG ListReaders(SCARDCONTEXT context, QByteArray &multiString) = 0;
    virtual LONG Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD preferredProtocols,
                         SCARDHANDLE *card, DWORD *activeProtocol) = 0;
    virtual LONG Disconnect(SCARDHANDLE card, DWORD disposition) = 0;
    // `receiveLength` carries the buffer size in and the answer length out.
    virtual LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *sendProtocol, const BYTE *send,
                          DWORD sendLength, BYTE *receive, DWORD *receiveLength) = 0;
    virtual LONG GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states,
                                 DWORD count) = 0;
    // Ends a GetStatusChange that another thread is waiting in on `context`
    // (SCARD_E_CANCELLED there); a cancel that comes before the wait is lost.
    virtual LONG Cancel(SCARDCONTEXT context) = 0;

private:
    friend class SeamServed<PcscApi>;
    static Seam<PcscApi> seam; // pcsc-lite unless a test installed another
};
