/*
 * Shows the session's factory settings in five editor rows and builds an edited image back from
 * them. ShowFactory copies the session's image into the editors; Edited takes a fresh copy of that
 * image and lays the editors' values over it, so the session's own image is not changed here.
 * StorageEntries turns the same result into file entries. The serial number held in the session's
 * state decides both whether the serial row shows and whether its value is used.
 */
#include "panels/TManufactureSettingsWidget.h"

#include "session/SettingsFile.h"
#include "session/LoggerSession.h"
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
    // The box clamps and rounds what it is given: 150.5 becomes 150, and with one decimal 36.64
    // becomes 36.6.
    spin->setRange(minCalibration, maxCalibration);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    spin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    return spin;
}
} // namespace

TManufactureSettingsWidget::TManufactureSettingsWidget(const LoggerSession *session, QWidget *parent)
    : QWidget(parent), session(session)
{
    serialSpin = new QSpinBox(this);
    serialSpin->setObjectName("serialSpin");
    serialSpin->setRange(1, maxSerial);
    serialSpin->setStyleSheet(FieldStyle + SpinButtonsStyle);
    p0MeasuredSpin = CalibrationSpin(this, "p0MeasuredSpin");
    p0TrueSpin = CalibrationSpin(this, "p0TrueSpin");
    p1MeasuredSpin = CalibrationSpin(this, "p1MeasuredSpin");
    p1TrueSpin = CalibrationSpin(this, "p1TrueSpin");

    auto *layout = new QGridLayout(this);
    // The order must match the texts set in Retranslate, since a label and its editor meet only
    // through the row number.
    QWidget *editors[5] = {serialSpin, p0MeasuredSpin, p0TrueSpin, p1MeasuredSpin, p1TrueSpin};
    for (int row = 0; row < 5; ++row) {
        labels[row] = new QLabel(this);
        labels[row]->setStyleSheet(factoryLabelStyle);
        layout->addWidget(labels[row], row, 0, Qt::AlignRight);
        layout->addWidget(editors[row], row, 1, Qt::AlignLeft);
    }
    // The empty row 5 takes the spare height and keeps the five rows together at the top.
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
    // Zero stands for a serial number not yet assigned.
    return session->State().serial == 0;
}

void TManufactureSettingsWidget::ShowFactory()
{
    const TManufactureSettings &image = session->Factory();
    // An image serial of 0 lies below the box's range, so the box shows 1.
    serialSpin->setValue(image.serial);
    p0MeasuredSpin->setValue(image.p0Measured);
    p0TrueSpin->setValue(image.p0True);
    p1MeasuredSpin->setValue(image.p1Measured);
    p1TrueSpin->setValue(image.p1True);
    labels[0]->setVisible(SerialEditable());
    serialSpin->setVisible(SerialEditable());
}

TManufactureSettings TManufactureSettingsWidget::Edited() const
{
    // Starting from a copy keeps whatever the editors below do not set.
    TManufactureSettings image = session->Factory();
    // A serial number is assigned once: a hidden row never overwrites the logger's.
    if (SerialEditable())
        image.serial = serialSpin->value();
    image.p0Measured = float(p0MeasuredSpin->value());
    image.p0True = float(p0TrueSpin->value());
    image.p1Measured = float(p1MeasuredSpin->value());
    image.p1True = float(p1TrueSpin->value());
    return image;
}

SettingsFile::Entries TManufactureSettingsWidget::StorageEntries() const
{
    return SettingsFile::FactoryEntries(Edited());
}
