// The reader's answers to the tag commands: GET_VERSION, FAST_READ of the
// access pages and of the SRAM, the sector select and FAST_WRITE. The input is
// a series of answers, each a length byte and that many bytes; a length byte
// of 255 stands for a failed transmit.

#include "FuzzSupport.h"

#include "base/Sleeper.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/PcscApi.h"

#include <cstring>

namespace {

class ScriptedReader final : public PcscApi
{
public:
    const uint8_t *data = nullptr;
    size_t size = 0;

    LONG EstablishContext(DWORD, SCARDCONTEXT *context) override
    {
        *context = 1;
        return SCARD_S_SUCCESS;
    }
    LONG ReleaseContext(SCARDCONTEXT) override { return SCARD_S_SUCCESS; }
    LONG ListReaders(SCARDCONTEXT, QByteArray &multiString) override
    {
        multiString = QByteArray(PcscReader::DefaultReaderName) + '\0' + '\0';
        return SCARD_S_SUCCESS;
    }
    LONG Connect(SCARDCONTEXT, const char *, DWORD, DWORD, SCARDHANDLE *card, DWORD *protocol) override
    {
        *card = 2;
        *protocol = SCARD_PROTOCOL_T1;
        return SCARD_S_SUCCESS;
    }
    LONG Disconnect(SCARDHANDLE, DWORD) override { return SCARD_S_SUCCESS; }
    LONG Transmit(SCARDHANDLE, const SCARD_IO_REQUEST *, const BYTE *, DWORD, BYTE *receive,
                  DWORD *receiveLength) override
    {
        const quint8 length = Fuzz::TakeByte(data, size);
        if (length == 255 || size == 0)
            return SCARD_E_NOT_TRANSACTED;
        const DWORD answer = DWORD(qMin<size_t>(length, size));
        if (answer > *receiveLength)
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::memcpy(receive, data, answer);
        *receiveLength = answer;
        data += answer;
        size -= answer;
        return SCARD_S_SUCCESS;
    }
    LONG GetStatusChange(SCARDCONTEXT, DWORD, SCARD_READERSTATE *states, DWORD count) override
    {
        for (DWORD i = 0; i < count; ++i)
            states[i].dwEventState = SCARD_STATE_PRESENT;
        return SCARD_S_SUCCESS;
    }
    LONG Cancel(SCARDCONTEXT) override { return SCARD_S_SUCCESS; }
};

// The pauses of the tag exchanges only cost time here.
class NoSleep final : public Sleeper
{
public:
    void SleepFor(int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ScriptedReader reader;
    static NoSleep noSleep;
    static NTAG_I2C_API api;
    static bool installed = (PcscApi::Install(&reader), Sleeper::Install(&noSleep), api.FindReader());
    (void)installed;
    reader.data = data;
    reader.size = size;

    DWORD protocol = 0;
    api.Device().ConnectTag(protocol);
    NtagTagType type = NtagTagType::Unknown;
    api.Device().GetVersion(type);
    QByteArray pages;
    api.Device().FastRead(0x00, 0x01, pages);
    AccessConfig config;
    api.ReadAccessConfig(config);
    QByteArray sram;
    api.ReadSram(sram);
    api.Device().SectorSelect(1);
    api.Device().WriteSram(QByteArray(64, '\x01'));
    api.Device().EndSectorAccess();
    api.DisconnectTag();
    return 0;
}
