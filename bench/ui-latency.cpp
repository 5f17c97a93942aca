// How long the GUI thread of the real window can go without taking its
// events, with the simulated logger on the first virtual reader: while the
// window polls the logger's state, and while an archive download runs. Two
// figures per case, against an empty QWidget window measured in the same run:
// the longest gap between the ticks of a 1 ms timer on the GUI thread (a stall),
// and the time from a posted mouse click to its delivery, 200 samples.
//
//   tools/with-logger.sh -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/ui-latency
//
// (with-logger.sh provides the pcscd; the benchmark plays the logger itself
// on "Virtual PCD 00 00", the reader the window takes.)

#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "model/ModelCodes.h"
#include "session/LoggerSession.h"
#include "tests/support/FakeDialogs.h"
#include "tests/tools/logger-sim/SimulatorProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int FirstReader = 0;
constexpr int Samples = 200;
constexpr int StallWindowMs = 4000;
constexpr int ClickSpacingMs = 15;
constexpr int ArchiveBlocks = 96;

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        Wait(10);
    }
    return true;
}

// The longest gap between two ticks of a 1 ms timer over the window.
double LongestStallMs()
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    Wait(StallWindowMs);
    return longest / 1e6;
}

// Notes when a posted release reaches its widget.
class ReleaseProbe : public QObject
{
public:
    qint64 deliveredNs = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            deliveredNs = clock.nsecsElapsed();
        return false;
    }
};

struct Latency
{
    double median;
    double p99;
    double worst;
};

Latency ClickLatency(QWidget *target)
{
    ReleaseProbe probe;
    probe.clock.start();
    target->installEventFilter(&probe);
    QVector<double> samples;
    const QPointF centre = QRectF(target->rect()).center();
    for (int i = 0; i < Samples; ++i) {
        probe.deliveredNs = -1;
        const qint64 posted = probe.clock.nsecsElapsed();
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, centre, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, centre, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        WaitFor([&] { return probe.deliveredNs >= 0; }, 10000);
        samples << (probe.deliveredNs - posted) / 1e6;
        Wait(ClickSpacingMs);
    }
    target->removeEventFilter(&probe);
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.last()};
}

struct Figures
{
    double stall;
    Latency click;
};

Figures Measure(QWidget *target)
{
    const double stall = LongestStallMs();
    return {stall, ClickLatency(target)};
}

void Print(const char *what, const Figures &product, const Figures &bare)
{
    printf("%-28s longest stall %7.1f ms (bare %5.1f ms, %5.1fx); click median %6.2f ms, p99 %6.2f ms, "
           "worst %6.2f ms (bare p99 %5.2f ms, %5.1fx)\n",
           what, product.stall, bare.stall, product.stall / std::max(bare.stall, 0.001), product.click.median,
           product.click.p99, product.click.worst, bare.click.p99,
           product.click.p99 / std::max(bare.click.p99, 0.001));
}

QString Scenario()
{
    return QStringLiteral("[logger]\nmodel = 12\nserial = 7\nclock = 2024-05-01 10:00\n"
                          "status = configured clock-set memory-ok sensor-ok\n[settings]\ncompany = A\n"
                          "product = B\nperson = C\nperiod = 10\n[session]\nstart = 2024-01-01 00:00\n"
                          "interval = 10\nvalues = 4.0..8.0*%1\n")
        .arg(ArchiveBlocks * ArchiveRecordsPerBlock(ModelNfcAlarm));
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so at every window geometry change.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication application(argc, argv);
    const QString unavailable = SimulatorProcess::Unavailable(FirstReader);
    if (!unavailable.isEmpty()) {
        fprintf(stderr, "ui-latency: %s\n", qPrintable(unavailable));
        return 2;
    }
    FakeDialogs dialogs;

    QWidget bareWindow;
    auto *bareButton = new QPushButton("EN", &bareWindow);
    bareWindow.show();
    const Figures bare = Measure(bareButton);
    bareWindow.hide();

    SimulatorProcess sim(FirstReader);
    QString error;
    if (!sim.Start(Scenario(), error)) {
        fprintf(stderr, "ui-latency: %s\n", qPrintable(error));
        return 1;
    }
    MainWindow window;
    window.show();
    VialtoWidgets *workspace = window.Workspace();
    TGetArc *archive = workspace->Data()->ArchiveDownload();
    auto *downloadButton = archive->findChild<QPushButton *>("downloadButton");
    if (!WaitFor([&] { return workspace->isEnabled() && !downloadButton->isHidden(); }, 20000)) {
        fprintf(stderr, "ui-latency: the window did not find the logger (%s)\n", qPrintable(window.windowTitle()));
        return 1;
    }
    QWidget *target = window.findChild<QPushButton *>("languageButton");
    const Figures polling = Measure(target);

    workspace->Data()->findChild<QTabWidget *>("dataTabs")->setCurrentWidget(archive);
    downloadButton->click();
    if (!WaitFor([&] { return archive->IsRunning() && archive->Quarter() > 4; }, 10000)) {
        fprintf(stderr, "ui-latency: the download did not start\n");
        return 1;
    }
    const Figures downloading = Measure(target);
    const bool stillRunning = archive->IsRunning();

    printf("ui-latency: %d click samples per case, stalls over %d ms\n", Samples, StallWindowMs);
    Print("logger on the reader", polling, bare);
    Print("during an archive download", downloading, bare);
    if (!stillRunning)
        printf("note: the download ended before the last sample\n");
    printf("targets: longest stall <= 50 ms, click p99 <= 50 ms\n");
    return 0;
}
