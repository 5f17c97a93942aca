#pragma once

// Everything known about the logger that is attached (over NFC, as a USB
// volume) or the logger file that is open: its state, settings and factory
// images, the statistics and archive downloads, the volume or file it came
// from, and whether the link is busy with it. The panels and data views show
// it and ask it for exchanges; it asks the link thread and keeps what comes
// back. Lives on the GUI thread; QtCore only, so that reports, tools and tests
// can use a logger's data without a window.

#include "link/LoggerLink.h"
#include "model/ArcStruct.h"
#include "model/LoggerFile.h"
#include "model/LoggerStorageInfo.h"
#include "model/VialtoDataStruct.h"

#include <QObject>

#include <memory>

// A write as it ended, for whatever keeps a record of it: what was asked, the
// images it was to replace, and the logger's answer.
struct FinishedWrite
{
    SettingsWriting writing;
    SettingsRecord settingsBefore{};
    TManufactureSettings factoryBefore{};
    WriteOutcome outcome;

    // The logger took what was written: neither refused (configured once) nor failed.
    bool Written() const { return outcome.error == 0 && !outcome.alreadyConfigured; }
};

class LoggerSession : public QObject
{
    Q_OBJECT
public:
    enum Download
    {
        Statistics = 0,
        Archive = 1
    };
    // LastStateError() before any state read.
    static constexpr uint32_t NoStateRead = UINT32_MAX;

    explicit LoggerSession(LoggerLink *link, QObject *parent = nullptr);
    ~LoggerSession() override;

    VialtoDataStruct::StateStruct &State() { return state; }
    const VialtoDataStruct::StateStruct &State() const { return state; }
    SettingsRecord &Settings() { return settings; }
    const SettingsRecord &Settings() const { return settings; }
    TManufactureSettings &Factory() { return factory; }
    const TManufactureSettings &Factory() const { return factory; }
    VialtoDataStruct::ArcStruct &Image(Download which) { return *images[which]; }
    const VialtoDataStruct::ArcStruct &Image(Download which) const { return *images[which]; }
    LoggerStorageInfo &Storage() { return storage; }
    const LoggerStorageInfo &Storage() const { return storage; }
    // What a saved NFC download adds to the file last read; absent for a logger's own file.
    SavedNfcDownload &SavedDownload() { return savedDownload; }
    const SavedNfcDownload &SavedDownload() const { return savedDownload; }
    LoggerLink *Link() const { return link; }

    quint64 TagUid() const { return tagUid; }
    bool ServiceMode() const { return state.extStatus & VialtoDataStruct::ExtStatusService; }
    // A settings exchange or a download holds the link; a state read does not.
    bool Busy() const { return busy; }
    uint32_t LastStateError() const { return lastStateError; }
    // The last state read brought another state than the one before it, or the first after a failure.
    bool StateChanged() const { return stateChanged; }

    // Forgets the logger (tag, shown volume, counts): a new one starts from nothing.
    // sameLogger keeps the downloads.
    void Forget(bool sameLogger);
    // After a rebuild for the tag just read: it stays the known one.
    void KeepTagUid(quint64 uid) { tagUid = uid; }
    // The volume or file whose images are shown is the one the storage record names.
    bool ShowsVolume() const;
    void MarkVolumeShown();
    // Reads the volume's or file's logger images; None when they were read.
    LoggerFileError ReadLoggerFile();

    // NFC: one state read, unless the link is busy or a read is on its way.
    // force: the answer rebuilds the workspace even for the same logger.
    void PollState(bool force);
    // NFC: false (nothing asked) while the link is busy.
    bool ReadSettings();
    // The images stay as read until the logger has taken the edited copy.
    bool WriteSettings(const SettingsRecord &edited);
    bool WriteFactory(const TManufactureSettings &edited);
    bool SendStorageCommand();

    // Downloads: a fresh one, the rest of an interrupted one, or one session's part.
    bool StartDownload(Download which);
    bool StartSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session);
    void InterruptDownload() { link->Interrupt(); }
    bool Downloading(Download which) const { return running == which; }
    bool DownloadInterrupted(Download which) const;
    double DownloadPercent() const { return percent; }
    // The quarter a running download asks next, or where a stopped one goes on.
    quint32 DownloadQuarter(Download which) const { return walks[which].quarter; }
    // Blocks of the image's download that failed their CRC and were left out.
    quint32 DroppedBlocks(Download which) const { return walks[which].droppedBlocks; }

signals:
    // newLogger: another tag or a changed service bit; force as PollState was asked.
    void StateRead(uint32_t error, bool newLogger, bool force);
    void SettingsRead(uint32_t error);
    // Comes first, before SettingsWritten, whose receivers may ask the user in a modal box:
    // a record of the write is kept before anything waits for the user.
    void WriteFinished(const FinishedWrite &write);
    // The link stays busy while the logger restarts after a write; RestartWaited ends that.
    void SettingsWritten(const WriteOutcome &outcome);
    void RestartWaited();
    void BusyChanged(bool busy);
    void DownloadProgress(double percent);
    void DownloadEnded(LoggerSession::Download which, DownloadEnd::Reason reason);

private:
    void OnStateRead(const StateReading &reading);
    void OnSettingsRead(const SettingsReading &reading);
    void OnSettingsWritten(const WriteOutcome &outcome);
    void OnDownloadProgress(double value, quint32 quarter);
    void OnDownloadEnded(const DownloadEnd &end);
    bool Claim();
    void SendWriting(const SettingsWriting &writing);
    void TakeWritten(const SettingsWriting &writing);
    void ForgetWalks();
    void SetBusy(bool value);
    void StartJob(Download which, DownloadJob job);

    LoggerLink *link;
    VialtoDataStruct::StateStruct state{};
    SettingsRecord settings{};
    TManufactureSettings factory{};
    // The write on its way, with the images it is to replace.
    FinishedWrite pendingWrite;
    std::unique_ptr<VialtoDataStruct::ArcStruct> images[2];
    LoggerStorageInfo storage;
    SavedNfcDownload savedDownload;
    struct ShownVolume
    {
        qint64 serial = 0;
        bool settingsOnly = false;
        DeviceTime fileTime = 0;
    };
    ShownVolume shown;
    quint64 tagUid = 0;
    bool serviceSeen = false;
    // Until the first read the panel has no logger's state to show.
    uint32_t lastStateError = NoStateRead;
    bool statePending = false;
    bool stateChanged = false;
    bool forcePending = false;
    bool busy = false;
    // Where each download stands (quarter, session part); its image is images[].
    DownloadJob walks[2];
    int running = -1;
    double percent = 0;
};

Q_DECLARE_METATYPE(LoggerSession::Download)
Q_DECLARE_METATYPE(FinishedWrite)
