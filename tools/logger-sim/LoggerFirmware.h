#pragma once

// The logger's microcontroller on the I2C side of the tag: it takes each 64-byte
// packet the PC wrote into the SRAM (byte 0 the frame length, then a Modbus RTU
// frame) and leaves its answer there. Functions 3, 4 and 16 on the register map
// are answered by libmodbus; the vendor functions 0x20 (archive) and 0x21
// (statistics) are answered here with the 64 raw bytes of the quarter. The
// scenario's faults (busy, silence, late answers, leaving the field) apply here.

#include "LoggerMemory.h"
#include "ModbusPtySlave.h"
#include "Scenario.h"

#include "model/RegisterMap.h"

#include <QByteArray>
#include <QString>

namespace LoggerSim {

constexpr int SramSize = RegisterMap::PacketSize;

struct FirmwareAnswer
{
    enum class Kind
    {
        Packet,     // `packet` shows in the SRAM `delayMs` after the request
        Silent,     // the SRAM keeps the request
        LeaveField, // the tag leaves the reader's field before it can answer
    };
    Kind kind = Kind::Silent;
    QByteArray packet;
    int delayMs = 0;
};

class LoggerFirmware
{
public:
    LoggerFirmware(LoggerMemory &memory, const Faults &faults);

    bool Start(QString &error);
    FirmwareAnswer PacketWritten(const QByteArray &packet);

    // The SRAM packet that carries a frame: its length, the frame, zero filler.
    static QByteArray FramePacket(const QByteArray &frame);

private:
    static bool IsModbusFunction(quint8 function);
    static void BreakFrameCrc(QByteArray &packet);
    static QByteArray Noise(int exchange);
    // The SRAM packet answering a request frame; empty when the logger ignores it.
    QByteArray Answer(const QByteArray &frame, bool busy);
    QByteArray ModbusAnswer(const QByteArray &frame, bool busy);
    QByteArray VendorAnswer(const QByteArray &frame, bool busy);
    bool HoldingRangeExists(quint8 function, int start, int count) const;
    void *SettingsImage();
    void LoadRegisters();
    void TakeWrite(int start, int count);

    LoggerMemory &memory;
    const Faults faults;
    ModbusPtySlave slave;
    int exchanges = 0;
    bool hasLeft = false;
    // The busy quarters not asked yet.
    QSet<quint32> archiveBusy;
    QSet<quint32> statisticsBusy;
};

} // namespace LoggerSim
