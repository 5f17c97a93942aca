#pragma once

// The editor of the settings' time zone: an offset from UTC in whole minutes,
// shown as "UTC+05:30", accepting only text of that form, and split into the
// two fields the settings image stores (hours with the sign, minutes of the
// magnitude).
//
// The stored form cannot carry an offset between -59 and -1 minutes (the
// sign lives in the hours), and no time zone in use has one: such a value is
// rounded to the nearest whole hour, -30 to -60, and stepping skips over it.

#include <QSpinBox>

class QRegularExpressionValidator;

class TimeOffsetSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    static constexpr int MaxOffset = 899; // minutes, UTC+14:59
    static constexpr int MaxHours = 14;

    explicit TimeOffsetSpinBox(QWidget *parent = nullptr);

    int hours() const { return offsetHours; }
    int minutes() const { return offsetMinutes; }
    // Shows a stored time zone. Values a logger cannot hold are clamped into range.
    void setOffset(int hours, int minutes);

    // The nearest offset the stored form can carry.
    static int Representable(int offset);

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
