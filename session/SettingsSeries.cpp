/*
 * Moves one logger at a time through the phases, driven by signals of the link's worker and of the
 * session. An NFC logger is polled for its state, written, awaited through its restart and read
 * back over the link; a USB logger's volume is read, SETTINGS.TXT is written to it and the file is
 * read back on a pool thread. Both paths meet in Decide(), and End() closes the line whatever the
 * result. The handlers of answers check the phase first, so an answer that comes in another phase
 * is ignored.
 */
#include "session/SettingsSeries.h"

#include "modbus/ModbusClient.h"
#include "model/DeviceIdentity.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "session/LoggerSession.h"
#include "session/SettingsRules.h"
#include "session/VolumeWrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QUuid>

using namespace VialtoDataStruct;

namespace {
// A logger that answers no state read in this many tries is given up.
constexpr int StateReadTries = 3;

QString ErrorText(uint32_t code)
{
    return ModbusClient::ErrorText(code);
}

// Each key read back otherwise than written: "KEY: written -> read".
QStringList Differences(const SettingsFile::Entries &written, const SettingsFile::Entries &read)
{
    QStringList differences;
    const QJsonObject changes = SettingsFile::Changes(written, read);
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        differences << QStringLiteral("%1: %2 -> %3").arg(it.key(), pair[0].toString(), pair[1].toString());
    }
    return differences;
}
} // namespace

SettingsSeries::SettingsSeries(LoggerSession *session, const SeriesTemplate::Checked &checked,
                               const QString &templateName, QObject *parent)
    : QObject(parent), session(session), checked(checked)
{
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.templateSha256 = checked.sha256;
    record.templateName = templateName;
    record.templateModel = checked.model;
    // Taken once, for the record. Decide() sets the zone again for each logger, so a later change
    // of the computer's offset reaches the loggers but not this copy. offsetFromUtc() is in
    // seconds: 10800 / 60 = 180 minutes.
    SettingsRecord shown = checked.settings;
    SettingsRules::SetTimeZone(shown, SystemClock::Now().offsetFromUtc() / 60);
    record.settings = SettingsFile::SettingsEntries(shown, checked.model);
    poll.setInterval(LoggerLink::StatePollMs);
    connect(&poll, &QTimer::timeout, this, [this] { this->session->PollState(false); });
}

void SettingsSeries::SetActor(const QString &user, const QString &host)
{
    record.user = user;
    record.host = host;
}

void SettingsSeries::Start(bool tagPresent, const LoggerStorageInfo &volumeAttached)
{
    if (started)
        return;
    started = true;
    record.started = SystemClock::Now();
    LinkWorker *worker = session->Link()->Worker();
    connect(worker, &LinkWorker::TagArrived, this, &SettingsSeries::OnTagArrived);
    connect(worker, &LinkWorker::TagLeft, this, &SettingsSeries::OnTagLeft);
    connect(worker, &LinkWorker::VolumeArrived, this, &SettingsSeries::OnVolumeArrived);
    connect(worker, &LinkWorker::VolumeLeft, this, &SettingsSeries::OnVolumeLeft);
    connect(session, &LoggerSession::StateRead, this, &SettingsSeries::OnStateRead);
    connect(session, &LoggerSession::VolumeRead, this, &SettingsSeries::OnVolumeRead);
    // A read that ends without showing the volume failed; a good one shows it right after.
    // A check left from an earlier volume finds the next one being read.
    connect(session, &LoggerSession::ReadingVolumeChanged, this, [this](bool reading) {
        if (!reading)
            QTimer::singleShot(0, this, [this] {
                if (phase == Phase::ReadingVolume && !this->session->ReadingVolume())
                    End(SeriesLine::Result::Failed, SettingsSeries::tr("файл накопителя не читается"));
            });
    });
    connect(session, &LoggerSession::WriteFinished, this, &SettingsSeries::OnWriteFinished);
    connect(session, &LoggerSession::RestartWaited, this, &SettingsSeries::OnRestartWaited);
    connect(session, &LoggerSession::SettingsRead, this, &SettingsSeries::OnSettingsRead);
    connect(session, &LoggerSession::SettingsFileWritten, this, &SettingsSeries::OnSettingsFileWritten);
    connect(session, &LoggerSession::BusyChanged, this, &SettingsSeries::OnBusyChanged);
    // A volume goes before a tag when both are there; serial number 0 stands for no volume.
    if (volumeAttached.SerialNumber != 0)
        OnVolumeArrived(volumeAttached);
    else if (tagPresent)
        OnTagArrived();
}

void SettingsSeries::Finish()
{
    finishing = true;
    EndIfFinishing();
}

void SettingsSeries::EndIfFinishing()
{
    // Called again from End() and when a logger leaves, so a Finish() made in the middle of a
    // logger takes effect once its line is out. The ended flag keeps Ended() to one emission.
    if (!finishing || ended || LoggerInHand())
        return;
    ended = true;
    poll.stop();
    record.ended = SystemClock::Now();
    disconnect(session, nullptr, this, nullptr);
    disconnect(session->Link()->Worker(), nullptr, this, nullptr);
    emit Ended();
}

