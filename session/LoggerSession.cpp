/*
 * Keeps one current set of logger state, settings and images, and fills it through two workers:
 * the link's for NFC exchanges, and a one-thread pool for volumes and saved files. Answers are
 * stored here and then signalled. NFC settings, writes and downloads share the busy flag, while
 * state reads have their own. Files and volumes pass through Hold, which decodes them, and
 * ShowLoad, which replaces the state, settings and images together.
 */
#include "session/LoggerSession.h"

#include "model/ModelCodes.h"
#include "session/VolumeWrite.h"

#include <QCryptographicHash>
#include <QTimer>

#include <cstring>

using namespace VialtoDataStruct;

namespace {
// A logger restarts after a write: nothing, not even a state read, goes to it meanwhile.
constexpr int RestartWaitMs = 1000;

quint8 FunctionOf(LoggerSession::Download which)
{
    return which == LoggerSession::Archive ? RegisterMap::ReadArchiveQuarter
                                           : RegisterMap::ReadStatisticsQuarter;
}
} // namespace

LoggerSession::LoggerSession(LoggerLink *link, QObject *parent) : QObject(parent), link(link)
{
    qRegisterMetaType<LoggerSession::Download>();
    qRegisterMetaType<DownloadEnd::Reason>();
    qRegisterMetaType<FinishedWrite>();
    qRegisterMetaType<LoggerFileError>();
    qRegisterMetaType<uint32_t>("uint32_t");
    for (auto &image : images)
        image = std::make_unique<ArcStruct>();
    volumeReader = ReadLoggerFileLoad;
    // One thread makes the jobs run one after another, so a settings write never overlaps the
    // reading of a volume or a file.
    volumeWorker.setMaxThreadCount(1);
    ForgetWalks();
    LinkWorker *worker = link->Worker();
    connect(worker, &LinkWorker::StateRead, this, &LoggerSession::OnStateRead);
    connect(worker, &LinkWorker::SettingsRead, this, &LoggerSession::OnSettingsRead);
    connect(worker, &LinkWorker::SettingsWritten, this, &LoggerSession::OnSettingsWritten);
    connect(worker, &LinkWorker::DownloadProgress, this, &LoggerSession::OnDownloadProgress);
    connect(worker, &LinkWorker::DownloadEnded, this, &LoggerSession::OnDownloadEnded);
}

// A read still on the worker posts to a session that is gone: wait for it.
LoggerSession::~LoggerSession()
{
    volumeWorker.waitForDone();
}

void LoggerSession::ShowNfcLogger(bool sameLogger)
{
    // A forced rebuild for the same logger (a language switch) keeps what was downloaded.
    if (!sameLogger)
        ForgetWalks();
    // Clearing both flags keeps a volume read still on its way from taking the NFC logger's place;
    // its result is held until ShowVolume asks.
    loadShown = false;
    volumeWanted = false;
}

// Bumping the generation makes Values() and Sessions() decode again, so neither returns a set made
// from the images emptied here.
void LoggerSession::ForgetWalks()
{
    ArchiveChanged();
    for (Download which : {Statistics, Archive}) {
        images[which]->count = 0;
        walks[which] = DownloadJob{};
        walks[which].function = FunctionOf(which);
    }
}

