#pragma once

// The band at the top of the device workspace: who the connected logger is
// and in what state. Owns the state image that every other panel reads
// through a pointer, and the NFC request that reads it; it never writes to
// the logger. Created once by the workspace.

#include "modbus/ModbusClient.h"
#include "model/VialtoDataStruct.h"

#include <QWidget>

#include <memory>

struct DeviceIdentity;
class ModbusClientNfc;
class NTAG_I2C_API;
class QLabel;

class VialtoState : public QWidget, public VialtoDataStruct::StateStruct
{
    Q_OBJECT
public:
    VialtoState(ModbusClientNfc *client, ModbusClient::TDevice *device, NTAG_I2C_API *tagApi,
                QWidget *parent = nullptr);
    ~VialtoState() override;

    // One state read over NFC; false on any failure (the code is in LastError()).
    bool ReadStateNfc(quint64 &uid, bool &serviceChanged);
    // Redraws every label from the state image.
    void Refresh();

    VialtoDataStruct::StateStruct &State() { return *this; }
    const VialtoDataStruct::StateStruct &State() const { return *this; }
    int LastError() const { return lastError; }

    quint64 tagUid = 0;
    qint64 storedSerial = 0;
    bool storedSettingsOnly = false;
    DeviceTime storedFileTime = 0;
    // The settings editor's image; only its period is read here (archive resource).
    const VialtoDataStruct::SettingsStruct::TSettings *settingsImage = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void finishRead(bool portOpen, int pauseMs);
    void drawTime();
    void drawTitle(const DeviceIdentity &identity);
    void drawViolations(const DeviceIdentity &identity);
    void drawTemperature();
    void drawMessages();
    void drawStatus();

    int lastError = -1;
    bool serviceSeen = false;

    QLabel *title;
    QLabel *timeLabel;
    QLabel *statusLabel;
    QLabel *temperatureLabel;
    QLabel *violationsLabel;
    QLabel *messagesLabel;

    ModbusClient::TDevice *device;
    ModbusClientNfc *client;
    NTAG_I2C_API *tagApi;
    std::unique_ptr<ModbusClient::TRequest> stateRequest;
};