void SettingsSeries::Arrive(Phase first)
{
    // Returns with the phase unchanged, which is how the callers learn that no new logger is
    // taken; their phase check after this call depends on it.
    if (finishing)
        return;
    phase = first;
    line = SeriesLine{};
    failedStateReads = 0;
    writePending = false;
    sinceArrival.start();
    emit LoggerArrived();
}

void SettingsSeries::OnTagArrived()
{
    if (LoggerInHand())
        return;
    Arrive(Phase::ReadingState);
    if (phase != Phase::ReadingState)
        return;
    session->ShowNfcLogger(false);
    session->PollState(false);
    poll.start();
}

void SettingsSeries::OnTagLeft()
{
    poll.stop();
    // A logger taken away before its state came was not handled; one taken
    // away later fails in the exchange it was in.
    if (phase == Phase::ReadingState || phase == Phase::Done)
        phase = Phase::Idle;
    EndIfFinishing();
}

void SettingsSeries::OnVolumeArrived(const LoggerStorageInfo &volume)
{
    // The session is told of the volume even while another logger is in hand; the series itself
    // then passes this arrival over.
    session->AttachVolume(volume);
    if (LoggerInHand())
        return;
    Arrive(Phase::ReadingVolume);
    if (phase != Phase::ReadingVolume)
        return;
    line.usb = true;
    // This may already lead to OnVolumeRead() and Decide(), which moves the phase on; the phase
    // check below then keeps Decide() from running twice.
    session->ShowVolume();
    // A volume the window showed already is not read again.
    if (phase == Phase::ReadingVolume && session->ShowsLoad())
        Decide();
}

void SettingsSeries::OnVolumeLeft()
{
    session->DetachVolume();
    // A volume pulled out during the write or the read-back keeps its phase, so that the answer
    // still to come can close its line.
    if (phase == Phase::ReadingVolume || phase == Phase::Done)
        phase = Phase::Idle;
    EndIfFinishing();
}

void SettingsSeries::OnStateRead(uint32_t error)
{
    if (phase != Phase::ReadingState)
        return;
    if (error != 0) {
        // The first two failures leave the timer to ask again; the third closes the line, and
        // End() stops the poll. Arrive() resets the count, so each logger gets its own three
        // tries.
        if (++failedStateReads >= StateReadTries)
            End(SeriesLine::Result::Failed,
                SettingsSeries::tr("состояние не читается: %1").arg(ErrorText(error)));
        return;
    }
    poll.stop();
    Decide();
}

void SettingsSeries::OnVolumeRead()
{
    if (phase == Phase::ReadingVolume)
        Decide();
}

QString SettingsSeries::Refusal() const
{
    const StateStruct &state = session->State();
    // The first reason that applies is the one reported, and an empty string means the logger is
    // accepted. The serial goes first because its reason is the more exact one.
    if (configuredSerials.contains(state.serial))
        return SettingsSeries::tr("уже настроен в этой серии");
    if (session->ServiceMode())
        return SettingsSeries::tr("в сервисном режиме");
    if (const QString misfit = SeriesTemplate::Misfit(checked, state); !misfit.isEmpty())
        return misfit;
    // For an NFC logger StatusConfigured alone decides, so one with just its clock set is still
    // accepted. A USB logger goes by Writable(), which also requires a SettingsOnly volume.
    const bool configurable =
        line.usb ? SettingsRules::Writable(state, session->Storage()) : !(state.status & StatusConfigured);
    if (!configurable)
        return SettingsSeries::tr("уже настроен: настройки записываются однократно");
    return QString();
}

void SettingsSeries::Decide()
{
    const StateStruct &state = session->State();
    line.serial = state.serial;
    line.model = state.model;
    line.serialText = DescribeDevice(state, line.usb ? 0 : session->TagUid()).serialText;
    // Only the USB path has read the settings by now; an NFC logger has given just its state, so
    // its earlier settings stay unknown.
    line.beforeKnown = line.usb;
    if (line.usb)
        line.before = session->Settings();
    line.settings = checked.settings;
    SettingsRules::SetTimeZone(line.settings, SystemClock::Now().offsetFromUtc() / 60);
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        End(SeriesLine::Result::Refused, refusal);
        return;
    }
    // Set before the write starts: OnWriteFinished() and OnSettingsFileWritten() drop answers in
    // any other phase, even one that came during the call.
    phase = Phase::Writing;
    Write();
}

void SettingsSeries::Write()
{
    // A file write that cannot start closes the line at once; an NFC write that is not taken is
    // kept in writePending and tried again by OnBusyChanged().
    if (line.usb) {
        const QByteArray bytes =
            SettingsFile::FileBytes(SettingsFile::SettingsEntries(line.settings, line.model));
        if (!session->WriteSettingsFile(bytes))
            End(SeriesLine::Result::Failed, SettingsSeries::tr("SETTINGS.TXT не записан"));
        return;
    }
    // The window's own read may hold the link a moment: the write goes when it is free.
    writePending = !session->WriteSettings(line.settings);
}

