#pragma once

// The logger's byte images: state, settings (with the thermometer's patient
// record) and factory data. They are packed little-endian records, identical
// in the logger's memory, in this program and in the logger's files, so they
// are filled by copying bytes. Each image has one owner that derives from it
// (the status panel, the settings editor, the factory panel); everybody else
// holds pointers. Every field sits at its natural alignment, and alignas(4)
// keeps each image usable as the array of 32-bit words Modbus exchanges.

#include "model/DeviceTime.h"

#include <QtGlobal>

#include <cstddef>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the images are copied byte for byte from the logger");

#pragma pack(push, 1)

// Factory data (service mode only).
struct alignas(4) TManufactureSettings
{
    float p0True;     // calibration point 0, true value, degC
    float p0Measured; // calibration point 0, measured value, degC
    float p1True;
    float p1Measured;
    qint32 serial; // 1..999999
};
static_assert(sizeof(TManufactureSettings) == 20, "factory image");
static_assert(offsetof(TManufactureSettings, serial) == 16, "factory image");

// One range of a temperature profile (the -I models).
struct alignas(4) ProfileRange
{
    quint8 flags; // ProfileRangeOnce, ProfileRangeAbove; other bits kept as read
    quint8 reserved[3];
    float threshold; // degC, one decimal
    qint32 duration; // minutes before a violation, 1..3000; 0 = range off
};
static_assert(sizeof(ProfileRange) == 12, "profile range");
static_assert(offsetof(ProfileRange, threshold) == 4 && offsetof(ProfileRange, duration) == 8,
              "profile range");

constexpr quint8 ProfileRangeOnce = 0x01;  // clear: cumulative
constexpr quint8 ProfileRangeAbove = 0x02; // clear: below the threshold
constexpr int ProfileRangeCount = 8;

// The thermometer's patient record (model 4).
struct alignas(4) PatientStruct
{
    char patientName[128];
    quint8 sexAge; // bit 0 sex (0 male, 1 female); bits 7..1 age in years
    quint8 blood;  // bits 1..0 group 0(I)..AB(IV); bit 2 rhesus (1 = Rh-); others kept
    quint8 reserved[2];
    char intolerance[128];
    DeviceTime admission;
    char diagnosis[128];
};
static_assert(sizeof(PatientStruct) == 392, "patient image");
static_assert(offsetof(PatientStruct, sexAge) == 128 && offsetof(PatientStruct, intolerance) == 132,
              "patient image");
static_assert(offsetof(PatientStruct, admission) == 260 && offsetof(PatientStruct, diagnosis) == 264,
              "patient image");

namespace VialtoDataStruct {

// The 44-byte state image (input registers 0..21), produced by the logger.
struct alignas(4) StateStruct
{
    quint32 model;         // ModelCode
    quint32 version;       // bits 31..16 major, bits 15..0 minor
    quint32 serial;        // 1..999999; 0 = not assigned
    float temperature;     // degC; meaningful only with StatusSensorOk
    DeviceTime time;       // the logger's clock
    quint32 archiveBlocks; // data blocks written
    quint32 sessions;      // recording sessions; also the number of the one being recorded
    quint32 records;       // values stored in the archive
    quint8 status;         // StatusMode* in bits 3..0, Status* flags
    quint8 extStatus;      // ExtStatus* flags
    quint8 options;        // Option* flags
    quint8 reserved;
    DeviceTime batteryEnd; // when the battery is expected to run out
    quint32 crc32;         // checksum the logger reports (service mode)
};
static_assert(sizeof(StateStruct) == 44, "state image");
static_assert(offsetof(StateStruct, time) == 16 && offsetof(StateStruct, records) == 28, "state image");
static_assert(offsetof(StateStruct, status) == 32 && offsetof(StateStruct, batteryEnd) == 36, "state image");
static_assert(offsetof(StateStruct, crc32) == 40, "state image");

constexpr quint8 StatusModeMask = 0x0F;
constexpr quint8 StatusModeOff = 0;
constexpr quint8 StatusModeWaiting = 1;
constexpr quint8 StatusModeRecording = 2;
constexpr quint8 StatusConfigured = 0x10;
constexpr quint8 StatusClockSet = 0x20;
constexpr quint8 StatusMemoryOk = 0x40;
constexpr quint8 StatusSensorOk = 0x80;
constexpr quint8 ExtStatusService = 0x01;
constexpr quint8 ExtStatusBatteryExhausted = 0x04;
constexpr quint8 ExtStatusCrc32Ok = 0x10;
constexpr quint8 OptionViolationsRecorded = 0x01;
constexpr quint8 OptionExtendedRange = 0x02;

namespace SettingsStruct {

// Tail of the alarm models (bytes 236..255 of the settings image).
struct AlarmTail
{
    float alarmHigh; // degC, one decimal
    float alarmLow;
    qint32 timeUp;    // minutes above alarmHigh before a violation, 0 = off
    qint32 timeDown;  // minutes below alarmLow before a violation, 0 = off
    qint32 storeMode; // StoreMode*
};
static_assert(sizeof(AlarmTail) == 20, "alarm tail");

// Tail of the profile models (bytes 236..335 of the settings image).
struct ProfileTail
{
    ProfileRange range[ProfileRangeCount]; // range 1 first
    qint32 storeMode;                      // StoreMode*
};
static_assert(sizeof(ProfileTail) == 100, "profile tail");

constexpr qint32 StoreModeAll = 0;
constexpr qint32 StoreModeViolations = 1;
constexpr qint32 StoreModeNone = 2;

// Everything the settings editor exchanges: the settings image (a logger
// uses the first SettingsImageSize(model) bytes), then the patient record.
struct alignas(4) TSettings
{
    char company[64];
    char product[64];
    char person[64];
    qint32 period;         // measurement period, minutes
    qint32 delay;          // start delay, minutes
    quint32 startByButton; // 1 = by the button, 0 = at the start time
    qint32 startDay;       // 1..31
    qint32 startMonth;     // 1..12
    qint32 startYear;      // year - 2000
    qint32 startHour;      // 0..23
    qint32 startMinute;    // 0..59
    qint32 linesPerPage;   // of the logger's own report
    qint32 utcHours;       // zone of the configuring computer, signed
    quint32 utcMinutes;    // 0..59 of the offset's magnitude
    union {
        quint8 baseReserved[4]; // base models: kept as read
        AlarmTail alarm;
        ProfileTail profile;
    };
    PatientStruct patient; // model 4 only
    quint8 reserved[20];   // never exchanged

    // The store mode of the model's tail; null for models without one.
    qint32 *StoreMode(quint32 model);
    const qint32 *StoreMode(quint32 model) const;
};
static_assert(sizeof(TSettings) == 748, "settings record");
static_assert(offsetof(TSettings, period) == 192 && offsetof(TSettings, utcMinutes) == 232,
              "settings record");
static_assert(offsetof(TSettings, alarm) == 236 && offsetof(TSettings, profile) == 236, "settings record");
static_assert(offsetof(TSettings, alarm.storeMode) == 252, "settings record");
static_assert(offsetof(TSettings, profile.storeMode) == 332, "settings record");
static_assert(offsetof(TSettings, patient) == 336 && offsetof(TSettings, reserved) == 728, "settings record");

} // namespace SettingsStruct
} // namespace VialtoDataStruct

#pragma pack(pop)

static_assert(alignof(VialtoDataStruct::StateStruct) == 4, "images are word arrays for Modbus");
static_assert(alignof(VialtoDataStruct::SettingsStruct::TSettings) == 4, "images are word arrays for Modbus");
