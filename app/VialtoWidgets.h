#pragma once

// The main window's working area: the status panel above a tab area whose
// tabs fit the connected logger ("ДАННЫЕ" and "НАСТРОЙКИ", or "ТЕРМОМЕТР").
// Creates and wires the status panel, the settings editor and the data
// workspace, and rebuilds the tabs only when another logger (or a changed
// volume) is found, so that the regular polls leave an open tab alone.

#include "modbus/ModbusClient.h"
#include "model/LoggerFile.h"
#include "nfc/tagHandler.h"

#include <QStringList>
#include <QWidget>

class ModbusClientNfc;
class NTAG_I2C_API;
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
    VialtoWidgets(ModbusClientNfc *client, ModbusClient::TDevice *link, NTAG_I2C_API *tag,
                  tagHandler::StorageInfoStruct *storage, TaskbarProgress *progress,
                  QWidget *parent = nullptr);

    // Refresh from an NFC logger; false only when the state read found no reader (code 33).
    bool PollNfc(bool force);
    // Refresh from the USB logger volume described by the storage record.
    void PollStorage(bool force);
    void Retranslate();
    // Empties the tabs and the images, so that the next poll reads its logger from nothing.
    void ForgetLogger() { ResetWorkspace(false); }

    VialtoState *StatePanel() const { return statePanel; }
    TSettings *Settings() const { return settings; }
    TGetDataWidgets *Data() const { return data; }
    bool *DownloadBusy() { return &downloadBusy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // sameLogger keeps the downloaded images.
    void ResetWorkspace(bool sameLogger);
    void buildLayout();
    void rebuildNfcTabs();
    void rebuildStorageTabs();
    void ScrollToFit();

    QStringList storeModes;
    QVBoxLayout *layout;
    QTabWidget *tabs;
    VialtoState *statePanel;
    TSettings *settings;
    TaskbarProgress *taskbarProgress;
    TGetDataWidgets *data;
    QLabel *connectHint;
    QLabel *loadingLabel;
    bool downloadBusy = false;
    tagHandler::StorageInfoStruct *storage;
    // What a saved NFC download adds to the file last read; absent for a logger's own file.
    SavedNfcDownload savedDownload;
    QScrollArea *scroll;
};
