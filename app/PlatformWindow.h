#pragma once

// The window's taskbar button with its progress indicator, and the extension
// of the window frame into the client area. Both exist as native features on
// Windows only; elsewhere they keep their values and change nothing on screen,
// so the panels can drive them the same way on every platform.

#include <QObject>

class QWidget;
class QWindow;

class TaskbarProgress : public QObject
{
    Q_OBJECT
public:
    explicit TaskbarProgress(QObject *parent = nullptr) : QObject(parent) {}

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    bool isVisible() const { return m_visible; }

    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    void setValue(int value);
    void setVisible(bool visible) { m_visible = visible; }
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void reset() { m_value = m_minimum; }

private:
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    bool m_visible = false;
};

class TaskbarButton : public QObject
{
    Q_OBJECT
public:
    explicit TaskbarButton(QObject *parent = nullptr);

    void setWindow(QWindow *window) { m_window = window; }
    QWindow *window() const { return m_window; }
    TaskbarProgress *progress() const { return m_progress; }

private:
    QWindow *m_window = nullptr;
    TaskbarProgress *m_progress;
};

namespace FrameExtension {
// True where the window manager composes frames that the client area may extend into.
bool isCompositionEnabled();
void extendFrameIntoClientArea(QWidget *window, int left, int top, int right, int bottom);
void resetExtendedFrame(QWidget *window);
} // namespace FrameExtension
