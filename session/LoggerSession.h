#pragma once

// Everything known about the logger that is attached (over NFC, as a USB
// volume) or the logger file that is open: its state, settings and factory
// images, the statistics and archive downloads, the volume or file it came
// from with its bytes, and whether the link is busy with it. It is the only
// writer of all that: the panels and data views read it and send commands
// (with edited copies where they edit); it asks the link thread, or a worker
// for a volume's file, and keeps what comes back. Lives on the GUI thread;
// QtCore only, so that reports, tools and tests can use a logger's data
// without a window.

#include "link/LoggerLink.h"
#include "model/ArcStruct.h"
#include "model/ArchiveValues.h"
#include "model/LoggerFileIo.h"
#include "model/LoggerStorageInfo.h"
#include "model/StatisticsBlock.h"
#include "model/VialtoDataStruct.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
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

    const VialtoDataStruct::StateStruct &State() const { return state; }
    const SettingsRecord &Settings() const { return settings; }
    const TManufactureSettings &Factory() const { return factory; }
    const VialtoDataStruct::ArcStruct &Image(Download which) const { return *images[which]; }
    // The archive image's values for the state's model, decoded once for each
    // change of either (a volume's on the worker that reads it): the table,
    // the chart and the reports show this one set.
    std::shared_ptr<const QVector<ArchiveValue>> Values() const;
    // The statistics image's sessions, decoded once for each change: the
    // statistics tree, its part downloads and the reports show this one set.
    std::shared_ptr<const QVector<SessionStatistics>> Sessions() const;
    // The record of what is shown: the opened file, else the attached volume.
    const LoggerStorageInfo &Storage() const { return storage; }
    LoggerLink *Link() const { return link; }

    quint64 TagUid() const { return tagUid; }
    bool ServiceMode() const { return state.extStatus & VialtoDataStruct::ExtStatusService; }
    // A settings exchange or a download holds the link; a state read does not.
    bool Busy() const { return busy; }
    uint32_t LastStateError() const { return lastStateError; }
    // The last state read brought another state than the one before it, or the first after a failure.
    bool StateChanged() const { return stateChanged; }

    // The images are those of the file or volume Storage() names.
    bool ShowsLoad() const { return loadShown; }
    bool FileOpen() const { return !storage.FilePath.isEmpty(); }
    // The state's clock is the file's time: a logger's own file or volume, not a saved NFC download.
    bool ClockIsFileTime() const { return loadShown && !shownLoad.load.images.savedNfc; }
    // The library download an opened file came from; 0 for none.
    qint64 StoredId() const { return storedId; }
    // The bytes of the file or volume shown and their SHA-256; empty while none is shown.
    const QByteArray &FileBytes() const;
    const QByteArray &FileSha256() const;
    // What the window shows as one file: the file or volume read, or what
    // SAVE DATA writes of an NFC download; empty for neither.
    QByteArray ShownBytes() const;
    // A worker reads the attached volume's file.
    bool ReadingVolume() const { return readingVolume; }

    // A USB logger's volume arrived (or left): the session keeps its record;
    // what was read of another volume is dropped.
    void AttachVolume(const LoggerStorageInfo &volume);
    void DetachVolume();
    // Shows the attached volume (unless a file is open): its file is read on
    // a worker when no good read of it is held, once for as long as it stays
    // attached, and shown when the read comes back.
    void ShowVolume();
    // Reads and decodes the saved logger file once, on the worker; FileOpenEnded
    // tells how it went, and a bad file changes nothing. False (nothing asked)
    // while another file is being opened.
    bool OpenFile(const QString &path);
    bool OpeningFile() const { return openingFile; }
    // Bytes of a library download (id), shown as an opened file of that name.
    LoggerFileError OpenStored(const QByteArray &bytes, qint64 id, DeviceTime fileTime, const QString &name,
                               QString &reason);
    // Closes the opened file and shows nothing: the window then shows the
    // NFC logger on the reader or, with ShowVolume, the attached volume.
    void Close();
    // The workspace shows the NFC logger on the reader now; another logger
    // (sameLogger false) starts without downloads.
    void ShowNfcLogger(bool sameLogger);

    // Writes SETTINGS.TXT to the volume shown, on the worker; false (nothing
    // asked) while a write is on its way or a file is shown.
    bool WriteSettingsFile(const QByteArray &content);
    bool WritingSettingsFile() const { return writingSettingsFile; }

    // How a volume's file is read on the worker; tests slow it down or count it.
    using VolumeReader = std::function<LoggerFileLoad(const LoggerStorageInfo &)>;
    void SetVolumeReader(VolumeReader reader) { volumeReader = std::move(reader); }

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
    // The images now are those of Storage()'s file or volume, or (ShowsLoad() false) of none.
    void LoadChanged();
    // The attached volume's file, read anew, is shown for the first time: once for each arrival.
    void VolumeRead();
    void ReadingVolumeChanged(bool reading);
    // The file asked of OpenFile is shown (error None), or was refused for reason.
    void FileOpenEnded(const QString &path, LoggerFileError error, const QString &reason);
    // SETTINGS.TXT at path was written and synced (written), or not.
    void SettingsFileWritten(bool written, const QString &path);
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
    // Tests put a logger's images in place without a logger (tests/support/SessionTestPeer.h).
    friend struct SessionTestPeer;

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
    void StartVolumeRead();
    struct HeldLoad;
    void OnVolumeRead(int generation, const HeldLoad &read);
    void SetReadingVolume(bool reading);
    void ShowLoad(const HeldLoad &held);
    // Whatever changed an image: its values and sessions are decoded anew when asked.
    void ArchiveChanged() { ++archiveGeneration; }
    void ShowVolumeLoad();
    void ShowNothing();
    void OnFileRead(const QString &path, const HeldLoad &read, const QString &reason);
    LoggerFileError Open(const HeldLoad &read, qint64 id);

    LoggerLink *link;
    VialtoDataStruct::StateStruct state{};
    SettingsRecord settings{};
    TManufactureSettings factory{};
    // The write on its way, with the images it is to replace.
    FinishedWrite pendingWrite;
    std::unique_ptr<VialtoDataStruct::ArcStruct> images[2];
    LoggerStorageInfo storage;
    LoggerStorageInfo volume;
    // What is shown of a file or volume, and the attached volume's last good read.
    struct HeldLoad
    {
        LoggerFileLoad load;
        QByteArray sha256;
        std::shared_ptr<const QVector<ArchiveValue>> values;
        std::shared_ptr<const QVector<SessionStatistics>> sessions;
    };
    // Read with its digest, values and sessions; on a worker for a volume.
    static HeldLoad Hold(const LoggerFileLoad &load);
    HeldLoad shownLoad;
    HeldLoad volumeLoad;
    quint64 archiveGeneration = 0;
    // What was decoded of the images, and for which generation and model.
    template <typename Decoded> struct DecodedSet
    {
        std::shared_ptr<const Decoded> data;
        quint64 generation = 0;
        quint32 model = 0;
    };
    template <typename Decoded, typename Decode>
    std::shared_ptr<const Decoded> Cached(DecodedSet<Decoded> &set, Decode decode) const;
    mutable DecodedSet<QVector<ArchiveValue>> decodedValues;
    mutable DecodedSet<QVector<SessionStatistics>> decodedSessions;
    bool loadShown = false;
    qint64 storedId = 0;
    VolumeReader volumeReader;
    QThreadPool volumeWorker;
    // A read whose generation is no longer this one was for a volume that has gone.
    int volumeGeneration = 0;
    bool readingVolume = false;
    bool openingFile = false;
    // The volume is to be shown once its read comes back (not an NFC logger or a file meanwhile).
    bool volumeWanted = false;
    bool volumeAnnounced = false;
    bool writingSettingsFile = false;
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
Q_DECLARE_METATYPE(LoggerFileError)
