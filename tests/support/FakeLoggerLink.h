#pragma once

// A logger's tag in the field of a fake reader, with the tag object, the NFC
// Modbus client and the link record that talk to it: what a panel or the
// workspace is built on in a test. Tests linking it also link modbus_nfc.

#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"

#include "modbus/ModbusClientNfc.h"
#include "nfc/NTAG_I2C_API.h"

struct FakeLoggerLink
{
    explicit FakeLoggerLink(bool findReader)
    {
        if (findReader)
            api.FindReader();
    }

    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag{pcsc};
    FakeLoggerFirmware logger{tag};
    NTAG_I2C_API api;
    ModbusClientNfc client{&api};
    ModbusClient::TDevice device;
};
