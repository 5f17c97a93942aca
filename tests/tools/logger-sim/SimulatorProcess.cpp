/*
 * Runs logger-sim as a child process that puts a card into one of pcscd's virtual readers, and
 * reads back the frames it records. Start writes the scenario into the temporary directory,
 * launches the program and waits twice: for its message, then for pcscd to report the card. Stop
 * ends the process and waits for the slot to empty. The frame getters parse the record file afresh
 * on each call and skip the lines before recordOffset.
 */
#include "SimulatorProcess.h"

#include "ReaderProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <winscard.h>

namespace {
constexpr int ReaderStateTimeoutMs = 5000;
const QByteArray InReader = "card in the reader";

QString SimulatorPath()
{
    return qEnvironmentVariable("LOGGER_SIM");
}

quint16 ReaderPort(int reader)
{
    return quint16(LoggerSim::FirstVpcdPort + reader);
}

// The record's lines written so far; a line still being written is left for later.
FrameLog CompleteLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    // Without a newline lastIndexOf gives -1, so left(0) parses an empty text. With "a\nb" it
    // gives 1 and "a\n" is parsed.
    return FrameLog::Parse(text.left(text.lastIndexOf('\n') + 1));
}

QList<QByteArray> Frames(const FrameLog &record, char direction)
{
    QList<QByteArray> frames;
    for (const FrameLine &line : record.lines)
        if (line.direction == direction)
            frames.append(line.bytes);
    return frames;
}
} // namespace

QString SimulatorProcess::ReaderName(int reader)
{
    return LoggerSim::VirtualReaderName(ReaderPort(reader));
}

QString SimulatorProcess::Unavailable(int reader)
{
    if (SimulatorPath().isEmpty())
        return QStringLiteral("LOGGER_SIM does not name the logger-sim program");
    if (!LoggerSim::VirtualReaderServed(ReaderPort(reader)))
        return QStringLiteral("no pcscd serves the reader \"%1\" (package vsmartcard-vpcd; the CTest fixture "
                              "starts pcscd when it can, which needs root)")
            .arg(ReaderName(reader));
    return {};
}

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

bool SimulatorProcess::Start(const QString &scenario, QString &error)
{
    QFile file(directory.filePath(QStringLiteral("test.scenario")));
    if (!directory.isValid() || !file.open(QIODevice::WriteOnly) || file.write(scenario.toUtf8()) < 0) {
        error = QStringLiteral("cannot write the scenario");
        return false;
    }
    file.close();
    // Merged, so that a message on either stream can match InReader and ends up in the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(SimulatorPath(),
                  {QStringLiteral("--reader"), QString::number(reader), QStringLiteral("--frames"),
                   directory.filePath(QStringLiteral("frames")), file.fileName()});
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    // The output is collected because the message may arrive in pieces. An early exit of the
    // program ends the wait before the timeout.
    while (!output.contains(InReader) && process.state() != QProcess::NotRunning &&
           waited.elapsed() < ReaderStateTimeoutMs) {
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    if (!output.contains(InReader) || !WaitForReader(SCARD_STATE_PRESENT)) {
        error = QStringLiteral("the simulated card did not get into the reader (is another card in it?): %1")
                    .arg(QString::fromLocal8Bit(output));
        Stop();
        return false;
    }
    return true;
}

void SimulatorProcess::Stop()
{
    // Start already calls Stop when it fails, so the destructor's second call returns here without
    // waiting for the reader.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    process.waitForFinished();
    // The next card must not arrive while pcscd still thinks this one is there.
    WaitForReader(SCARD_STATE_EMPTY);
}

QList<QByteArray> SimulatorProcess::Received() const
{
    return Frames(Record(), FrameLine::ReceivedMark);
}

QList<QByteArray> SimulatorProcess::Answered() const
{
    return Frames(Record(), FrameLine::AnsweredMark);
}

FrameLog SimulatorProcess::Record() const
{
    FrameLog record = CompleteLines(directory.filePath(QStringLiteral("frames")));
    record.lines = record.lines.mid(recordOffset);
    return record;
}

void SimulatorProcess::ClearRecord()
{
    // Counts complete lines of both directions. A line half written at this moment therefore
    // belongs to the next record.
    recordOffset = CompleteLines(directory.filePath(QStringLiteral("frames"))).lines.size();
}

// Waits until the reader's slot has `state` (SCARD_STATE_PRESENT or _EMPTY).
bool SimulatorProcess::WaitForReader(unsigned long state) const
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    const QByteArray name = ReaderName(reader).toUtf8();
    SCARD_READERSTATE slot{};
    slot.szReader = name.constData();
    // SCARD_STATE_UNAWARE makes the first call return the current state at once, so a card already
    // there is noticed.
    slot.dwCurrentState = SCARD_STATE_UNAWARE;
    QElapsedTimer waited;
    waited.start();
    bool reached = false;
    while (!reached && waited.elapsed() < ReaderStateTimeoutMs) {
        // Waits at most 200 ms per call so that the loop can check its own time limit; a timeout
        // here just means no change yet.
        const LONG status = SCardGetStatusChange(context, 200, &slot, 1);
        if (status != SCARD_S_SUCCESS && status != SCARD_E_TIMEOUT)
            break;
        reached = slot.dwEventState & state;
        // Handing the seen state back makes the next call wait for a difference from it instead of
        // returning at once.
        slot.dwCurrentState = slot.dwEventState & ~SCARD_STATE_CHANGED;
    }
    SCardReleaseContext(context);
    return reached;
}
