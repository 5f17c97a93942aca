#pragma once

// An NXP NTAG I2C plus tag in the field of FakePcsc's reader, answering the
// reader's pseudo-APDUs the way the contactless reader passes the tag's
// answers on: GET_VERSION, FAST_READ, FAST_WRITE to the SRAM, the two-packet
// SECTOR_SELECT, and the reader's mode switch. `logger` plays the logger's
// microcontroller on the I2C side: it sees each packet written to the SRAM and
// returns what it leaves there as its answer.

#include "FakePcsc.h"

#include <QByteArray>
#include <QList>
#include <functional>

class FakeNtagTag
{
public:
    // GET_VERSION answers of the four chips.
    static QByteArray VersionI2c1k();
    static QByteArray VersionI2c2k();
    static QByteArray VersionPlus1k();
    static QByteArray VersionPlus2k();

    // Answers every frame of `pcsc` once its script has run out.
    explicit FakeNtagTag(FakePcsc &pcsc);
    ~FakeNtagTag();
    FakeNtagTag(const FakeNtagTag &) = delete;
    FakeNtagTag &operator=(const FakeNtagTag &) = delete;

    PcscReply Answer(const QByteArray &frame);
    // Four bytes of page `page` of `sector`.
    void SetPage(quint8 page, const QByteArray &bytes, int sector = 0);

    QByteArray version = VersionPlus1k(); // 8 bytes
    QByteArray sram = QByteArray(64, '\0');
    int sramSector = 0; // the sector whose pages F0h-FFh show the SRAM
    std::function<QByteArray(const QByteArray &written)> logger;
    QList<QByteArray> sramWrites; // every 64-byte packet written
    int sector = 0;               // the selected sector
    QList<quint8> modeSwitches;   // arguments of the reader's mode switch, in order

private:
    PcscReply TagCommand(const QByteArray &command);
    QByteArray Pages(quint8 first, quint8 last) const;

    FakePcsc &pcsc;
    QList<QByteArray> sectors{QByteArray(1024, '\0'), QByteArray(1024, '\0')};
    bool sectorSelectArmed = false;
};
