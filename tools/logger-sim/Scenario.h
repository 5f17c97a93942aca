#pragma once

// What the simulated logger is: its images, its tag, its recorded sessions and
// the faults it shows. Read from a scenario file (docs/logger-sim.md); the
// images are the program's own records, so their layouts are written once.

#include "model/DeviceTime.h"
#include "model/VialtoDataStruct.h"
#include "tests/support/LoggerFixtures.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QVector>

namespace LoggerSim {

// The chip GET_VERSION reports.
enum class TagChip
{
    Plus1k,
    Plus2k,
    I2c1k, // the older chip without "plus", which the program refuses
    I2c2k,
    Foreign, // another NXP tag (major product version not 02)
};

// One measured value as the logger stores it: raw temperature, sensor error,
// low battery (two-byte records only) and violation (bit i: profile range
// i + 1; two-byte records keep bits 2..0).
using Sample = LoggerFixtures::Record;

struct SessionScript
{
    DeviceTime start = 0;
    int intervalMinutes = 1;
    bool closed = true; // false: the logger is still recording it (the last session only)
    QVector<Sample> samples;
};

enum class MemoryArea
{
    Archive,    // vendor function 0x20
    Statistics, // vendor function 0x21
};

struct Faults
{
    // Exchanges are counted from the start, one per request packet written to the SRAM.
    int busyAfter = -1;                     // every later request is answered with exception 6
    int silentAfter = -1;                   // later requests get no answer at all
    int badCrcAfter = -1;                   // later Modbus answers carry a wrong CRC
    int garbageAfter = -1;                  // later answers are 64 bytes of noise
    int lateAnswerMs = 0;                   // answers appear this long after the request ...
    int lateAfter = 0;                      // ... from the exchange after this one on
    int leaveAfter = -1;                    // the tag leaves the field when the next request arrives ...
    int leavePauseMs = 1000;                // ... and comes back after this pause
    bool forgetSettings = false;            // a settings write is answered but not kept
    QSet<quint32> archiveExceptionQuarters; // exception 2 instead of these quarters
    QSet<quint32> statisticsExceptionQuarters;
    QSet<quint32> archiveBusyQuarters; // exception 6 the first time each of these quarters is asked
    QSet<quint32> statisticsBusyQuarters;
    QSet<quint32> archiveBrokenBlocks; // blocks stored with a wrong CRC
    QSet<quint32> statisticsBrokenBlocks;
};

// What a USB logger's volume holds.
enum class UsbVolumeKind
{
    Archive,      // ARCHIVE.BIN on FAT32
    SettingsOnly, // SETTINGS.BIN on the small FAT12 volume
};

struct Scenario
{
    // model, version, serial, temperature, time (the clock at start-up), status,
    // extStatus, options, batteryEnd and crc32; the archive counters are computed.
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    TManufactureSettings factory{};

    TagChip chip = TagChip::Plus2k;
    QByteArray uid = QByteArray::fromHex("04A1B2C3D4E580"); // 7 bytes, pages 00h-01h
    quint8 uidByte7 = 0x00;                                 // the byte after the UID
    quint8 auth0 = 0xFF;  // page E3h byte 3: first page under the password (FFh: none)
    quint8 access = 0x00; // page E4h byte 0
    quint8 ptI2c = 0x00;  // page E7h byte 0

    QVector<SessionScript> sessions;
    Faults faults;
    UsbVolumeKind usbVolume = UsbVolumeKind::Archive;

    bool Recording() const { return !sessions.isEmpty() && !sessions.last().closed; }
};

// False with a message naming the line when the text is not a valid scenario.
bool ParseScenario(const QString &text, Scenario &scenario, QString &error);
bool LoadScenario(const QString &path, Scenario &scenario, QString &error);

} // namespace LoggerSim
