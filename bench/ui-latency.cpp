// How long the GUI thread of the real window can go without taking its
// events: a simulated logger arriving on the first virtual reader, the window
// polling its state, an archive download; a full USB archive (about 62,000
// values) arriving and stored in the library; a report of it made, signed and
// recorded from the window; the same archive stored in a PostgreSQL library
// reached through a proxy that delays each round trip by 200 ms. Two figures
// per case, against an empty QWidget window measured in the same run: the
// longest gap between the ticks of a 1 ms timer on the GUI thread (a stall),
// and the time from a posted mouse click to its delivery, 200 samples, taken
// while the timer runs; a one-off case starts just before its measurement.
//
//   tools/with-logger.sh -- env LOGGER_SIM=build/tools/logger-sim/logger-sim build/bench/ui-latency
//
// (with-logger.sh provides the pcscd; the benchmark plays the logger itself
// on "Virtual PCD 00 00", the reader the window takes.) Its libraries,
// settings and signing keys live in a temporary folder.

#include "DelayingProxy.h"
#include "FullArchive.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "panels/VialtoState.h"
#include "data/ArcView.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "model/ModelCodes.h"
#include "session/LoggerSession.h"
#include "tests/app/WindowVolumes.h"
#include "tests/library/PostgresServer.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/FatVolume.h"
#include "tests/tools/logger-sim/SimulatorProcess.h"
#include "tests/tools/report/SigningFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int FirstReader = 0;
constexpr int Samples = 200;
constexpr int StallWindowMs = 4000;
constexpr int ClickSpacingMs = 15;
constexpr int ArchiveBlocks = 96;
constexpr int ProxyDelayMs = 100; // each way: 200 ms a round trip
constexpr quint32 UsbModel = 1;
constexpr int FatKilobytes = 2048;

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

// The longest gap between two ticks of a 1 ms timer, from its construction on.
class StallProbe
{
public:
    StallProbe()
    {
        clock.start();
        last = clock.nsecsElapsed();
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start(1);
    }
    double LongestMs() const { return longest / 1e6; }
    qint64 ElapsedMs() const { return clock.elapsed(); }

private:
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
};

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

// Clicks while the stall probe runs, then the probe alone to the end of its window.
Figures Measure(QWidget *target)
{
    StallProbe probe;
    const Latency click = ClickLatency(target);
    Wait(std::max<int>(0, StallWindowMs - int(probe.ElapsedMs())));
    return {probe.LongestMs(), click};
}

