#pragma once

// Configures a series of loggers from one checked template, one logger after
// another, as they are held to the reader or plugged in: each one's clock is
// set and the settings written as a single write does it, the settings are
// read back after its restart and compared with what was written (a USB
// logger's SETTINGS.TXT is read back from its volume), and its line tells the
// result. A logger configured already, of a model the template does not fit,
// or configured earlier in this series is refused and left untouched.
//
// While it runs it owns the detector's events: it polls the logger in hand
// and attaches the volume that arrives, so whoever else listens to the link
// holds back (the window does). QtCore only: the window and the
// configuration tool run the same series.

#include "session/SeriesLine.h"
#include "session/SeriesTemplate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

class LoggerSession;
struct FinishedWrite;

class SettingsSeries : public QObject
{
    Q_OBJECT
public:
    // The template must be Usable(); templateName: its file's name, empty for the editor's values.
    SettingsSeries(LoggerSession *session, const SeriesTemplate::Checked &checked,
                   const QString &templateName, QObject *parent = nullptr);

    const SeriesRecord &Record() const { return record; }
    void SetActor(const QString &user, const QString &host);

    // Follows the detector from now on; a logger already in place is handled first.
    void Start(bool tagPresent, const LoggerStorageInfo &volumeAttached);
    // Ends the series once the logger in hand is finished (at once when there is none).
    void Finish();
    bool Running() const { return started && !ended; }
    // A logger is being handled: its line is still to come.
    bool LoggerInHand() const { return phase != Phase::Idle && phase != Phase::Done; }

signals:
    void LoggerArrived();
    // A write went to the logger: for the audit, next to the line that follows.
    void LoggerHandled(const SeriesLine &line);
    void Ended();

private:
    enum class Phase
    {
        Idle,         // no logger in hand
        ReadingState, // an NFC logger arrived: its state is awaited
        ReadingVolume,
        Writing,
        Restarting,
        ReadingBack,
        Done // the line is out; the logger has not left yet
    };

    void OnTagArrived();
    void OnTagLeft();
    void OnVolumeArrived(const LoggerStorageInfo &volume);
    void OnVolumeLeft();
    void OnStateRead(uint32_t error);
    void OnVolumeRead();
    void OnWriteFinished(const FinishedWrite &write);
    void OnRestartWaited();
    void OnSettingsRead(uint32_t error);
    void OnSettingsFileWritten(bool written, const QString &path);
    void OnSettingsFileReadBack(const QByteArray &expected, const QByteArray &found, bool readable);
    void OnBusyChanged(bool busy);

    void Arrive(Phase first);
    // The state in hand decides: refused, or written.
    void Decide();
    QString Refusal() const;
    void Write();
    void CompareReadBack();
    void End(SeriesLine::Result result, const QString &reason = QString());
    void EndIfFinishing();

    LoggerSession *session;
    SeriesTemplate::Checked checked;
    SeriesRecord record;
    SeriesLine line; // of the logger in hand
    QSet<quint32> configuredSerials;
    Phase phase = Phase::Idle;
    QTimer poll;
    QElapsedTimer sinceArrival;
    int failedStateReads = 0;
    bool writePending = false; // asked once the link is free
    bool started = false;
    bool finishing = false;
    bool ended = false;
    // Declared last, so joined first.
    QThreadPool readBack;
};
