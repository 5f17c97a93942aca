// Round trips through pcscd to logger-sim, as the program's tag layer sees
// them: an SRAM write carrying the state read (the simulator answers it from
// its firmware) and the SRAM read that fetches the answer. Prints the median
// and the 99th percentile in microseconds; the simulator's target is an
// answer within 1 ms, so that the program's own pauses dominate every timing
// measured through it.
//
//   tools/with-logger.sh demo -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/sim-latency
//   [ROUNDS]
//
// (with-logger.sh provides the pcscd; the benchmark starts its own simulator
// on the second virtual reader.)

#include "nfc/NTAG_I2C_API.h"
#include "tests/tools/logger-sim/SimulatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

const char *const Scenario = "[logger]\nmodel = 12\nserial = 42\ntag = plus-2k\n";

struct Figures
{
    qint64 median;
    qint64 p99;
};

Figures Percentiles(QVector<qint64> micros)
{
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

bool Connect(NTAG_I2C_API &tag)
{
    tag.Device().Reader().SetReaderName(SimulatorProcess::ReaderName());
    DWORD protocol = 0;
    return tag.FindReader() && tag.Device().ConnectTag(protocol) == SCARD_S_SUCCESS;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    const QString unavailable = SimulatorProcess::Unavailable();
    if (!unavailable.isEmpty()) {
        fprintf(stderr, "sim-latency: %s\n", qPrintable(unavailable));
        return 2;
    }
    SimulatorProcess sim;
    QString error;
    if (!sim.Start(QString::fromLatin1(Scenario), error)) {
        fprintf(stderr, "sim-latency: %s\n", qPrintable(error));
        return 2;
    }
    NTAG_I2C_API tag;
    if (!Connect(tag)) {
        fprintf(stderr, "sim-latency: the simulated tag does not answer\n");
        return 1;
    }

    QByteArray statePacket = QByteArray::fromHex("08F704000000166552");
    statePacket.append(64 - statePacket.size(), '\0');
    QVector<qint64> writes;
    QVector<qint64> reads;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        QByteArray sram;
        clock.start();
        const LONG written = tag.Device().WriteSram(statePacket);
        writes.append(clock.nsecsElapsed() / 1000);
        clock.start();
        const LONG read = tag.Device().FastRead(0xF0, 0xFF, sram);
        reads.append(clock.nsecsElapsed() / 1000);
        if (written != SCARD_S_SUCCESS || read != SCARD_S_SUCCESS || sram.isEmpty() ||
            quint8(sram[0]) != 0x31) {
            fprintf(stderr, "sim-latency: round %d failed\n", i);
            return 1;
        }
    }
    tag.DisconnectTag();

    const Figures write = Percentiles(writes);
    const Figures read = Percentiles(reads);
    printf("rounds %d\n", rounds);
    printf("sram write with the firmware's answer: median %lld us, p99 %lld us\n", write.median, write.p99);
    printf("sram read: median %lld us, p99 %lld us\n", read.median, read.p99);
    return 0;
}