void Print(const char *what, const Figures &product, const Figures &bare)
{
    printf("%-34s longest stall %7.1f ms (bare %5.1f ms, %5.1fx); click median %6.2f ms, p99 %6.2f ms, "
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

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The benchmark's own settings, libraries and keys: nothing of the user's is read or written.
struct Sandbox
{
    QTemporaryDir home;
    QString ConfigFile(const QString &name) const { return home.filePath("config/tevrok-vialto/" + name); }
    void Enter() const
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    }
    bool UseLibrary(const QString &uri) const
    {
        return WriteFile(ConfigFile("tevrok-vialto.ini"), "[library]\nuri=" + uri.toUtf8() + "\n");
    }
    // Reports signed by a throwaway site key, as a deployment with a signing identity has them.
    bool SignReports(QString &why) const
    {
        if (!SigningFixture::ToolsAvailable({"certutil"})) {
            why = "certutil is missing (libnss3-tools)";
            return false;
        }
        const QString database = home.filePath("nssdb");
        const QString password = home.filePath("nss-password");
        const QString noise = home.filePath("noise");
        if (!WriteFile(password, QByteArray(SigningFixture::Password) + "\n") ||
            !WriteFile(noise, SigningFixture::Noise()) ||
            !SigningFixture::MakeSiteDatabase(database, password, noise)) {
            why = "the signing keys could not be made";
            return false;
        }
        return WriteFile(ConfigFile("tevrok-vialto-report.ini"),
                         SigningFixture::Signing(database, "signer", password).toUtf8());
    }
};

// A USB logger's volume holding a full archive (a real FAT mount: the window
// finds the logger's file through the volume's mount point).
MountedVolume FullVolume(FatVolume &fat)
{
    MountedVolume volume;
    // The logger names itself by an empty file: model prefix and serial.
    if (!fat.IsMounted() || !fat.Write("ARCHIVE.BIN", FullArchive::Bytes(UsbModel)) ||
        !fat.Write(SerialPrefix(UsbModel) + QStringLiteral("000123"), {}))
        return volume;
    volume.rootPath = fat.MountPoint() + "/";
    volume.name = "TEVROK";
    volume.fileSystemType = "FAT32";
    volume.valid = volume.ready = true;
    return volume;
}

// Where the clicks go: the status panel, which does nothing with them, so
// that what is measured is the window's own work, not the clicks' (a language
// switch, say, redraws every page).
QWidget *ClickTarget(MainWindow &window)
{
    return window.Workspace()->StatePanel();
}

// The full archive arriving on a volume, measured from just before the detector sees it.
Figures MeasureVolumeArrival(MainWindow &window, const MountedVolume &volume)
{
    QTimer::singleShot(0, &window, [&window, volume] { ShowVolumes(window, {volume}); });
    return Measure(ClickTarget(window));
}

bool ShowsArchive(MainWindow &window)
{
    return WaitFor([&] { return window.Workspace()->Data()->ArchiveView()->ShownValuesCount() > 60000; }, 60000);
}

// The report button with all values, the files going to folder; measured from the click.
Figures MeasureReport(MainWindow &window, FakeDialogs &dialogs, const QString &folder)
{
    dialogs.saveNames << QDir(folder).filePath("full.txt");
    dialogs.answers << false; // do not open the files
    auto *report = window.Workspace()->Data()->findChild<QPushButton *>("reportButton");
    QTimer::singleShot(0, report, &QPushButton::click);
    return Measure(ClickTarget(window));
}

// The libpq URI of server, reached through proxy instead.
QString ProxiedUri(const PostgresServer &server, const DelayingProxy &proxy)
{
    QUrl uri(server.Uri());
    QUrlQuery query(uri);
    query.removeQueryItem("host");
    query.addQueryItem("host", proxy.Folder());
    uri.setQuery(query);
    return uri.toString();
}

int Fail(const QString &what)
{
    fprintf(stderr, "ui-latency: %s\n", qPrintable(what));
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says so at every window geometry change.
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    Sandbox sandbox;
    sandbox.Enter();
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
    printf("ui-latency: %d click samples per case, stalls over %d ms\n", Samples, StallWindowMs);
    const auto print = [&bare](const char *what, const Figures &figures) {
        Print(what, figures, bare);
        fflush(stdout);
    };

    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        Wait(1000);
        SimulatorProcess sim(FirstReader);
        QString error;
        if (!sim.Start(Scenario(), error))
            return Fail(error);
        print("a logger arriving on the reader", Measure(ClickTarget(*window)));
        VialtoWidgets *workspace = window->Workspace();
        TGetArc *archive = workspace->Data()->ArchiveDownload();
        auto *downloadButton = archive->findChild<QPushButton *>("downloadButton");
        if (!WaitFor([&] { return workspace->isEnabled() && !downloadButton->isHidden(); }, 20000))
            return Fail("the window did not find the logger (" + window->windowTitle() + ")");
        print("logger on the reader", Measure(ClickTarget(*window)));

        workspace->Data()->findChild<QTabWidget *>("dataTabs")->setCurrentWidget(archive);
        WaitFor([&] { return !workspace->Session()->Busy() && downloadButton->isEnabled(); }, 10000);
        downloadButton->click();
        if (!WaitFor([&] { return archive->IsRunning() && archive->Quarter() > 4; }, 10000))
            return Fail(QString("the download did not start (running %1, quarter %2, enabled %3, busy %4)").arg(archive->IsRunning()).arg(archive->Quarter()).arg(downloadButton->isEnabled()).arg(workspace->Session()->Busy()) + (dialogs.messages.isEmpty() ? QString() : "; " + dialogs.messages.last().text));
        print("during an archive download", Measure(ClickTarget(*window)));
        if (!archive->IsRunning())
            printf("note: the download ended before the last sample\n");
        window.reset();
    }

    FatVolume fat(FatKilobytes);
    const MountedVolume volume = FullVolume(fat);
    if (!volume.valid)
        return Fail("no FAT volume: " + fat.Problem());
    QTemporaryDir reports;
    {
        QString why;
        const bool signing = sandbox.SignReports(why);
        MainWindow window;
        window.show();
        Wait(1000);
        print("a full USB archive stored (SQLite)", MeasureVolumeArrival(window, volume));
        if (!ShowsArchive(window))
            return Fail(QString("the window did not show the full archive (%1 values; %2)")
                            .arg(window.Workspace()->Data()->ArchiveView()->ShownValuesCount())
                            .arg(window.windowTitle()));
        print(signing ? "a full report, signed and recorded" : "a full report, recorded (not signed)",
              MeasureReport(window, dialogs, reports.path()));
        if (!signing)
            printf("note: %s\n", qPrintable(why));
        if (!WaitFor([&] { return QFile::exists(reports.filePath("full.pdf")); }, 60000))
            return Fail("the report was not written");
    }

    PostgresServer server;
    QString why;
    if (!server.Start(why)) {
        printf("PostgreSQL through a delaying proxy: skipped (%s)\n", qPrintable(why));
    } else {
        const QUrlQuery query{QUrl(server.Uri())};
        DelayingProxy proxy(query.queryItemValue("host"), query.queryItemValue("port").toInt(), ProxyDelayMs);
        if (!proxy.Start(why) || !sandbox.UseLibrary(ProxiedUri(server, proxy)))
            return Fail("the proxy did not start: " + why);
        MainWindow window;
        window.show();
        Wait(1000);
        print("a full USB archive stored (PostgreSQL +200 ms)", MeasureVolumeArrival(window, volume));
    }
    printf("targets: longest stall <= 16 ms, click p99 <= 16 ms\n");
    return 0;
}
