#pragma once

// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF, no final XOR).
// Modbus frames carry it low byte first; archive blocks and logger files use
// the same checksum over their own bytes.

#include <QByteArray>
#include <QtGlobal>

namespace Crc16 {
quint16 Modbus(const quint8 *data, qsizetype length);
inline quint16 Modbus(const QByteArray &bytes)
{
    return Modbus(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}
} // namespace Crc16
