#pragma once

// The main window's working area: the status panel above a tab area whose
// tabs fit the connected logger ("ДАННЫЕ" and "НАСТРОЙКИ", or "ТЕРМОМЕТР").
// Creates and wires the status panel, the settings editor and the data
// workspace over the logger session, and rebuilds the tabs only when another
// logger (or a changed volume) is found, so that the regular polls leave an
// open tab alone.

#include <QStringList>
#include <QWidget>

#include <cstdint>

class LoggerSession;
class QLabel;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;
class TGetDataWidgets;
class TSettings;
class TaskbarProgress;
class VialtoState;

class VialtoWidgets : public QWidget
{
    Q_OBJECT
public:
    VialtoWidgets(LoggerSession *session, TaskbarProgress *progress, QWidget *parent = nullptr);

    // Asks the session for the NFC logger's state; the answer refreshes the workspace.
    void PollNfc(bool force);
    // Shows the USB logger volume or the file the session holds; force (a
    // language switch) rebuilds the tabs without reading anything again.
    void PollStorage(bool force);
    void Retranslate();

    VialtoState *StatePanel() const { return statePanel; }
    TSettings *Settings() const { return settings; }
    // While a series runs the workspace neither reads nor shows the loggers it handles.
    void HoldBack(bool held);
    TGetDataWidgets *Data() const { return data; }
    LoggerSession *Session() const { return session; }

signals:
    // A state read found no reader (the detector lost it): the connection is gone.
    void ReaderLost();

protected:
    void changeEvent(QEvent *event) override;

private:
    void OnStateRead(uint32_t error, bool newLogger, bool force);
    // sameLogger keeps the downloaded views.
    void ClearWorkspace(bool sameLogger);
    // The session shows another file or volume, or none.
    void ShowLoadedTabs();
    // The "ЗАГРУЗКА..." placeholder until a logger's tabs are built.
    void ShowLoading();
    void buildLayout();
    void rebuildNfcTabs();
    void rebuildStorageTabs();
    void ScrollToFit();

    LoggerSession *session;
    QStringList storeModes;
    QVBoxLayout *layout;
    QTabWidget *tabs;
    VialtoState *statePanel;
    bool heldBack = false;
    TSettings *settings;
    TaskbarProgress *taskbarProgress;
    TGetDataWidgets *data;
    QLabel *connectHint;
    QLabel *loadingLabel;
    QScrollArea *scroll;
};
