#include "panels/TManufactureSettingsWidget.h"

#include "modbus/ModbusClientNfc.h"
#include "model/RegisterMap.h"
#include "panels/SettingsFile.h"
#include "ui/Styles.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace {
const QString factoryLabelStyle = QStringLiteral("color: rgb(66,130,175); font: 12pt; ");
constexpr int maxSerial = 999999;
constexpr double minCalibration = -50;
constexpr double maxCalibration = 150;

QDoubleSpinBox *CalibrationSpin(QWidget *parent, const char *name)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minCalibration, maxCalibration);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return spin;
}
} // namespace

TManufactureSettingsWidget::TManufactureSettingsWidget(ModbusClientNfc *client, ModbusClient::TDevice *device,
                                                       uint32_t *lastError,
                                                       const VialtoDataStruct::StateStruct *state,
                                                       QWidget *parent)
    : QWidget(parent), TManufactureSettings{}, client(client), lastError(lastError), state(state)
{
    const RegisterMap::Area &area = RegisterMap::Factory;
    factoryRequest = std::make_unique<ModbusClient::TRequest>(
        device, static_cast<TManufactureSettings *>(this), int(sizeof(TManufactureSettings)),
        RegisterMap::ReadHoldingRegisters, area.start, area.perExchange, area.attempts);

    serialSpin = new QSpinBox(this);
    serialSpin->setObjectName("serialSpin");
    serialSpin->setRange(1, maxSerial);
    serialSpin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    p0MeasuredSpin = CalibrationSpin(this, "p0MeasuredSpin");
    p0TrueSpin = CalibrationSpin(this, "p0TrueSpin");
    p1MeasuredSpin = CalibrationSpin(this, "p1MeasuredSpin");
    p1TrueSpin = CalibrationSpin(this, "p1TrueSpin");

    auto *layout = new QGridLayout(this);
    QWidget *editors[5] = {serialSpin, p0MeasuredSpin, p0TrueSpin, p1MeasuredSpin, p1TrueSpin};
    for (int row = 0; row < 5; ++row) {
        labels[row] = new QLabel(this);
        labels[row]->setStyleSheet(factoryLabelStyle);
        layout->addWidget(labels[row], row, 0, Qt::AlignRight);
        layout->addWidget(editors[row], row, 1, Qt::AlignLeft);
    }
    layout->setRowStretch(5, 1);
    Retranslate();
}

TManufactureSettingsWidget::~TManufactureSettingsWidget() = default;

void TManufactureSettingsWidget::Retranslate()
{
    labels[0]->setText(tr("Серийный номер прибора (от 1 до 999999)"));
    labels[1]->setText(tr("Калибровка, измеренное значение в точке 0, °C"));
    labels[2]->setText(tr("Калибровка, истинное значение в точке 0, °C"));
    labels[3]->setText(tr("Калибровка, измеренное значение в точке 1, °C"));
    labels[4]->setText(tr("Калибровка, истинное значение в точке 1, °C"));
}

bool TManufactureSettingsWidget::SerialEditable() const
{
    return state->serial == 0;
}

void TManufactureSettingsWidget::ShowFactory()
{
    serialSpin->setValue(serial);
    p0MeasuredSpin->setValue(p0Measured);
    p0TrueSpin->setValue(p0True);
    p1MeasuredSpin->setValue(p1Measured);
    p1TrueSpin->setValue(p1True);
    labels[0]->setVisible(SerialEditable());
    serialSpin->setVisible(SerialEditable());
}

void TManufactureSettingsWidget::ApplyFactory()
{
    // A serial number is assigned once: a hidden row never overwrites the logger's.
    if (SerialEditable())
        serial = serialSpin->value();
    p0Measured = float(p0MeasuredSpin->value());
    p0True = float(p0TrueSpin->value());
    p1Measured = float(p1MeasuredSpin->value());
    p1True = float(p1TrueSpin->value());
}

void TManufactureSettingsWidget::Transfer(quint8 function)
{
    auto &port = client->Port();
    if (!port.open(QIODevice::ReadWrite)) {
        *lastError = port.Error();
        return;
    }
    factoryRequest->Function = function;
    *lastError = client->Transaction(factoryRequest.get());
    port.close();
}

void TManufactureSettingsWidget::ReadFromNfc()
{
    Transfer(RegisterMap::ReadHoldingRegisters);
}

void TManufactureSettingsWidget::WriteToNfc()
{
    ApplyFactory();
    Transfer(RegisterMap::WriteMultipleRegisters);
}

SettingsFile::Entries TManufactureSettingsWidget::WriteToStorage()
{
    ApplyFactory();
    return SettingsFile::FactoryEntries(*this);
}
