#pragma once

// Logger model codes (the first word of the state image) and the families
// the rest of the program branches on. A family is a mask over 1 << code.

#include <QString>
#include <QtGlobal>

enum ModelCode : quint32
{
    ModelUsb = 1,         // Tevrok-Vialto-USB
    ModelUsbAlarm = 2,    // Tevrok-Vialto-USB-A
    ModelUsbProfile = 3,  // Tevrok-Vialto-USB-I
    ModelThermometer = 4, // KT35 NFC thermometer
    ModelNfc = 11,        // Tevrok-Vialto-NFC
    ModelNfcAlarm = 12,   // Tevrok-Vialto-NFC-A
    ModelNfcProfile = 13, // Tevrok-Vialto-NFC-I
};

constexpr quint32 BaseModelsMask = 0x802;     // 1, 11
constexpr quint32 AlarmModelsMask = 0x1004;   // 2, 12
constexpr quint32 ProfileModelsMask = 0x2008; // 3, 13
constexpr quint32 UsbModelsMask = 0x000E;     // 1, 2, 3
constexpr quint32 NfcDevicesMask = 0x3810;    // 4, 11, 12, 13
constexpr quint32 ArchiveModelsMask = BaseModelsMask | AlarmModelsMask | ProfileModelsMask;

// The model list of the settings editor has one entry per code 0..13.
constexpr int ModelNameCount = 14;

// 0 for codes that fit no mask (the code comes from the device, so it may be
// any 32-bit value, and shifting by 32 or more is undefined).
constexpr quint32 ModelBit(quint32 model)
{
    return model < 32 ? (1u << model) : 0u;
}
constexpr bool IsModelIn(quint32 model, quint32 mask)
{
    return (ModelBit(model) & mask) != 0;
}

// The serial prefix of a logger model: "f0" (1, 11), "fa" (2, 12), "fi" (3,
// 13); empty for the thermometer and for codes without a model.
QLatin1String SerialPrefix(quint32 model);

// The USB model named by the first two characters of a text: "f0" or "1f" =
// 1, "fa" = 2, "fi" = 3; 0 for anything else. A logger's file header spells
// the prefix in lower case and is compared case-sensitively; the entry names
// of its FAT volume may come in either case.
quint32 UsbModelOfPrefix(const QString &text, Qt::CaseSensitivity caseSensitivity);

// "Tevrok-Vialto-USB" ... as listed by the settings editor and used as the
// root element of templates; empty for codes without a model.
QString ModelName(quint32 model);

// Bytes of the settings image the logger exchanges: 240 (base), 256 (alarm),
// 336 (profile); 0 for the thermometer and for codes without a model.
int SettingsImageSize(quint32 model);

// Archive record layout: 2 bytes (123 a block) or 3 bytes (82 a block); 0 for
// models without an archive.
int ArchiveRecordSize(quint32 model);
int ArchiveRecordsPerBlock(quint32 model);