namespace {
// The same volume: a changed file time is a new file (the logger wrote it again).
bool SameVolume(const LoggerStorageInfo &a, const LoggerStorageInfo &b)
{
    return a.SerialNumber == b.SerialNumber && a.SettingsOnly == b.SettingsOnly && a.FileTime == b.FileTime;
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
} // namespace

const QByteArray &LoggerSession::FileBytes() const
{
    return shownLoad.load.bytes;
}

const QByteArray &LoggerSession::FileSha256() const
{
    return shownLoad.sha256;
}

QByteArray LoggerSession::ShownBytes() const
{
    if (loadShown)
        return FileBytes();
    return EncodeSavedNfcDownload(settings, state, *images[Archive], *images[Statistics]);
}

void LoggerSession::AttachVolume(const LoggerStorageInfo &attached)
{
    const bool another = !SameVolume(volume, attached);
    if (another) {
        volumeLoad = HeldLoad{};
        // A read already running is not cancelled; its number is made stale instead. Say attaching
        // gives 1 and the read takes 2: detaching makes it 3, and OnVolumeRead drops the answer
        // that carries 2.
        ++volumeGeneration;
        // Cleared here because OnVolumeRead returns early for a stale answer and leaves the flag
        // alone.
        SetReadingVolume(false);
    }
    volume = attached;
    if (FileOpen())
        return; // the file stays; the volume shows once it is closed
    if (another) {
        storage = attached;
        loadShown = false;
    }
}

void LoggerSession::DetachVolume()
{
    volume = LoggerStorageInfo{};
    volumeLoad = HeldLoad{};
    ++volumeGeneration;
    SetReadingVolume(false);
    if (FileOpen())
        return;
    storage = LoggerStorageInfo{};
    shownLoad = HeldLoad{};
    loadShown = false;
}

void LoggerSession::ShowVolume()
{
    if (FileOpen() || volume.SerialNumber == 0 || loadShown)
        return;
    // Set before either path: a read already on its way is not started twice, but OnVolumeRead
    // sees the wish and shows its result.
    volumeWanted = true;
    if (volumeLoad.load.Good())
        ShowVolumeLoad();
    else if (!readingVolume)
        StartVolumeRead();
}

void LoggerSession::StartVolumeRead()
{
    SetReadingVolume(true);
    const int generation = ++volumeGeneration;
    // The record and the reader are copied on the GUI thread, so the worker touches no member that
    // AttachVolume or SetVolumeReader may change meanwhile.
    const LoggerStorageInfo record = volume;
    const VolumeReader reader = volumeReader;
    volumeWorker.start([this, generation, record, reader] {
        const HeldLoad read = Hold(reader(record));
        QMetaObject::invokeMethod(
            this, [this, generation, read] { OnVolumeRead(generation, read); }, Qt::QueuedConnection);
    });
}

LoggerSession::HeldLoad LoggerSession::Hold(const LoggerFileLoad &load)
{
    if (!load.Good())
        return HeldLoad{load, {}, {}, {}};
    return HeldLoad{
        load, Sha256(load.bytes),
        std::make_shared<const QVector<ArchiveValue>>(
            ArchiveValues(*load.images.archive, load.images.state.model)),
        std::make_shared<const QVector<SessionStatistics>>(DecodeStatistics(*load.images.statistics))};
}

template <typename Decoded, typename Decode>
std::shared_ptr<const Decoded> LoggerSession::Cached(DecodedSet<Decoded> &set, Decode decode) const
{
    // The set is decoded again when the images' generation or the model differs. Replacing the
    // pointer leaves a set that a caller still holds intact.
    if (!set.data || set.generation != archiveGeneration || set.model != state.model)
        set = DecodedSet<Decoded>{std::make_shared<const Decoded>(decode()), archiveGeneration, state.model};
    return set.data;
}

std::shared_ptr<const QVector<ArchiveValue>> LoggerSession::Values() const
{
    return Cached(decodedValues, [this] { return ArchiveValues(*images[Archive], state.model); });
}

std::shared_ptr<const QVector<SessionStatistics>> LoggerSession::Sessions() const
{
    return Cached(decodedSessions, [this] { return DecodeStatistics(*images[Statistics]); });
}

void LoggerSession::OnVolumeRead(int generation, const HeldLoad &read)
{
    const LoggerFileLoad &load = read.load;
    if (generation != volumeGeneration)
        return; // the volume left or another came meanwhile
    SetReadingVolume(false);
    // A file that fails to read is read again when the volume is next shown.
    if (!load.Good())
        return;
    volumeLoad = read;
    // Each good read may announce itself once; showing the same held read again, say after a file
    // is closed, gives LoadChanged without VolumeRead.
    volumeAnnounced = false;
    // An NFC logger or a file shown meanwhile stays; the volume shows when asked again.
    if (volumeWanted && !FileOpen() && !loadShown)
        ShowVolumeLoad();
}

void LoggerSession::ShowVolumeLoad()
{
    ShowLoad(volumeLoad);
    if (volumeAnnounced)
        return;
    volumeAnnounced = true;
    emit VolumeRead();
}

void LoggerSession::SetReadingVolume(bool reading)
{
    if (readingVolume == reading)
        return;
    readingVolume = reading;
    emit ReadingVolumeChanged(reading);
}

void LoggerSession::ShowLoad(const HeldLoad &held)
{
    const LoggerFileImages &decoded = held.load.images;
    ForgetWalks();
    shownLoad = held;
    storage = held.load.record;
    state = decoded.state;
    settings = decoded.settings;
    factory = decoded.header.factory;
    *images[Archive] = *decoded.archive;
    *images[Statistics] = *decoded.statistics;
    ArchiveChanged();
    // Seeds the caches with the sets decoded in Hold. They need the generation after the last
    // ArchiveChanged and the new state's model, or Cached would discard them and decode again on
    // the GUI thread.
    decodedValues = {held.values, archiveGeneration, state.model};
    decodedSessions = {held.sessions, archiveGeneration, state.model};
    // No tag belongs to a file, so the next good state read with a nonzero uid reports a new
    // logger.
    tagUid = 0;
    loadShown = true;
    emit LoadChanged();
}

void LoggerSession::ShowNothing()
{
    ForgetWalks();
    shownLoad = HeldLoad{};
    state = StateStruct{};
    tagUid = 0;
    loadShown = false;
    emit LoadChanged();
}

bool LoggerSession::OpenFile(const QString &path)
{
    if (openingFile)
        return false;
    openingFile = true;
    volumeWorker.start([this, path] {
        QString reason;
        const HeldLoad read = Hold(OpenSavedLoggerFile(path, reason));
        QMetaObject::invokeMethod(
            this, [this, path, read, reason] { OnFileRead(path, read, reason); }, Qt::QueuedConnection);
    });
    return true;
}

void LoggerSession::OnFileRead(const QString &path, const HeldLoad &read, const QString &reason)
{
    openingFile = false;
    // Open runs while the arguments are built, so LoadChanged reaches its receivers before
    // FileOpenEnded does.
    emit FileOpenEnded(path, Open(read, 0), reason);
}

LoggerFileError LoggerSession::OpenStored(const QByteArray &bytes, qint64 id, DeviceTime fileTime,
                                          const QString &name, QString &reason)
{
    return Open(Hold(LoadSavedLoggerBytes(bytes, fileTime, name, reason)), id);
}

LoggerFileError LoggerSession::Open(const HeldLoad &read, qint64 id)
{
    // A bad load returns before anything is touched, so what was shown stays on show.
    if (!read.load.Good())
        return read.load.images.error;
    volumeWanted = false;
    storedId = id;
    ShowLoad(read);
    return LoggerFileError::None;
}

void LoggerSession::Close()
{
    if (!FileOpen())
        return;
    storedId = 0;
    storage = volume;
    ShowNothing();
}

bool LoggerSession::WriteSettingsFile(const QByteArray &content)
{
    if (writingSettingsFile || FileOpen())
        return false;
    writingSettingsFile = true;
    const QStorageInfo target = storage.Volume;
    volumeWorker.start([this, target, content] {
        const bool written = VolumeWrite::WriteSettingsText(target, content);
        QMetaObject::invokeMethod(
            this,
            [this, written, target] {
                writingSettingsFile = false;
                emit SettingsFileWritten(written, VolumeWrite::SettingsTextPath(target));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LoggerSession::PollState(bool force)
{
    // A forced request is remembered even when no read starts here, and the next answer to arrive
    // carries it.
    forcePending = forcePending || force;
    if (busy || statePending)
        return;
    statePending = true;
    link->ReadState();
}

void LoggerSession::OnStateRead(const StateReading &reading)
{
    statePending = false;
    const bool force = forcePending;
    forcePending = false;
    const bool hadState = lastStateError == 0;
    lastStateError = reading.error;
    bool newLogger = false;
    stateChanged = false;
    if (reading.error == 0) {
        stateChanged = !hadState || std::memcmp(&state, &reading.state, sizeof state) != 0;
        state = reading.state;
        const bool service = ServiceMode();
        // Both comparisons need the old values, which are replaced just below. A failed read skips
        // this, so a logger that returns with the same uid and service bit is not new.
        newLogger = service != serviceSeen || reading.uid != tagUid;
        serviceSeen = service;
        tagUid = reading.uid;
    }
    emit StateRead(reading.error, newLogger, force);
}

bool LoggerSession::Claim()
{
    // A refused claim changes nothing; a granted one must end in SetBusy(false), which the
    // answer's handler sees to.
    if (busy)
        return false;
    SetBusy(true);
    return true;
}

void LoggerSession::SetBusy(bool value)
{
    if (busy == value)
        return;
    busy = value;
    emit BusyChanged(busy);
}

bool LoggerSession::ReadSettings()
{
    if (!Claim())
        return false;
    link->ReadSettings(state.model, ServiceMode(), settings);
    return true;
}

void LoggerSession::OnSettingsRead(const SettingsReading &reading)
{
    // One answer brings either the factory image or the settings; the other keeps its value, and
    // on an error both do.
    if (reading.error == 0) {
        if (reading.factory)
            factory = reading.factoryImage;
        else
            settings = reading.settings;
    }
    SetBusy(false);
    emit SettingsRead(reading.error);
}

bool LoggerSession::WriteSettings(const SettingsRecord &edited)
{
    if (!Claim())
        return false;
    SettingsWriting writing;
    writing.kind = SettingsWriting::Settings;
    writing.model = state.model;
    writing.status = state.status;
    writing.settings = edited;
    SendWriting(writing);
    return true;
}

bool LoggerSession::WriteFactory(const TManufactureSettings &edited)
{
    if (!Claim())
        return false;
    SettingsWriting writing;
    writing.kind = SettingsWriting::Factory;
    writing.factoryImage = edited;
    SendWriting(writing);
    return true;
}

bool LoggerSession::SendStorageCommand()
{
    if (!Claim())
        return false;
    SettingsWriting writing;
    writing.kind = SettingsWriting::StorageCommand;
    SendWriting(writing);
    return true;
}

void LoggerSession::SendWriting(const SettingsWriting &writing)
{
    // Taken before sending: once the write succeeds, TakeWritten overwrites the images and the
    // earlier values would be lost.
    pendingWrite = FinishedWrite{writing, settings, factory, WriteOutcome{}};
    link->WriteSettings(writing);
}

void LoggerSession::OnSettingsWritten(const WriteOutcome &outcome)
{
    pendingWrite.outcome = outcome;
    // The images are updated before the signals, so receivers already see the new settings. A
    // refused or failed write leaves them as they were.
    if (pendingWrite.Written())
        TakeWritten(pendingWrite.writing);
    emit WriteFinished(pendingWrite);
    emit SettingsWritten(outcome);
    QTimer::singleShot(RestartWaitMs, this, [this] {
        SetBusy(false);
        emit RestartWaited();
    });
}

void LoggerSession::TakeWritten(const SettingsWriting &writing)
{
    if (writing.kind == SettingsWriting::Settings)
        settings = writing.settings;
    else if (writing.kind == SettingsWriting::Factory)
        factory = writing.factoryImage;
}

bool LoggerSession::DownloadInterrupted(Download which) const
{
    const DownloadJob &walk = walks[which];
    // With a total of 8, quarter 3 is an interrupted walk, while 0 (not begun, or finished) and 8
    // (nothing left to ask) are not.
    return walk.quarter > 0 && walk.quarter < TotalQuarters(walk.function, state);
}

bool LoggerSession::StartDownload(Download which)
{
    if (busy)
        return false;
    // Quarter 0 means a fresh start, so the old blocks go. Any other value continues: the image,
    // the drop count and a session's part limits stay as the last stop left them.
    if (walks[which].quarter == 0) {
        images[which]->count = 0;
        walks[which].droppedBlocks = 0;
        ArchiveChanged();
    }
    StartJob(which, walks[which]);
    return true;
}

bool LoggerSession::StartSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session)
{
    if (busy)
        return false;
    // Works on a copy of the archive walk with its own position, limits and drop count. The image
    // is emptied below, since a part stands alone and is not added to earlier blocks.
    DownloadJob job = walks[Archive];
    job.quarter = firstQuarter;
    job.partStart = firstQuarter;
    job.partEnd = lastQuarter;
    job.partSession = session;
    job.droppedBlocks = 0;
    images[Archive]->count = 0;
    ArchiveChanged();
    StartJob(Archive, job);
    return true;
}

// The caller has checked that the link is free.
void LoggerSession::StartJob(Download which, DownloadJob job)
{
    running = which;
    SetBusy(true);
    job.state = state;
    // The download gets its own copy of the image, so the GUI can go on reading images[] while the
    // link thread works.
    job.image = std::make_shared<ArcStruct>(*images[which]);
    walks[which] = job;
    walks[which].image.reset();
    percent = ArchiveDownload(job).Percent();
    link->Download(job);
}

void LoggerSession::OnDownloadProgress(double value, quint32 quarter)
{
    percent = value;
    // Keeps the position current for DownloadQuarter; progress that arrives when running is -1
    // moves no walk.
    if (running >= 0)
        walks[running].quarter = quarter;
    emit DownloadProgress(value);
}

void LoggerSession::OnDownloadEnded(const DownloadEnd &end)
{
    const Download which = Download(running);
    running = -1;
    // An interrupted or failed download also hands back its image and position, so what arrived is
    // kept and StartDownload can go on from there.
    DownloadJob walk = end.job;
    *images[which] = *walk.image;
    ArchiveChanged();
    walk.image.reset();
    if (end.reason == DownloadEnd::Finished) {
        // A finished download leaves nothing to continue: the button offers a fresh one.
        walk.quarter = 0;
        walk.partSession = 0;
    }
    walks[which] = walk;
    SetBusy(false);
    emit DownloadEnded(which, end.reason);
}
