#include "modbus/ModbusClientNfc.h"

#include "base/Sleeper.h"
#include "nfc/NTAG_I2C_API.h"

#include <cstring>

namespace {
// Fixed pauses the logger's firmware needs: before each SRAM write, and after
// each request before the answer is taken apart and the next one may follow.
constexpr int BeforeSramWriteMs = 5;
constexpr int AfterSendMs = 50;

bool Ok(LONG status)
{
    return status == SCARD_S_SUCCESS;
}
} // namespace

ModbusClientNfc::NtagPassthroughModePort::NtagPassthroughModePort(NTAG_I2C_API *tag) : tag(tag) {}

bool ModbusClientNfc::NtagPassthroughModePort::Fail(uint32_t code)
{
    error = code;
    return false;
}

bool ModbusClientNfc::NtagPassthroughModePort::open(OpenMode mode)
{
    if (isOpenFlag)
        return true;
    if (!tag->IsReaderFound())
        return Fail(ReaderNotFound);
    DWORD eventState = 0;
    if (!Ok(tag->Device().Reader().GetReaderState(eventState)))
        return Fail(CardStatusUnavailable);
    if (!(eventState & SCARD_STATE_PRESENT))
        return Fail(CardNotPresented);
    DWORD activeProtocol = SCARD_PROTOCOL_UNDEFINED;
    if (!Ok(tag->Device().ConnectTag(activeProtocol)))
        return Fail(CannotConnect);
    if (!IsNtagI2cPlus(tag->IdentifyTagType())) {
        tag->DisconnectTag();
        return Fail(CardNotSupported);
    }
    // Unbuffered: every read and write reaches readData and writeData at once.
    QIODevice::open(mode | QIODevice::Unbuffered);
    answer.clear();
    isOpenFlag = true;
    error = 0;
    return true;
}

void ModbusClientNfc::NtagPassthroughModePort::close()
{
    if (!isOpenFlag)
        return;
    tag->DisconnectTag();
    QIODevice::close();
    isOpenFlag = false;
}

qint64 ModbusClientNfc::NtagPassthroughModePort::bytesAvailable() const
{
    return answer.size() + QIODevice::bytesAvailable();
}

bool ModbusClientNfc::NtagPassthroughModePort::waitForReadyRead(int)
{
    return false;
}

qint64 ModbusClientNfc::NtagPassthroughModePort::readData(char *data, qint64 maxSize)
{
    const int count = static_cast<int>(qMin<qint64>(maxSize, answer.size()));
    std::memcpy(data, answer.constData(), static_cast<size_t>(count));
    answer.remove(0, count);
    return count;
}

qint64 ModbusClientNfc::NtagPassthroughModePort::writeData(const char *data, qint64 size)
{
    // An answer left from an earlier exchange must never pass for this one's.
    answer.clear();
    const int taken = static_cast<int>(qMin<qint64>(size, NtagDevice::SramSize));
    QByteArray packet(data, taken);
    packet.append(NtagDevice::SramSize - taken, '\0');

    NtagDevice &device = tag->Device();
    Sleeper::Sleep(BeforeSramWriteMs);
    if (!Ok(device.SectorSelect(0)) || !Ok(device.WriteSram(packet)) || !Ok(device.EndSectorAccess())) {
        error = ReaderWriteError;
        return 0;
    }
    // The logger's microcontroller answers within the response delay.
    Sleeper::Sleep(responseDelay);
    QByteArray sram;
    if (!Ok(device.SectorSelect(0)) ||
        !Ok(device.FastRead(NtagDevice::SramFirstPage, NtagDevice::SramLastPage, sram)) ||
        !Ok(device.EndSectorAccess())) {
        error = ReaderReadError;
        return 0;
    }
    answer = sram;
    error = 0;
    return taken;
}

ModbusClientNfc::ModbusClientNfc(NTAG_I2C_API *tag, QObject *parent) : ModbusClient(parent), port(tag) {}

uint32_t ModbusClientNfc::Exchange()
{
    TRequest *request = CurrentRequest;
    port.SetResponseDelay(request->Device->ResponseDelay);
    if (!port.open(QIODevice::ReadWrite))
        return port.Error();
    const uint32_t sent = SendRequest(&port);
    if (sent != Success) {
        // The core's own code stands when the port itself did not fail.
        return port.Error() != 0 ? port.Error() : sent;
    }
    Sleeper::Sleep(AfterSendMs);
    return ReceiveReply(&port);
}
