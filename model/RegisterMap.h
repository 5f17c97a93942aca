#pragma once

// Where the logger's images live in its Modbus register space (NFC devices,
// reached through the tag's pass-through memory). A register is 16 bits; the
// images travel as 32-bit words, most significant byte first, so a count of
// registers is an image length / 2.

#include "model/ModelCodes.h"
#include "model/VialtoDataStruct.h"

#include <QtGlobal>

#include <optional>

namespace RegisterMap {

constexpr quint8 SlaveAddress = 247;
constexpr int PacketSize = 64; // bytes of the tag's pass-through memory per packet
constexpr int DefaultResponseDelayMs = 15;

// Function codes.
constexpr quint8 ReadHoldingRegisters = 3;
constexpr quint8 ReadInputRegisters = 4;
constexpr quint8 WriteMultipleRegisters = 16;
constexpr quint8 ReadArchiveQuarter = 0x20;    // vendor: 64 raw bytes of an archive block
constexpr quint8 ReadStatisticsQuarter = 0x21; // vendor: 64 raw bytes of a statistics block
// Quarter addresses of the two downloads end here.
constexpr quint32 ArchiveQuarterEnd = 65536;
constexpr quint32 StatisticsQuarterEnd = 4096;

// One image or item: where it starts, how many registers it has, how many
// go into one exchange, and how many attempts an exchange gets.
struct Area
{
    quint16 start;
    quint16 count;
    quint16 perExchange;
    int attempts;
};

// State image: input registers, read only, at a 200 ms response delay.
constexpr Area State = {0, 22, 22, 1};
constexpr int StateResponseDelayMs = 200;
static_assert(State.count * 2 == sizeof(VialtoDataStruct::StateStruct), "state image");

// Settings image by family, or the thermometer's patient record, from
// holding register 100 (read 3 / write 16).
constexpr quint16 SettingsStart = 100;
constexpr Area BaseSettings = {SettingsStart, 120, 16, 3};
constexpr Area AlarmSettings = {SettingsStart, 128, 16, 3};
constexpr Area ProfileSettings = {SettingsStart, 168, 16, 3};
constexpr Area Patient = {SettingsStart, 196, 16, 3};
static_assert(Patient.count * 2 == sizeof(PatientStruct), "patient image");

// Factory image (service mode; read 3 / write 16).
constexpr Area Factory = {1004, 10, 10, 3};
static_assert(Factory.count * 2 == sizeof(TManufactureSettings), "factory image");

// Logger clock (DeviceTime), write only.
constexpr Area Clock = {10, 2, 2, 3};

// Command word, write only.
constexpr Area Command = {1000, 2, 2, 3};
constexpr quint32 CommandStorageMode = 1; // the logger goes into storage mode

// The area the settings editor exchanges for the model: the settings image of
// its family, or the patient record of the thermometer; none otherwise.
std::optional<Area> SettingsArea(quint32 model);

} // namespace RegisterMap
