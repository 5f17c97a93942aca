// CPU the idle program takes, as a share of one core, over a minute (or the
// seconds given), in three settings: no smart-card service, the service with
// an empty reader, and a logger on the reader; each against an empty Qt window
// measured over the same time, and with a logger on the reader also against a
// bare loop that sends the same 500 ms state poll through PC/SC (bare-poll).
// Nothing is done in the window: what is counted is what runs while nothing
// changes (detection, timers, the state poll).
//
//   tools/with-logger.sh -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/idle [SECONDS]
//
// The program under test is build/tevrok-vialto (TEVROK_PROGRAM overrides it).
// "No service" points the program's smart-card client at a socket that does
// not exist; the logger is played on "Virtual PCD 00 00", the reader the window takes.

#include "tests/tools/logger-sim/SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QVector>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int FirstReader = 0;
constexpr int SettleSeconds = 5;

// User and system time of a process so far, in clock ticks.
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

QProcess *Launch(const QString &program, const QProcessEnvironment &environment)
{
    auto *process = new QProcess;
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, QStringList());
    process->waitForStarted();
    return process;
}

// Percent of one core each program takes over the same seconds, side by side.
QVector<double> Measure(const QStringList &programs, const QProcessEnvironment &environment, int seconds)
{
    QVector<QProcess *> processes;
    for (const QString &program : programs)
        processes << Launch(program, environment);
    QThread::sleep(SettleSeconds);
    QVector<qint64> before;
    for (QProcess *process : processes)
        before << CpuTicks(process->processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    QVector<double> shares;
    const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    for (int i = 0; i < processes.size(); ++i) {
        const qint64 after = CpuTicks(processes[i]->processId());
        shares << (before[i] < 0 || after < 0 ? -1 : (after - before[i]) / ticksPerSecond / seconds * 100);
        processes[i]->terminate();
        processes[i]->waitForFinished(5000);
        delete processes[i];
    }
    return shares;
}

QPair<double, double> MeasurePair(const QString &product, const QString &bare,
                                  const QProcessEnvironment &environment, int seconds)
{
    const QVector<double> shares = Measure({product, bare}, environment, seconds);
    return {shares[0], shares[1]};
}

// Two programs that use the same reader take turns, so that neither's exchanges disturb the other's.
QPair<double, double> MeasureInTurns(const QString &product, const QString &bare,
                                     const QProcessEnvironment &environment, int seconds)
{
    return {Measure({product}, environment, seconds)[0], Measure({bare}, environment, seconds)[0]};
}

void Print(const char *setting, QPair<double, double> shares, const char *baseline = "bare window")
{
    printf("%-26s %6.3f%% of a core (%s %6.3f%%, difference %+6.3f", setting, shares.first, baseline,
           shares.second, shares.first - shares.second);
    if (shares.second > 0)
        printf(", ratio %.2fx", shares.first / shares.second);
    printf(")\n");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(5, atoi(argv[1])) : 60;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString product = qEnvironmentVariable("TEVROK_PROGRAM", QDir(dir).filePath("../tevrok-vialto"));
    const QString bare = QDir(dir).filePath("bare-window");
    const QString barePoll = QDir(dir).filePath("bare-poll");
    const QString unavailable = SimulatorProcess::Unavailable(FirstReader);
    if (!unavailable.isEmpty()) {
        fprintf(stderr, "idle: %s\n", qPrintable(unavailable));
        return 2;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");

    printf("idle: %d s per setting after %d s to settle\n", seconds, SettleSeconds);
    QProcessEnvironment noService = environment;
    noService.insert("PCSCLITE_CSOCK_NAME", QDir::temp().filePath("tevrok-no-pcscd.comm"));
    Print("no smart-card service", MeasurePair(product, bare, noService, seconds));
    Print("service, empty reader", MeasurePair(product, bare, environment, seconds));

    SimulatorProcess sim(FirstReader);
    QString error;
    const QString scenario = QStringLiteral("[logger]\nmodel = 12\nserial = 7\nclock = 2024-05-01 10:00\n"
                                            "status = configured clock-set memory-ok sensor-ok\n");
    if (!sim.Start(scenario, error)) {
        fprintf(stderr, "idle: %s\n", qPrintable(error));
        return 1;
    }
    Print("logger on the reader", MeasurePair(product, bare, environment, seconds));
    Print("logger on the reader", MeasureInTurns(product, barePoll, environment, seconds), "bare poll");
    printf("targets: 0.1%% of a core or less without a logger; with one, 1.5x the bare poll or less\n");
    return 0;
}
