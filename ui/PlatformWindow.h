#pragma once

// The window's taskbar button with its progress indicator, and the extension
// of the window frame into the client area. On a Linux desktop the progress
// goes to the dock or task manager as the freedesktop LauncherEntry D-Bus
// signal, the way browsers show their downloads; without a session bus it
// keeps its values and changes nothing on screen. The frame extension has no
// counterpart here. The panels drive both the same way on every platform.

#include <QDBusConnection>
#include <QObject>

class QWidget;
class QWindow;

class TaskbarProgress : public QObject
{
    Q_OBJECT
public:
    // The application's id in LauncherEntry signals: its desktop entry's name.
    static constexpr const char *ApplicationUri = "application://tevrok-vialto.desktop";
    static constexpr const char *LauncherInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char *LauncherObjectPath = "/com/canonical/unity/launcherentry/tevrok_vialto";

    explicit TaskbarProgress(QObject *parent = nullptr);
    // Announces on `bus` instead of the session bus (tests use a private bus).
    TaskbarProgress(const QDBusConnection &bus, QObject *parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    bool isVisible() const { return m_visible; }

    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);
    void setValue(int value);
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void reset();

private:
    // Sends an Update when what the dock shows changes; the views set the
    // same value many times over.
    void announce();

    QDBusConnection m_bus;
    int m_announcedPercent = -1;
    bool m_announcedVisible = false;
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
