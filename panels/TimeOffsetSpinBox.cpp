#include "panels/TimeOffsetSpinBox.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTime>

#include <cstdlib>

namespace {
constexpr int stepMinutes = 30;
constexpr int boxWidth = 150;
} // namespace

TimeOffsetSpinBox::TimeOffsetSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setRange(-MaxOffset, MaxOffset);
    setFixedWidth(boxWidth);
    validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^UTC[+-]([0]?[0-9]|1[0-4]):([0-5][0-9])$")), this);
    setSingleStep(stepMinutes);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &TimeOffsetSpinBox::CatchValueChanged);
}

int TimeOffsetSpinBox::Representable(int offset)
{
    offset = qBound(-MaxOffset, offset, MaxOffset);
    if (offset < 0 && offset > -60)
        return offset <= -stepMinutes ? -60 : 0;
    return offset;
}

void TimeOffsetSpinBox::setOffset(int hours, int minutes)
{
    const int magnitude = int(qMin<qint64>(std::abs(qint64(hours)), MaxHours)) * 60 + qBound(0, minutes, 59);
    const int offset = Representable(hours < 0 ? -magnitude : magnitude);
    if (offset == value())
        emit valueChanged(offset);
    else
        setValue(offset);
}

void TimeOffsetSpinBox::stepBy(int steps)
{
    int target = value() + steps * singleStep();
    if (target < 0 && target > -60)
        target = steps < 0 ? -60 : 0;
    setValue(qBound(-MaxOffset, target, MaxOffset));
}

void TimeOffsetSpinBox::CatchValueChanged(int value)
{
    if (Representable(value) != value) {
        setValue(Representable(value));
        return;
    }
    offsetMinutes = std::abs(value) % 60;
    offsetHours = value / 60;
}

QString TimeOffsetSpinBox::textFromValue(int value) const
{
    const int magnitude = std::abs(value);
    return QStringLiteral("UTC%1%2")
        .arg(value < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(QTime(magnitude / 60, magnitude % 60).toString(QStringLiteral("HH:mm")));
}

int TimeOffsetSpinBox::valueFromText(const QString &text) const
{
    const QStringList parts = text.mid(4).split(QLatin1Char(':'));
    const int magnitude = parts.value(0).toInt() * 60 + parts.value(1).toInt();
    return text.contains(QLatin1String("UTC-")) ? -magnitude : magnitude;
}

QValidator::State TimeOffsetSpinBox::validate(QString &text, int &pos) const
{
    return validator->validate(text, pos);
}

void TimeOffsetSpinBox::keyPressEvent(QKeyEvent *event)
{
    // Left and right move between the hours and the minutes like Tab does.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        QKeyEvent tab(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Backtab : Qt::Key_Tab,
                      event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        QSpinBox::keyPressEvent(&tab);
        return;
    }
    QSpinBox::keyPressEvent(event);
}
