#pragma once

// The link thread's side: the one tag object, the Modbus client on the tag's
// pass-through memory and the detector live here, and every exchange with a
// logger runs here as one request, with the frames, pauses and retries the
// logger's firmware needs. Results go back as queued signals; nothing here
// waits for the window, and the window never waits for this.

#include "link/ArchiveDownload.h"
#include "modbus/ModbusClientNfc.h"
#include "model/LoggerStorageInfo.h"
#include "model/VialtoDataStruct.h"
#include "nfc/NTAG_I2C_API.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <memory>

class tagHandler;

using SettingsRecord = VialtoDataStruct::SettingsStruct::TSettings;

struct StateReading
{
    uint32_t error = 0;
    quint64 uid = 0;
    VialtoDataStruct::StateStruct state{};
};

struct SettingsReading
{
    uint32_t error = 0;
    bool factory = false; // a logger in service mode answers with its factory image
    SettingsRecord settings{};
    TManufactureSettings factoryImage{};
};

struct SettingsWriting
{
    enum Kind
    {
        Settings,       // the settings image (or the thermometer's patient record)
        StorageCommand, // the logger goes into storage mode
        Factory         // the factory image of a logger in service mode
    };
    Kind kind = Settings;
    quint32 model = 0;
    quint8 status = 0; // the logger's status byte: clock set, configured
    SettingsRecord settings{};
    TManufactureSettings factoryImage{};
};

struct WriteOutcome
{
    SettingsWriting::Kind kind = SettingsWriting::Settings;
    uint32_t error = 0;
    bool clockTried = false; // the logger's clock was not set: it was written first
    uint32_t clockError = 0;
    bool alreadyConfigured = false; // refused: a logger is configured once
    bool portFailed = false;        // the tag could not be opened: nothing was written
};

struct DownloadEnd
{
    enum Reason
    {
        Finished,
        Interrupted,
        Busy // the logger's USB side is in use
    };
    Reason reason = Finished;
    DownloadJob job; // the image and where the walk stopped
};

Q_DECLARE_METATYPE(StateReading)
Q_DECLARE_METATYPE(SettingsReading)
Q_DECLARE_METATYPE(SettingsWriting)
Q_DECLARE_METATYPE(WriteOutcome)
Q_DECLARE_METATYPE(DownloadJob)
Q_DECLARE_METATYPE(DownloadEnd)
Q_DECLARE_METATYPE(DownloadEnd::Reason)
Q_DECLARE_METATYPE(LoggerStorageInfo)

class LinkWorker : public QObject
{
    Q_OBJECT
public:
    explicit LinkWorker(QObject *parent = nullptr);
    ~LinkWorker() override;

    // Any thread: the running download stops before its next exchange.
    void Interrupt() { interrupted = true; }
    // Any thread: the smart-card service refused this user the reader.
    bool AccessRefused() const { return accessRefused; }

    // Link thread only.
    // readerName: the reader to watch; empty: the first one the service lists, or the first to appear.
    void StartDetection(const QString &readerName = QString());
    // The owner could not reach the tag it was told about: it is identified anew if it is still there.
    void ForgetTag();
    void Stop();
    void ReadState();
    void ReadSettings(quint32 model, bool serviceMode, const SettingsRecord &current);
    void WriteSettings(const SettingsWriting &writing);
    void Download(const DownloadJob &job);

    NTAG_I2C_API &Tag() { return tag; }
    ModbusClientNfc &Client() { return client; }
    tagHandler *Detector() const { return detector.get(); }

signals:
    void StateRead(const StateReading &reading);
    void SettingsRead(const SettingsReading &reading);
    void SettingsWritten(const WriteOutcome &outcome);
    void DownloadProgress(double percent, quint32 quarter);
    void DownloadEnded(const DownloadEnd &end);

    // The detector's findings. atStart: the tag was there when detection started.
    void TagArrived(bool atStart);
    void TagLeft();
    void VolumeArrived(const LoggerStorageInfo &storage, bool atStart);
    void VolumeLeft(const LoggerStorageInfo &storage);
    void ReaderConnected(const QString &name);
    // The smart-card service refused this user the reader, or lets them in again.
    void AccessChanged(bool refused);

private:
    uint32_t Transfer(quint8 function, const RegisterMap::Area &area, void *data);
    uint32_t TransferOnOpenPort(quint8 function, const RegisterMap::Area &area, void *data);
    uint32_t ReadUid(quint64 &uid);
    int ReadStateOnce(StateReading &reading);
    void WriteImage(const SettingsWriting &writing, WriteOutcome &outcome);
    void DownloadStep();
    void EndDownload(DownloadEnd::Reason reason);
    void ConnectDetector();
    // After the reader was used: remembers and tells when the service's refusal began or ended.
    void NoteAccess();

    NTAG_I2C_API tag;
    ModbusClientNfc client;
    ModbusClient::TDevice device;
    std::unique_ptr<tagHandler> detector;
    std::unique_ptr<ArchiveDownload> download;
    std::unique_ptr<ModbusClient::TRequest> quarterRequest;
    std::atomic_bool interrupted{false};
    std::atomic_bool accessRefused{false};
    bool firstCheck = false;
};
