#pragma once

// The settings editor: the "НАСТРОЙКИ" tab of the device workspace (and the
// "ТЕРМОМЕТР" tab of the thermometer). Owns the settings record that the
// status panel, the data workspace and the USB reader use through pointers,
// and reads it from an NFC logger. Its pages, writing and templates are not
// here yet: for now it shows an empty page area, or the read error.

#include "modbus/ModbusClient.h"
#include "model/LoggerStorageInfo.h"
#include "model/VialtoDataStruct.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class ModbusClientNfc;
class QLabel;
class QTabWidget;

class TSettings : public QWidget, public VialtoDataStruct::SettingsStruct::TSettings
{
    Q_OBJECT
public:
    using Record = VialtoDataStruct::SettingsStruct::TSettings;

    TSettings(ModbusClientNfc *client, ModbusClient::TDevice *device,
              const VialtoDataStruct::StateStruct *state, bool *downloadBusy,
              const LoggerStorageInfo *storage, const QStringList *storeModes, QWidget *parent = nullptr);
    ~TSettings() override;

    void ShowSettings();
    void ShowReadError();
    void Retranslate();

    Record *SettingsImage() { return this; }
    TManufactureSettings *FactoryImage() { return &factoryImage; }
    uint32_t LastError() const { return lastError; }

public slots:
    // Reads the logger's image over NFC; false when it could not be read.
    bool ReadFromNfc();

private:
    ModbusClient::TRequest *requestForModel(quint32 model);

    QTabWidget *pages;
    QLabel *statusText;
    bool showingReadError = false;
    uint32_t lastError = 0;

    // Held here until the factory panel takes it over.
    TManufactureSettings factoryImage{};

    ModbusClientNfc *client;
    const VialtoDataStruct::StateStruct *state;
    bool *downloadBusy;
    const LoggerStorageInfo *storage;
    const QStringList *storeModes;

    std::unique_ptr<ModbusClient::TRequest> baseRequest;
    std::unique_ptr<ModbusClient::TRequest> alarmRequest;
    std::unique_ptr<ModbusClient::TRequest> profileRequest;
    std::unique_ptr<ModbusClient::TRequest> patientRequest;
    std::unique_ptr<ModbusClient::TRequest> factoryRequest;
};
