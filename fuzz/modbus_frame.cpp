// Modbus RTU reply frames: byte 0 chooses the function the request had, the
// rest is the reply as it came from the logger.

#include "FuzzSupport.h"

#include "modbus/ModbusClient.h"
#include "model/RegisterMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const quint8 functions[] = {RegisterMap::ReadHoldingRegisters, RegisterMap::ReadInputRegisters,
                                       RegisterMap::WriteMultipleRegisters, 6,
                                       RegisterMap::ReadArchiveQuarter};
    const quint8 function = functions[Fuzz::TakeByte(data, size) % sizeof functions];
    QByteArray registers;
    const uint32_t result =
        ModbusClient::ParseFrame(Fuzz::Bytes(data, size), RegisterMap::SlaveAddress, function, registers);
    if (result == ModbusClient::Success && registers.size() + 5 != int(size) && !registers.isEmpty())
        __builtin_trap(); // register bytes are exactly the frame between header and CRC
    return 0;
}
