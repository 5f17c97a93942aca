#pragma once

// The data workspace as the device workspace builds it, for the benchmarks:
// its own tag object and NFC client (unused until a download starts), the
// images it reads, and the loading of an ARCHIVE.BIN the way a USB poll does it.

#include "data/TGetDataWidgets.h"
#include "modbus/ModbusClientNfc.h"
#include "nfc/NTAG_I2C_API.h"
#include "ui/PlatformWindow.h"

struct BenchWorkspace
{
    BenchWorkspace() { data.Retranslate(); }
    // ReadLoggerFile, RefreshFromStruct, the copy into the statistics image, OnShow(false).
    bool LoadUsbArchive(const QString &path);

    NTAG_I2C_API tag;
    ModbusClientNfc client{&tag};
    ModbusClient::TDevice device;
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    TManufactureSettings factory{};
    bool busy = false;
    TaskbarProgress progress;
    QStringList storeModes{"all", "violations", "none"};
    TGetDataWidgets data{&client, &device, &state, &busy, nullptr, &settings, &progress, &storeModes};
};
