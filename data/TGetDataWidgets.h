#pragma once

// The "ДАННЫЕ" page of the device workspace: statistics, archive and report
// tabs over the two archive images. For now it holds the two images and the
// statistics and archive tabs; the downloads, views and the report tab come
// with the archive download.

#include "modbus/ModbusClient.h"
#include "model/ArcStruct.h"
#include "model/VialtoDataStruct.h"

#include <QWidget>

#include <memory>

class ModbusClientNfc;
class QTabWidget;
class TaskbarProgress;
class VialtoState;

class TGetDataWidgets : public QWidget
{
    Q_OBJECT
public:
    TGetDataWidgets(ModbusClientNfc *client, ModbusClient::TDevice *device,
                    VialtoDataStruct::StateStruct *state, bool *downloadBusy, VialtoState *statePanel,
                    const VialtoDataStruct::SettingsStruct::TSettings *settingsImage,
                    TaskbarProgress *taskbarProgress, const QStringList *storeModes,
                    QWidget *parent = nullptr);
    ~TGetDataWidgets() override;

    void Retranslate();
    // Forgets both images, so that a new logger starts from nothing.
    void ResetDownloads();

    VialtoDataStruct::ArcStruct *ArchiveImage() { return archiveImage.get(); }
    VialtoDataStruct::ArcStruct *StatisticsImage() { return statisticsImage.get(); }

public slots:
    void OnShow(bool nfc_storage = true);
    // Checks the blocks that a USB load put into the archive image and sets
    // the state's session and record counts from them.
    void RefreshFromStruct();

private:
    QTabWidget *tabs;
    VialtoDataStruct::StateStruct *state;
    std::unique_ptr<VialtoDataStruct::ArcStruct> statisticsImage;
    std::unique_ptr<VialtoDataStruct::ArcStruct> archiveImage;
};
