#pragma once

// The "ЗАВОДСКИЕ" page the settings editor shows while a logger is in service
// mode: the serial number (assigned once) and the two-point calibration of the
// sensor. Owns the factory image; reads and writes it through the factory
// registers, or as lines of SETTINGS.TXT for a USB logger. Messages and
// buttons are the settings editor's.

#include "modbus/ModbusClient.h"
#include "model/VialtoDataStruct.h"
#include "panels/SettingsFile.h"

#include <QWidget>

#include <memory>

class ModbusClientNfc;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class TManufactureSettingsWidget : public QWidget, public TManufactureSettings
{
    Q_OBJECT
public:
    TManufactureSettingsWidget(ModbusClientNfc *client, ModbusClient::TDevice *device, uint32_t *lastError,
                               const VialtoDataStruct::StateStruct *state, QWidget *parent = nullptr);
    ~TManufactureSettingsWidget() override;

    void Retranslate();
    // Record -> editors; the serial row shows only while the logger has no serial number.
    void ShowFactory();
    // Editors -> record. The serial number is taken only from a shown serial row.
    void ApplyFactory();

    TManufactureSettings *Image() { return this; }

public slots:
    void ReadFromNfc();
    void WriteToNfc();

public:
    // Editors -> record, then the record as the SETTINGS.TXT lines of service mode.
    SettingsFile::Entries WriteToStorage();

private:
    void Transfer(quint8 function);
    bool SerialEditable() const;

    ModbusClientNfc *client;
    uint32_t *lastError;
    const VialtoDataStruct::StateStruct *state;
    std::unique_ptr<ModbusClient::TRequest> factoryRequest;

    QLabel *labels[5];
    QSpinBox *serialSpin;
    QDoubleSpinBox *p0MeasuredSpin;
    QDoubleSpinBox *p0TrueSpin;
    QDoubleSpinBox *p1MeasuredSpin;
    QDoubleSpinBox *p1TrueSpin;
};
