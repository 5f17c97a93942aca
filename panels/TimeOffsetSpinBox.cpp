/*
 * Keeps a UTC offset as one signed number of minutes and derives from it the shown text, the
 * parsing of typed text and the separate hours and minutes. A new value reaches CatchValueChanged
 * through valueChanged, and that slot alone fills the two fields, after replacing a value the
 * stored form cannot express. Setting an offset therefore has to end in that signal, which
 * ShowOffset ensures.
 */
#include "panels/TimeOffsetSpinBox.h"

#include "session/SettingsRules.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTime>

#include <cstdlib>

using SettingsRules::MaxOffsetMinutes;
using SettingsRules::RepresentableOffset;

namespace {
constexpr int boxWidth = 150;
} // namespace

TimeOffsetSpinBox::TimeOffsetSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setRange(-MaxOffsetMinutes, MaxOffsetMinutes);
    setFixedWidth(boxWidth);
    validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^UTC[+-]([0]?[0-9]|1[0-4]):([0-5][0-9])$")), this);
    setSingleStep(SettingsRules::OffsetStepMinutes);
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this, &TimeOffsetSpinBox::CatchValueChanged);
}

void TimeOffsetSpinBox::setOffset(int hours, int minutes)
{
    ShowOffset(SettingsRules::StoredOffset(hours, quint32(qMax(0, minutes))));
}

void TimeOffsetSpinBox::ShowOffset(int offset)
{
    // QSpinBox stays silent when setValue gets the value it already has, so the signal is emitted
    // by hand; otherwise the two fields would not be recomputed.
    if (offset == value())
        emit valueChanged(offset);
    else
        setValue(offset);
}

void TimeOffsetSpinBox::stepBy(int steps)
{
    int target = value() + steps * singleStep();
    // The direction picks the side of the gap: going down lands on -60, going up on 0.
    if (target < 0 && target > -60)
        target = steps < 0 ? -60 : 0;
    setValue(qBound(-MaxOffsetMinutes, target, MaxOffsetMinutes));
}

void TimeOffsetSpinBox::CatchValueChanged(int value)
{
    // setValue emits valueChanged again and re-enters this slot with the accepted value; the outer
    // call returns so that it does not overwrite the fields with the rejected one.
    if (RepresentableOffset(value) != value) {
        setValue(RepresentableOffset(value));
        return;
    }
    // Integer division truncates towards zero: -330 gives -5 hours and 30 minutes.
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
