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

QList<QByteArray> RecordLines(const QString &path, char direction, int skip)
{
    QFile file(path);
    QList<QByteArray> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = skip; i < lines.size(); ++i)
        if (lines[i].startsWith(direction))
            frames.append(QByteArray::fromHex(lines[i].mid(1)));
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
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(SimulatorPath(),
                  {QStringLiteral("--reader"), QString::number(reader), QStringLiteral("--frames"),
                   directory.filePath(QStringLiteral("frames")), file.fileName()});
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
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
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    process.waitForFinished();
    // The next card must not arrive while pcscd still thinks this one is there.
    WaitForReader(SCARD_STATE_EMPTY);
}

QList<QByteArray> SimulatorProcess::Received() const
{
    return RecordLines(directory.filePath(QStringLiteral("frames")), '>', recordOffset);
}

QList<QByteArray> SimulatorProcess::Answered() const
{
    return RecordLines(directory.filePath(QStringLiteral("frames")), '<', recordOffset);
}

void SimulatorProcess::ClearRecord()
{
    QFile file(directory.filePath(QStringLiteral("frames")));
    recordOffset = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n').size() - 1 : 0;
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
    slot.dwCurrentState = SCARD_STATE_UNAWARE;
    QElapsedTimer waited;
    waited.start();
    bool reached = false;
    while (!reached && waited.elapsed() < ReaderStateTimeoutMs) {
        const LONG status = SCardGetStatusChange(context, 200, &slot, 1);
        if (status != SCARD_S_SUCCESS && status != SCARD_E_TIMEOUT)
            break;
        reached = slot.dwEventState & state;
        slot.dwCurrentState = slot.dwEventState & ~SCARD_STATE_CHANGED;
    }
    SCardReleaseContext(context);
    return reached;
}
