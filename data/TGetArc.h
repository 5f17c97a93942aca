#pragma once

// One download of the logger's block memory over NFC into its own archive
// image, one 64-byte quarter of a 256-byte block per Modbus exchange and per
// timer tick, with a progress ring, interrupt and continue, and the download
// of one session's part. The data workspace owns two: the statistics (vendor
// function 0x21, quarters 0..4095) and the archive (0x20, 0..65535). A
// finished image is handed to the view (statistics tree or archive table).

#include "modbus/ModbusClient.h"
#include "model/ArcStruct.h"
#include "model/RegisterMap.h"

#include <QWidget>

#include <cstdint>

class ModbusClientNfc;
class QLabel;
class QPushButton;
class QRoundProgressBar;
class QTextStream;
class QTimer;
class TDataViewWidget;
class TaskbarProgress;

// The ring of the downloads and of the report filter: same look in both places.
QRoundProgressBar *MakeProgressRing(QWidget *parent);

class TGetArc : public QWidget, public VialtoDataStruct::ArcStruct
{
    Q_OBJECT
public:
    static constexpr quint8 ArchiveFunction = RegisterMap::ReadArchiveQuarter;
    static constexpr quint8 StatisticsFunction = RegisterMap::ReadStatisticsQuarter;

    TGetArc(ModbusClientNfc *client, ModbusClient::TDevice *device, VialtoDataStruct::StateStruct *state,
            bool *busy, TaskbarProgress *taskbarProgress, TDataViewWidget *view, quint8 functionCode,
            QWidget *parent = nullptr);
    ~TGetArc() override;

    // Brings button, ring, hint and view up to date; true when the view shows something.
    bool RefreshView(bool nfc_storage);
    // Forgets the image: quarter 0, no blocks, view cleared, button hidden.
    void Reset();
    // Downloads the quarters of one session; false (with the warning) while a download runs.
    bool DownloadSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session);
    void WriteTextReport(QTextStream &stream);

    // Quarters the logger reports: 4 x archive blocks, or 4 x sessions + 4.
    quint32 TotalQuarters() const;
    quint32 Quarter() const { return quarter; }
    bool IsRunning() const;
    TDataViewWidget *View() const { return view; }

signals:
    void GlobalRefresh(bool nfc_storage);

public slots:
    void OnGetArcButtonClicked();
    void GetArcTimerEvent();
    void GetArcHandler(uint32_t &error_code, QByteArray &data);

protected:
    void changeEvent(QEvent *event) override;

private:
    quint32 EndQuarter() const;
    void start();
    void stop();
    void finish();
    // Moves on after the current quarter; finishes at the end of the range.
    void advance();
    void showProgress();
    void warnBusy();

    ModbusClientNfc *client;
    ModbusClient::TDevice *device;
    QPushButton *downloadButton;
    QTimer *timer;
    QRoundProgressBar *ring;
    TaskbarProgress *taskbarProgress;
    ModbusClient::TRequest request;
    const quint32 *model;
    quint32 quarter = 0;
    QLabel *hintLabel;
    bool *busy;
    VialtoDataStruct::StateStruct *state;
    TDataViewWidget *view;
    quint8 functionCode;
    quint32 lastSession = 0;
    quint32 partSession = 0;
    quint32 partStart = 0;
    quint32 partEnd = 0;
};