void SettingsSeries::OnBusyChanged(bool busy)
{
    // Write() sets writePending anew, so the retry repeats each time the link falls free until the
    // session takes the write.
    if (!busy && writePending && phase == Phase::Writing)
        Write();
}

void SettingsSeries::OnWriteFinished(const FinishedWrite &write)
{
    if (phase != Phase::Writing || write.writing.kind != SettingsWriting::Settings)
        return;
    const WriteOutcome &outcome = write.outcome;
    line.error = outcome.error;
    if (outcome.alreadyConfigured) {
        End(SeriesLine::Result::Refused,
            SettingsSeries::tr("уже настроен: настройки записываются однократно"));
    } else if (outcome.error != 0) {
        End(SeriesLine::Result::Failed,
            SettingsSeries::tr("настройки не записаны: %1").arg(ErrorText(outcome.error)));
    } else {
        line.written = true;
        // The settings were written though the clock failed, so the line goes on to the read-back
        // and CompareReadBack() reports this error at the end.
        if (outcome.clockTried && outcome.clockError != 0)
            line.error = outcome.clockError;
        phase = Phase::Restarting;
    }
}

void SettingsSeries::OnRestartWaited()
{
    if (phase != Phase::Restarting)
        return;
    phase = Phase::ReadingBack;
    if (!session->ReadSettings())
        End(SeriesLine::Result::Failed, SettingsSeries::tr("настройки не прочитаны после перезапуска"));
}

void SettingsSeries::OnSettingsRead(uint32_t error)
{
    if (phase != Phase::ReadingBack)
        return;
    if (error != 0) {
        End(SeriesLine::Result::Failed,
            SettingsSeries::tr("настройки не прочитаны после перезапуска: %1").arg(ErrorText(error)));
        return;
    }
    CompareReadBack();
}

void SettingsSeries::CompareReadBack()
{
    const QStringList differences =
        Differences(SettingsFile::SettingsEntries(line.settings, line.model),
                    SettingsFile::SettingsEntries(session->Settings(), line.model));
    // Differing values are reported before a clock error; with both, the line gives only the
    // differences as its reason.
    if (!differences.isEmpty())
        End(SeriesLine::Result::Failed, SettingsSeries::tr("после перезапуска прибор хранит другое: %1")
                                            .arg(differences.join(QStringLiteral("; "))));
    else if (line.error != 0)
        End(SeriesLine::Result::Failed,
            SettingsSeries::tr("часы прибора не установлены: %1").arg(ErrorText(line.error)));
    else
        End(SeriesLine::Result::Configured);
}

void SettingsSeries::OnSettingsFileWritten(bool written, const QString &path)
{
    if (phase != Phase::Writing || !line.usb)
        return;
    if (!written) {
        End(SeriesLine::Result::Failed, SettingsSeries::tr("SETTINGS.TXT не записан"));
        return;
    }
    line.written = true;
    phase = Phase::ReadingBack;
    // Rebuilt from the same line Write() used and copied into the task, so the pool thread touches
    // neither line nor session.
    const QByteArray expected =
        SettingsFile::FileBytes(SettingsFile::SettingsEntries(line.settings, line.model));
    // Read back off this thread: the volume may be slow. The pool is joined
    // before the series goes, so its answer never outlives it.
    readBack.start([this, path, expected] {
        QFile file(path);
        const bool readable = file.open(QIODevice::ReadOnly);
        // One byte more than expected shows a longer file without reading all of it: for 200
        // expected bytes and a file of 350, 201 are read and the comparison fails.
        const QByteArray found = readable ? file.read(expected.size() + 1) : QByteArray();
        QMetaObject::invokeMethod(
            this, [this, expected, found, readable] { OnSettingsFileReadBack(expected, found, readable); });
    });
}

void SettingsSeries::OnSettingsFileReadBack(const QByteArray &expected, const QByteArray &found,
                                            bool readable)
{
    if (phase != Phase::ReadingBack)
        return;
    if (!readable || found != expected)
        End(SeriesLine::Result::Failed,
            SettingsSeries::tr("SETTINGS.TXT на накопителе не совпадает с записанным"));
    else
        End(SeriesLine::Result::Configured);
}

void SettingsSeries::End(SeriesLine::Result result, const QString &reason)
{
    poll.stop();
    line.result = result;
    line.reason = reason;
    line.seconds = sinceArrival.elapsed() / 1000.0;
    line.at = SystemClock::Now();
    // Just the configured ones are remembered, so a logger that failed is not refused on this
    // ground when it comes again.
    if (result == SeriesLine::Result::Configured)
        configuredSerials.insert(line.serial);
    record.lines << line;
    // Set before the signal: a listener that calls Finish() then finds no logger in hand and the
    // series ends at once. The call after the signal does nothing in that case, as ended is set.
    phase = Phase::Done;
    emit LoggerHandled(line);
    EndIfFinishing();
}
