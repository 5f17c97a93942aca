/*
 * Turns changes of range, value and visibility into LauncherEntry Update signals. The setters
 * store their state first and end in announce(), which derives a percentage and sends it only if
 * what the dock shows would differ from the last signal sent. TaskbarButton owns its progress
 * object as a Qt child; the frame functions do nothing here.
 */
#include "ui/PlatformWindow.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <QWidget>

TaskbarProgress::TaskbarProgress(QObject *parent) : TaskbarProgress(QDBusConnection::sessionBus(), parent) {}

TaskbarProgress::TaskbarProgress(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

void TaskbarProgress::setMinimum(int minimum)
{
    // Raising the minimum past the maximum drags the maximum along: 150 on a range of 0 to 100
    // gives 150 to 150.
    setRange(minimum, qMax(minimum, m_maximum));
}

void TaskbarProgress::setMaximum(int maximum)
{
    setRange(qMin(m_minimum, maximum), maximum);
}

void TaskbarProgress::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = qMax(minimum, maximum);
    m_value = qBound(m_minimum, m_value, m_maximum);
    announce();
}

void TaskbarProgress::setValue(int value)
{
    // Out-of-range values are ignored, as a native progress bar does.
    if (value >= m_minimum && value <= m_maximum) {
        m_value = value;
        announce();
    }
}

void TaskbarProgress::setVisible(bool visible)
{
    m_visible = visible;
    announce();
}

void TaskbarProgress::reset()
{
    m_value = m_minimum;
    announce();
}

void TaskbarProgress::announce()
{
    const int span = m_maximum - m_minimum;
    // Widened before multiplying, since 30,000,000 times 100 would overflow int. The division
    // truncates: 2 of 3 gives 66.
    const int percent = span > 0 ? int(qint64(m_value - m_minimum) * 100 / span) : 0;
    // A hidden indicator stays hidden: only its showing and hiding are news.
    const bool unchanged = m_visible == m_announcedVisible && (!m_visible || percent == m_announcedPercent);
    if (unchanged || !m_bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(LauncherObjectPath, LauncherInterface, "Update");
    const QVariantMap properties{{"progress", percent / 100.0}, {"progress-visible", m_visible}};
    update << QString(ApplicationUri) << properties;
    // Remembered only once sent, so a failed send is tried again at the next announce().
    if (m_bus.send(update)) {
        m_announcedPercent = percent;
        m_announcedVisible = m_visible;
    }
}

TaskbarButton::TaskbarButton(QObject *parent) : QObject(parent), m_progress(new TaskbarProgress(this)) {}

namespace FrameExtension {

bool isCompositionEnabled()
{
    return false;
}

void extendFrameIntoClientArea(QWidget *, int, int, int, int) {}

void resetExtendedFrame(QWidget *) {}

} // namespace FrameExtension
