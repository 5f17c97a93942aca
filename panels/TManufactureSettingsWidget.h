#pragma once

// The "ЗАВОДСКИЕ" page the settings editor shows while a logger is in service
// mode: the serial number (assigned once) and the two-point calibration of the
// sensor, as the session holds them. The settings editor sends an edited
// image to the logger through the session, or as lines of SETTINGS.TXT for a
// USB logger; messages and buttons are the editor's.

#include "model/VialtoDataStruct.h"
#include "session/SettingsFile.h"

#include <QWidget>

class LoggerSession;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

class TManufactureSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TManufactureSettingsWidget(const LoggerSession *session, QWidget *parent = nullptr);
    ~TManufactureSettingsWidget() override;

    void Retranslate();
    // Image -> editors; the serial row shows only while the logger has no serial number.
    void ShowFactory();
    // The session's image with the editors' values. The serial number is taken only from a shown serial row.
    TManufactureSettings Edited() const;
    // The edited image as the SETTINGS.TXT lines of service mode.
    SettingsFile::Entries StorageEntries() const;

private:
    bool SerialEditable() const;

    const LoggerSession *session;

    QLabel *labels[5];
    QSpinBox *serialSpin;
    QDoubleSpinBox *p0MeasuredSpin;
    QDoubleSpinBox *p0TrueSpin;
    QDoubleSpinBox *p1MeasuredSpin;
    QDoubleSpinBox *p1TrueSpin;
};
