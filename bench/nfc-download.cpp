// A full archive download through pcscd and logger-sim, on the link's own
// thread as the window runs it: wall time against
// what the link itself costs, that is the pauses the logger needs (summed as
// the program asks for them) plus the PC/SC calls (timed one by one), and the
// ratio of the two; also blocks per second.
//
//   tools/with-logger.sh demo -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/nfc-download
//   [BLOCKS]
//
// (with-logger.sh provides the pcscd; the benchmark starts its own simulator
// on the second virtual reader.)

#include "BenchWorkspace.h"

#include "base/Sleeper.h"
#include "data/TGetArc.h"
#include "model/ModelCodes.h"
#include "nfc/PcscApi.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/LinkOnReader.h"
#include "tests/tools/logger-sim/SimulatorProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

namespace {
constexpr int PauseBeforeWriteMs = 5;
constexpr int PauseForAnswerMs = 15;
constexpr int PauseAfterSendMs = 50;
constexpr int SramWriteCommand = 0xA6;

// The real service, with the time of every call added up.
class TimedPcsc final : public PcscApi
{
public:
    TimedPcsc() : real(PcscApi::Install(this)) {}
    ~TimedPcsc() override { PcscApi::Install(real); }

    LONG EstablishContext(DWORD scope, SCARDCONTEXT *context) override
    {
        return Timed([&] { return real->EstablishContext(scope, context); });
    }
    LONG ReleaseContext(SCARDCONTEXT context) override
    {
        return Timed([&] { return real->ReleaseContext(context); });
    }
    LONG ListReaders(SCARDCONTEXT context, QByteArray &multiString) override
    {
        return Timed([&] { return real->ListReaders(context, multiString); });
    }
    LONG Connect(SCARDCONTEXT context, const char *reader, DWORD shareMode, DWORD protocols,
                 SCARDHANDLE *card, DWORD *active) override
    {
        return Timed([&] { return real->Connect(context, reader, shareMode, protocols, card, active); });
    }
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override
    {
        return Timed([&] { return real->Disconnect(card, disposition); });
    }
    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST *protocol, const BYTE *send, DWORD sendLength,
                  BYTE *receive, DWORD *receiveLength) override
    {
        if (sendLength > 5 && send[5] == SramWriteCommand)
            ++sramWrites;
        return Timed(
            [&] { return real->Transmit(card, protocol, send, sendLength, receive, receiveLength); });
    }
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE *states, DWORD count) override
    {
        return Timed([&] { return real->GetStatusChange(context, timeout, states, count); });
    }

    LONG Cancel(SCARDCONTEXT context) override { return real->Cancel(context); }

    qint64 nanoseconds = 0;
    int sramWrites = 0;

private:
    template <class Call> LONG Timed(Call call)
    {
        QElapsedTimer timer;
        timer.start();
        const LONG result = call();
        nanoseconds += timer.nsecsElapsed();
        return result;
    }
    PcscApi *real;
};

// The real sleep, with the pauses asked for added up.
class CountedSleep final : public Sleeper
{
public:
    CountedSleep() : real(&Sleeper::Current()) { Sleeper::Install(this); }
    ~CountedSleep() override { Sleeper::Install(nullptr); }
    void SleepFor(int milliseconds) override
    {
        total += milliseconds;
        real->SleepFor(milliseconds);
    }
    qint64 total = 0;

private:
    Sleeper *real;
};
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int blocks = argc > 1 ? qBound(1, atoi(argv[1]), 512) : 64;
    const QString unavailable = SimulatorProcess::Unavailable();
    if (!unavailable.isEmpty()) {
        fprintf(stderr, "nfc-download: %s\n", qPrintable(unavailable));
        return 2;
    }
    // One stopped session of exactly `blocks` full data blocks.
    const QString scenario =
        QStringLiteral("[logger]\nmodel = 11\nserial = 5\nclock = 2024-05-01 10:00\n"
                       "status = configured clock-set memory-ok sensor-ok\n[settings]\n"
                       "period = 10\n[session]\nstart = 2024-01-01 00:00\ninterval = 10\n"
                       "values = 4.0..8.0*%1\n")
            .arg(blocks * ArchiveRecordsPerBlock(ModelNfc));
    SimulatorProcess sim;
    QString error;
    if (!sim.Start(scenario, error)) {
        fprintf(stderr, "nfc-download: %s\n", qPrintable(error));
        return 1;
    }
    BenchWorkspace w;
    FindReaderOnLink(w.link, SimulatorProcess::ReaderName());
    // The logger's state as the window's first poll reads it.
    bool stateRead = false;
    QObject::connect(&w.session, &LoggerSession::StateRead, [&stateRead] { stateRead = true; });
    w.session.PollState(true);
    while (!stateRead)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FakeDialogs silentDialogs; // no message box stops the download

    TimedPcsc pcsc;
    CountedSleep sleep;
    TGetArc *download = w.data.ArchiveDownload();
    QElapsedTimer timer;
    timer.start();
    download->findChild<QPushButton *>("downloadButton")->click();
    while (w.session.Busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double wallMs = timer.nsecsElapsed() / 1e6;
    const int downloaded = w.session.Image(LoggerSession::Archive).count;

    const double pcscMs = pcsc.nanoseconds / 1e6;
    const int exchanges = pcsc.sramWrites;
    const double mandatedMs = exchanges * (PauseBeforeWriteMs + PauseForAnswerMs + PauseAfterSendMs);
    printf("blocks: %d of %d, exchanges: %d\n", downloaded, blocks, exchanges);
    printf("wall %.0f ms; exchanges x pauses %.0f ms (all pauses asked %lld ms) + PC/SC calls %.0f ms = %.0f "
           "ms\n",
           wallMs, mandatedMs, sleep.total, pcscMs, mandatedMs + pcscMs);
    printf("ratio %.3f (target <= 1.05), %.2f blocks per second\n", wallMs / (mandatedMs + pcscMs),
           downloaded / (wallMs / 1000));
    return 0;
}
