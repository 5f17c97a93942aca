// A series of five unconfigured NFC loggers configured one after another by
// tevrok-vialto-configure, each timed by the tool itself from the logger's
// arrival to its result, against the floor: the same logger's own exchanges
// and pauses on the link, driven directly on this thread (the state read, the
// clock and settings write with its pause, the restart pause, the settings
// read), for five fresh loggers. Prints the mean, least and most per logger of
// both and their ratio (target: at most 1.1); never fails on speed.
//
//   tools/with-logger.sh -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/series
//
// (with-logger.sh provides the pcscd; the benchmark starts its own simulators
// on the second virtual reader.)

#include "session/SeriesTemplate.h"
#include "tests/support/LinkOnReader.h"
#include "tests/support/SeriesFixtures.h"
#include "tests/support/ToolProgram.h"
#include "tests/tools/logger-sim/SimulatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {
constexpr int Loggers = 5;
constexpr int FirstSerial = 204651;
// As long as the session lets a logger restart after a settings write.
constexpr int RestartWaitMs = 1000;
constexpr int LineTimeoutMs = 30000;

QString Scenario(int logger)
{
    return QStringLiteral("[logger]\nmodel = 12\nserial = %1\nclock = 2024-11-20 20:05\n"
                          "status = memory-ok sensor-ok\n")
        .arg(FirstSerial + logger);
}

bool StartLogger(SimulatorProcess &sim, int logger)
{
    QString error;
    if (sim.Start(Scenario(logger), error))
        return true;
    std::fprintf(stderr, "series: %s\n", qPrintable(error));
    return false;
}

// The tool's next JSON line, empty when none came in time.
QJsonObject NextObject(QProcess &tool)
{
    QElapsedTimer waited;
    waited.start();
    while (!tool.canReadLine() && tool.state() == QProcess::Running && waited.elapsed() < LineTimeoutMs)
        tool.waitForReadyRead(100);
    return tool.canReadLine() ? QJsonDocument::fromJson(tool.readLine()).object() : QJsonObject();
}

// Each logger's time by the tool's own clock, in ms; empty when one was not configured.
QVector<double> ProductTimes(const QString &templatePath, const QString &library)
{
    QProcess tool;
    tool.start(CONFIGURE_PROGRAM,
               {"--json", "--count", QString::number(Loggers), "--reader", SimulatorProcess::ReaderName(),
                "--template", templatePath, "--library", "sqlite:" + library});
    tool.waitForStarted();
    QVector<double> times;
    for (int logger = 0; logger < Loggers; ++logger) {
        SimulatorProcess sim;
        if (!StartLogger(sim, logger))
            break;
        const QJsonObject line = NextObject(tool);
        if (line.value("result").toString() != "configured") {
            std::fprintf(stderr, "series: logger %d not configured: %s%s\n", FirstSerial + logger,
                         QJsonDocument(line).toJson(QJsonDocument::Compact).constData(),
                         tool.readAllStandardError().constData());
            break;
        }
        times << line.value("seconds").toDouble() * 1000;
    }
    if (!tool.waitForFinished(LineTimeoutMs))
        tool.kill();
    tool.waitForFinished();
    return times.size() == Loggers ? times : QVector<double>();
}

// What the worker's signal carried from the request run just now on this thread.
template <class Result, class Signal, class Request>
Result Answer(LinkWorker *worker, Signal signal, Request request)
{
    Result result{};
    const QMetaObject::Connection heard =
        QObject::connect(worker, signal, [&result](const Result &answer) { result = answer; });
    request();
    QObject::disconnect(heard);
    return result;
}

// One logger's own exchanges and pauses in ms, or -1 when an exchange failed.
double FloorTime(LoggerLink &link, const SettingsRecord &settings)
{
    LinkWorker *worker = link.Worker();
    QElapsedTimer timer;
    timer.start();
    const auto state = Answer<StateReading>(worker, &LinkWorker::StateRead, [&] { link.ReadState(); });
    if (state.error != 0)
        return -1;
    SettingsWriting writing;
    writing.model = state.state.model;
    writing.status = state.state.status;
    writing.settings = settings;
    const auto written =
        Answer<WriteOutcome>(worker, &LinkWorker::SettingsWritten, [&] { link.WriteSettings(writing); });
    if (written.error != 0 || written.clockError != 0)
        return -1;
    QThread::msleep(RestartWaitMs);
    const auto read = Answer<SettingsReading>(worker, &LinkWorker::SettingsRead,
                                              [&] { link.ReadSettings(writing.model, false, {}); });
    return read.error == 0 ? timer.nsecsElapsed() / 1e6 : -1;
}

// Each fresh logger's floor in ms; empty when one failed.
QVector<double> FloorTimes(const SettingsRecord &settings)
{
    LoggerLink link(LoggerLink::Threading::CallerThread);
    FindReaderOnLink(link, SimulatorProcess::ReaderName());
    QVector<double> times;
    for (int logger = 0; logger < Loggers; ++logger) {
        SimulatorProcess sim;
        if (!StartLogger(sim, logger))
            return {};
        const double ms = FloorTime(link, settings);
        if (ms < 0) {
            std::fprintf(stderr, "series: an exchange with logger %d failed\n", FirstSerial + logger);
            return {};
        }
        times << ms;
    }
    return times;
}

double Mean(const QVector<double> &ms)
{
    return std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
}

void Print(const char *what, const QVector<double> &ms)
{
    const auto [least, most] = std::minmax_element(ms.begin(), ms.end());
    QStringList each;
    for (const double one : ms)
        each << QString::number(one, 'f', 0);
    std::printf("%-26s mean %5.0f ms, min %5.0f ms, max %5.0f ms (%s)\n", what, Mean(ms), *least, *most,
                qPrintable(each.join(' ')));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString unavailable = SimulatorProcess::Unavailable();
    if (!unavailable.isEmpty()) {
        std::fprintf(stderr, "series: %s\n", qPrintable(unavailable));
        return 2;
    }
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("series.tpl");
    if (!ToolProgram::WriteFile(templatePath, SeriesFixtures::AlarmTemplate)) {
        std::fprintf(stderr, "series: the template cannot be written in %s\n", qPrintable(dir.path()));
        return 1;
    }

    const QVector<double> product = ProductTimes(templatePath, dir.filePath("library.sqlite"));
    const QVector<double> bare =
        product.isEmpty() ? product
                          : FloorTimes(SeriesTemplate::Check(SeriesFixtures::AlarmTemplate).settings);
    if (bare.isEmpty())
        return 1;
    std::printf("series of %d unconfigured loggers (model 12), per logger:\n", Loggers);
    Print("tevrok-vialto-configure:", product);
    Print("bare link (floor):", bare);
    std::printf("%-26s %.3f (target: at most 1.1)\n", "ratio:", Mean(product) / Mean(bare));
    return 0;
}
