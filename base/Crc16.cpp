#include "base/Crc16.h"

#include <array>

namespace Crc16 {
namespace {
constexpr int Slices = 8;
using Tables = std::array<std::array<quint16, 256>, Slices>;

// Eight bytes a step: loading a full archive checks 514 blocks, and a byte at
// a time made that a third of storing a download in the library.
// Table k holds the CRC of a byte followed by k zero bytes.
constexpr Tables SlicingTables()
{
    Tables tables{};
    for (int byte = 0; byte < 256; ++byte) {
        quint16 crc = quint16(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        tables[0][size_t(byte)] = crc;
    }
    for (size_t k = 1; k < Slices; ++k)
        for (size_t byte = 0; byte < 256; ++byte) {
            const quint16 previous = tables[k - 1][byte];
            tables[k][byte] = quint16((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    return tables;
}
constexpr Tables Table = SlicingTables();
} // namespace

quint16 Modbus(const quint8 *data, qsizetype length)
{
    quint16 crc = 0xFFFF;
    qsizetype i = 0;
    for (; i + Slices <= length; i += Slices) {
        const quint8 *d = data + i;
        const quint16 first = quint16(crc ^ (d[0] | d[1] << 8));
        crc = Table[7][first & 0xFF] ^ Table[6][first >> 8] ^ Table[5][d[2]] ^ Table[4][d[3]] ^
              Table[3][d[4]] ^ Table[2][d[5]] ^ Table[1][d[6]] ^ Table[0][d[7]];
    }
    for (; i < length; ++i)
        crc = quint16((crc >> 8) ^ Table[0][(crc ^ data[i]) & 0xFF]);
    return crc;
}
} // namespace Crc16
