#pragma once

// The editor of the settings' time zone: an offset from UTC in whole minutes,
// shown as "UTC+05:30", accepting only text of that form, and split into the
// two fields the settings image stores (hours with the sign, minutes of the
// magnitude).
//
// The stored form cannot carry an offset between -59 and -1 minutes (the
// sign lives in the hours; see SettingsRules): such a value is rounded to the
// nearest whole hour, -30 to -60, and stepping skips over it.

#include <QSpinBox>

class QRegularExpressionValidator;

class TimeOffsetSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit TimeOffsetSpinBox(QWidget *parent = nullptr);

    int hours() const { return offsetHours; }
    int minutes() const { return offsetMinutes; }
    // Shows a stored time zone. Values a logger cannot hold are clamped into range.
    void setOffset(int hours, int minutes);
    // Shows an offset in minutes, and splits it into hours and minutes even when it is shown already.
    void ShowOffset(int offset);

    void stepBy(int steps) override;

public slots:
    void CatchValueChanged(int value);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRegularExpressionValidator *validator;
    int offsetHours = 0;
    int offsetMinutes = 0;
};
