#include "session/LoggerSession.h"

#include "model/ModelCodes.h"

#include <QTimer>

#include <cstring>

using namespace VialtoDataStruct;

namespace {
// A logger restarts after a write: nothing, not even a state read, goes to it meanwhile.
constexpr int RestartWaitMs = 1000;

// The blocks and their count; the statistics tree's buttons stay with the image they were made for.
void TakeBlocks(ArcStruct &into, const ArcStruct &from)
{
    std::memcpy(into.blocks, from.blocks, sizeof into.blocks);
    into.count = from.count;
}

quint8 FunctionOf(LoggerSession::Download which)
{
    return which == LoggerSession::Archive ? RegisterMap::ReadArchiveQuarter : RegisterMap::ReadStatisticsQuarter;
}
} // namespace

LoggerSession::LoggerSession(LoggerLink *link, QObject *parent) : QObject(parent), link(link)
{
    qRegisterMetaType<LoggerSession::Download>();
    qRegisterMetaType<DownloadEnd::Reason>();
    qRegisterMetaType<FinishedWrite>();
    qRegisterMetaType<uint32_t>("uint32_t");
    for (auto &image : images)
        image = std::make_unique<ArcStruct>();
    ForgetWalks();
    LinkWorker *worker = link->Worker();
    connect(worker, &LinkWorker::StateRead, this, &LoggerSession::OnStateRead);
    connect(worker, &LinkWorker::SettingsRead, this, &LoggerSession::OnSettingsRead);
    connect(worker, &LinkWorker::SettingsWritten, this, &LoggerSession::OnSettingsWritten);
    connect(worker, &LinkWorker::DownloadProgress, this, &LoggerSession::OnDownloadProgress);
    connect(worker, &LinkWorker::DownloadEnded, this, &LoggerSession::OnDownloadEnded);
}

LoggerSession::~LoggerSession() = default;

void LoggerSession::Forget(bool sameLogger)
{
    // A forced rebuild for the same logger (a language switch) keeps what was downloaded.
    if (!sameLogger)
        ForgetWalks();
    tagUid = 0;
    shown = ShownVolume{};
    state.sessions = 0;
    state.records = 0;
}

void LoggerSession::ForgetWalks()
{
    for (Download which : {Statistics, Archive}) {
        images[which]->count = 0;
        walks[which] = DownloadJob{};
        walks[which].function = FunctionOf(which);
    }
}

bool LoggerSession::ShowsVolume() const
{
    return storage.SerialNumber == shown.serial && storage.SettingsOnly == shown.settingsOnly &&
           storage.FileTime == shown.fileTime;
}

void LoggerSession::MarkVolumeShown()
{
    shown = ShownVolume{storage.SerialNumber, storage.SettingsOnly, storage.FileTime};
}

LoggerFileError LoggerSession::ReadLoggerFile()
{
    return ReadLoggerFileAt(LoggerFilePath(storage), storage, &factory, &settings, images[Archive].get(), state,
                            &savedDownload);
}

void LoggerSession::PollState(bool force)
{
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
        newLogger = service != serviceSeen || reading.uid != tagUid;
        serviceSeen = service;
        tagUid = reading.uid;
    }
    emit StateRead(reading.error, newLogger, force);
}

bool LoggerSession::Claim()
{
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
    pendingWrite = FinishedWrite{writing, settings, factory, WriteOutcome{}};
    link->WriteSettings(writing);
}

void LoggerSession::OnSettingsWritten(const WriteOutcome &outcome)
{
    pendingWrite.outcome = outcome;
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
    return walk.quarter > 0 && walk.quarter < TotalQuarters(walk.function, state);
}

bool LoggerSession::StartDownload(Download which)
{
    if (busy)
        return false;
    if (walks[which].quarter == 0) {
        images[which]->count = 0;
        walks[which].droppedBlocks = 0;
    }
    StartJob(which, walks[which]);
    return true;
}

bool LoggerSession::StartSessionPart(quint32 firstQuarter, quint32 lastQuarter, quint32 session)
{
    if (busy)
        return false;
    DownloadJob job = walks[Archive];
    job.quarter = firstQuarter;
    job.partStart = firstQuarter;
    job.partEnd = lastQuarter;
    job.partSession = session;
    job.droppedBlocks = 0;
    images[Archive]->count = 0;
    StartJob(Archive, job);
    return true;
}

// The caller has checked that the link is free.
void LoggerSession::StartJob(Download which, DownloadJob job)
{
    running = which;
    SetBusy(true);
    job.state = state;
    job.image = std::make_shared<ArcStruct>(*images[which]);
    walks[which] = job;
    walks[which].image.reset();
    percent = ArchiveDownload(job).Percent();
    link->Download(job);
}

void LoggerSession::OnDownloadProgress(double value, quint32 quarter)
{
    percent = value;
    if (running >= 0)
        walks[running].quarter = quarter;
    emit DownloadProgress(value);
}

void LoggerSession::OnDownloadEnded(const DownloadEnd &end)
{
    const Download which = Download(running);
    running = -1;
    DownloadJob walk = end.job;
    TakeBlocks(*images[which], *walk.image);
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
