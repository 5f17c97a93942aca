#pragma once

// The logger's microcontroller behind a FakeNtagTag's SRAM: it takes the
// Modbus RTU frame of each written packet and answers functions 3, 4 and 16
// from its images as the register map lays them out (input registers from 0:
// the state image; holding registers from 100: the settings record, from
// 1004: the factory image), each 32-bit word as two big-endian registers,
// high half first; the thermometer's settings registers hold its patient
// record. Writes to the clock and the command word are kept. Given blocks,
// it answers the quarter reads (vendor functions 0x20 archive, 0x21
// statistics) with a block's raw 64 bytes, and with exception 2 past them.
// Anything else gets exception 1.
//
//   FakePcsc pcsc; FakeNtagTag tag(pcsc); FakeLoggerFirmware logger(tag);
//   logger.state = LoggerFixtures::State(ModelNfcAlarm);

#include "FakeNtagTag.h"

#include "model/ArcStruct.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QList>
#include <QVector>

class FakeLoggerFirmware
{
public:
    explicit FakeLoggerFirmware(FakeNtagTag &tag);
    ~FakeLoggerFirmware();
    FakeLoggerFirmware(const FakeLoggerFirmware &) = delete;
    FakeLoggerFirmware &operator=(const FakeLoggerFirmware &) = delete;

    // The SRAM packet the logger leaves after `written` (length byte, frame).
    QByteArray Answer(const QByteArray &written);
    // Requests received with this function code.
    int Count(quint8 function) const;

    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    TManufactureSettings factory{};
    DeviceTime clock = 0;       // the last clock written
    quint32 command = 0;        // the last command word written
    bool silent = false;        // leaves no answer (the client sees an empty packet)
    QList<QByteArray> requests; // every frame received, in order
    QVector<ArcBlock> archive;    // memory of the quarter reads; none given: exception 1
    QVector<ArcBlock> statistics;

private:
    QByteArray Reply(const QByteArray &frame);
    // The raw quarter, or nothing when the frame asks none of the given memory.
    QByteArray QuarterAnswer(const QByteArray &frame) const;

    FakeNtagTag &tag;
};
