#pragma once

// The contactless reader with the logger's NTAG I2C plus tag in its field, as
// the vpcd card sees it: the reader's pseudo-APDUs FF EF 00 00 (transparent
// exchange with the tag) and FF CC 00 00 (mode switch), and behind them the tag
// commands GET_VERSION, FAST_READ, FAST_WRITE to the SRAM and the two-packet
// SECTOR_SELECT. The SRAM is the mailbox to the logger's firmware.

#include "LoggerFirmware.h"
#include "Scenario.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QVector>

namespace LoggerSim {

class ContactlessCard
{
public:
    struct Response
    {
        QByteArray bytes;
        bool leaveField = false; // take the card out of the reader instead of answering
    };

    // The ATR of a contactless storage card (NFC Forum type 2) as PC/SC readers report it.
    static QByteArray Atr();

    ContactlessCard(const Scenario &scenario, LoggerFirmware &firmware);

    Response Transmit(const QByteArray &apdu);
    // The tag enters the field: SRAM cleared, sector 0, no pending sector select.
    void PowerUp();

private:
    QByteArray TagCommand(const QByteArray &command, bool &leaveField);
    QByteArray FastRead(quint8 first, quint8 last) const;
    QByteArray WriteSram(const QByteArray &command, bool &leaveField);
    QByteArray SelectSector(const QByteArray &command);
    // The SRAM as the tag shows it now: the firmware's answer once it is due.
    QByteArray Sram() const;
    bool HasSector(int sector) const;
    bool IsPlus() const;
    int SramSector() const;

    const Scenario &scenario;
    LoggerFirmware &firmware;
    QVector<QByteArray> sectors; // 256 pages of 4 bytes each
    int sector = 0;
    bool sectorSelectArmed = false; // packet 1 of SECTOR_SELECT was acknowledged
    bool passiveAckMode = false;    // the reader's mode switch AC 01 is on
    QByteArray sram;
    QByteArray pendingAnswer;
    QElapsedTimer sinceWrite;
    int answerDelayMs = 0;
};

} // namespace LoggerSim
