/*
 * Keeps a progress indicator's range and value consistent without drawing anything, and answers
 * the frame extension calls with no effect.
 */
#include "app/PlatformWindow.h"

#include <QWidget>

void TaskbarProgress::setMinimum(int minimum)
{
    setRange(minimum, qMax(minimum, m_maximum));
}

void TaskbarProgress::setMaximum(int maximum)
{
    setRange(qMin(m_minimum, maximum), maximum);
}

// An inverted range collapses onto its minimum: setRange(50, 20) gives 50 to 50, and a value of 30
// is raised to 50.
void TaskbarProgress::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = qMax(minimum, maximum);
    m_value = qBound(m_minimum, m_value, m_maximum);
}

void TaskbarProgress::setValue(int value)
{
    // Out-of-range values are ignored, as a native progress bar does.
    if (value >= m_minimum && value <= m_maximum)
        m_value = value;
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
