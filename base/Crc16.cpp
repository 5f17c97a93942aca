#include "base/Crc16.h"

#include <array>

namespace Crc16 {
namespace {
// One step of eight bits at a time: loading a full archive checks 514 blocks.
constexpr std::array<quint16, 256> ModbusTable()
{
    std::array<quint16, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        table[size_t(byte)] = crc;
    }
    return table;
}
constexpr std::array<quint16, 256> Table = ModbusTable();
} // namespace

quint16 Modbus(const quint8 *data, qsizetype length)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < length; ++i)
        crc = quint16((crc >> 8) ^ Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}
} // namespace Crc16
