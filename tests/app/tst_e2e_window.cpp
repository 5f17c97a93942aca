// The application window against logger-sim through a real pcscd: the demo
// logger held to the virtual reader and taken away again, and a USB logger
// volume written by the simulator. With TEVROK_SCREENSHOTS set to a directory
// each state is also saved there as <state>-<ru|en>.png. The demo logger's
// reports are written by the report button and read back.

#include "FakeDialogs.h"
#include "FatVolume.h"
#include "PdfTools.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ArcChart.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "library/LoggerLibrary.h"
#include "resources/Resources.h"

#include "Scenario.h"
#include "UsbVolume.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
constexpr int arrivalTimeoutMs = 15000;
// The window's own 10 ms timer may pause for at most this long while the link
// works. Before the link had its thread, every state read held the GUI thread
// for its 200 ms answer delay and 70 ms of pauses, and each exchange of a
// download for about 165 ms (median). Painting a progress step takes a few
// ms; the bound leaves room for a busy shared machine's scheduling, and still
// fails on any exchange run on the GUI thread.
constexpr qint64 longestTickGapMs = 100;
constexpr int tickMs = 10;
constexpr int measuredMs = 2000;
// The application uses the first reader pcscd lists.
constexpr int firstReader = 0;

bool russianSystem()
{
    return MainWindow::IsRussianLocale(QLocale::system().name());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString demoScenario()
{
    QFile file(qEnvironmentVariable("DEMO_SCENARIO"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList tabTitles(MainWindow &w)
{
    auto *tabs = w.findChild<QTabWidget *>("tabs");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

QString labelText(MainWindow &w, const char *name)
{
    return w.findChild<QLabel *>(name)->text();
}

void screenshot(MainWindow &w, const QString &state)
{
    const QString directory = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (directory.isEmpty())
        return;
    QCoreApplication::processEvents();
    const QString file = QDir(directory).filePath(state + (russianSystem() ? "-ru.png" : "-en.png"));
    QVERIFY2(w.grab().save(file), qPrintable(file));
}

TGetArc *downloadOf(MainWindow &w, LoggerSession::Download which)
{
    TGetDataWidgets *data = w.Workspace()->Data();
    return which == LoggerSession::Archive ? data->ArchiveDownload() : data->StatisticsDownload();
}

// Presses DOWNLOADING DATA on the data page's tab (the statistics' first, the
// archive's second) once the link is free (the settings read that follows the
// logger's arrival holds it) and waits for the end; the ring is captured on
// the way when a state name is given.
void download(MainWindow &w, LoggerSession::Download which, const QString &ringState = QString())
{
    TGetArc *arc = downloadOf(w, which);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Workspace()->Session()->Busy(), arrivalTimeoutMs);
    w.findChild<QTabWidget *>("dataTabs")->setCurrentIndex(which);
    arc->findChild<QPushButton *>("downloadButton")->click();
    if (!ringState.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(arc->Quarter() >= 12, arrivalTimeoutMs);
        screenshot(w, ringState);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!arc->IsRunning() && w.Workspace()->Session()->Image(which).count > 0,
                             4 * arrivalTimeoutMs);
}
// The longest pause between the ticks of a timer on the GUI thread, over
// measuredMs, or less when `until` holds before; elapsed gets the time measured.
template <typename Condition> qint64 longestTickGap(Condition until, qint64 &elapsed)
{
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (now >= measuredMs || until())
            loop.quit();
    });
    clock.start();
    ticker.start();
    loop.exec();
    elapsed = last;
    return longest;
}

QString nfcTitle()
{
    return "Tevrok Vialto " + QString(russianSystem() ? "- NFC считыватель " : "- NFC reader ") +
           SimulatorProcess::ReaderName(firstReader);
}

// A window of its own link thread, with the demo logger's data page up and the link free.
bool showDemoLogger(MainWindow &w)
{
    ShowVolumes(w, {});
    w.resize(900, 1100);
    w.show();
    TGetDataWidgets *data = w.Workspace()->Data();
    auto *tabs = w.findChild<QTabWidget *>("tabs");
    if (!QTest::qWaitFor([&] { return tabs->indexOf(data) >= 0; }, arrivalTimeoutMs))
        return false;
    tabs->setCurrentWidget(data);
    return QTest::qWaitFor([&] { return !w.Workspace()->Session()->Busy(); }, arrivalTimeoutMs);
}

// Windows-1251, CR LF, no byte-order mark; the NFC alarm logger has no violations line.
void checkTextReport(const QString &path, int values)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
    const bool ru = russianSystem();
    QVERIFY2(text.startsWith(ru ? "ОТЧЁТ\r\n" : "REPORT\r\n"), qPrintable(text.left(200)));
    QVERIFY(text.contains(ru ? "\r\nЗаводской номер: fa204517\r\n" : "\r\nSerial number: fa204517\r\n"));
    QVERIFY(!text.contains(ru ? "\r\nНарушения: " : "\r\nViolations: "));
    QVERIFY(text.contains(ru ? "\r\nОрганизация: ООО «Северфарм»\r\n" : "\r\nCompany: ООО «Северфарм»\r\n"));
    QVERIFY(text.contains(
        QString(ru ? "\r\n%1 значений отображено (%2 страниц)\r\n" : "\r\n%1 values displayed (%2 pages)\r\n")
            .arg(values)
            .arg(values / 60)));
    const QString archive = text.mid(text.indexOf(ru ? "\r\nАРХИВ\r\n" : "\r\nARCHIVE\r\n"));
    QCOMPARE(archive.count("\r\n"), 2 + 1 + values);
}

void checkPdfReport(const QString &path)
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    const PdfTools::ToolResult check = PdfTools::Run("qpdf", {"--check", path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    const QString info = PdfTools::Run("pdfinfo", {path}).output;
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+8\\n")), qPrintable(info));
    QVERIFY2(info.contains("print:yes copy:no change:no addNotes:no"), qPrintable(info));
    const bool ru = russianSystem();
    const QString first = PdfTools::PageText(path, 1);
    for (const QString &expected :
         ru ? QStringList{"ОТЧЁТ", "demo", "Нарушения: ДА", "fa204517", "Смирнова Анна Петровна",
                          "СТАТИСТИКА ПО СЕССИЯМ", "04.11.2024 08:00"}
            : QStringList{"REPORT", "demo", "Violations: YES", "fa204517", "SESSION STATISTICS"})
        QVERIFY2(first.contains(expected), qPrintable(expected + "\n" + first));
    const QString table = PdfTools::PageText(path, 3);
    QVERIFY2(table.contains(QRegularExpression("1\\s+04\\.11\\.2024 08:00\\s+5\\.2")), qPrintable(table));
}
} // namespace

class TestE2eWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        // A logger library of this run's own: the test counts what lands in it.
        qputenv("XDG_DATA_HOME", dataHome.filePath("data").toUtf8());
    }
    void demoLoggerOnTheReader();
    void settingsTab_data();
    void settingsTab();
    void usbLoggerVolume();
    void windowAnswersWhileTheLinkWorks_data();
    void windowAnswersWhileTheLinkWorks();
    void closedDuringDownload();

private:
    void checkLibraryCopy(MainWindow &w, const QString &liveReport);

    QTemporaryDir dataHome;
};

void TestE2eWindow::demoLoggerOnTheReader()
{
    REQUIRE_VIRTUAL_READER(firstReader);
    const QString scenario = demoScenario();
    QVERIFY2(!scenario.isEmpty(), "DEMO_SCENARIO names no readable scenario");

    MainWindow w;
    ShowVolumes(w, {});
    w.resize(900, 760);
    w.show();
    QPushButton *exit = w.findChild<QPushButton *>("exitButton");
    const QString prefix = "Tevrok Vialto ";
    const QString noConnection = prefix + (russianSystem() ? "- Нет подключения" : "- No connection");
    QCOMPARE(w.windowTitle(), noConnection);
    QVERIFY(!exit->isHidden());
    screenshot(w, "none");

    SimulatorProcess sim(firstReader);
    START_SIMULATOR(sim, scenario);
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), nfcTitle(), arrivalTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(tabTitles(w),
                              russianSystem() ? (QStringList{"ДАННЫЕ", "НАСТРОЙКИ"})
                                              : (QStringList{"DATA", "SETTINGS"}),
                              arrivalTimeoutMs);
    QVERIFY(exit->isHidden());

    // The demo logger: an alarm logger, firmware 2.4, serial 204517, 4.8 degC, recording.
    const QString title = labelText(w, "title");
    QVERIFY2(title.startsWith("Tevrok-Vialto-NFC-A"), qPrintable(title));
    QVERIFY2(title.contains(russianSystem() ? "ВЕРСИЯ ПО 2.4" : "FIRMWARE VERSION 2.4"), qPrintable(title));
    QVERIFY2(title.contains("fa204517"), qPrintable(title));
    QCOMPARE(labelText(w, "temperatureLabel"), QString("4.8°"));
    QCOMPARE(labelText(w, "statusLabel"), russianSystem() ? QString("ЗАПИСЬ") : QString("RECORDING"));
    QVERIFY(labelText(w, "timeLabel").contains(".2024 "));
    QVERIFY(!labelText(w, "violationsLabel").isEmpty());
    const QString messages = labelText(w, "messagesLabel");
    QVERIFY2(messages.contains(russianSystem() ? "Cессий: " : "Sessions: "), qPrintable(messages));
    screenshot(w, "nfc");

    // The data page: statistics, then the archive, each downloaded from the logger.
    auto dialogs = std::make_unique<FakeDialogs>();
    TGetDataWidgets *data = w.findChild<TGetDataWidgets *>("data");
    w.findChild<QTabWidget *>("tabs")->setCurrentWidget(data);
    w.resize(900, 1100); // room for the data page
    download(w, LoggerSession::Statistics);
    TStatViewTree *tree = data->StatisticsTree();
    QCOMPARE(tree->SessionCount(), 3);
    tree->Tree()->expandItem(tree->Session(0));
    tree->Tree()->expandItem(tree->Session(0)->violationsRow);
    screenshot(w, "statistics");
    download(w, LoggerSession::Archive, "downloading");
    const QStringList boxes = dialogs->Texts();
    dialogs.reset();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.last(), russianSystem() ? QString("Данные получены") : QString("Data received"));
    QVERIFY(data->ArchiveView()->ShownValuesCount() > 500);
    // The chart above the table draws the same values.
    QCOMPARE(data->ArchiveView()->Chart()->Points().size(), data->ArchiveView()->ShownValuesCount());
    screenshot(w, "archive");
    // A laptop's 1366 x 768 screen less its panel, the window maximised.
    w.resize(1366, 728);
    QTest::qWait(100); // the header gives up height in a second layout pass
    screenshot(w, "laptop");
    w.resize(900, 1100);
    w.findChild<QTabWidget *>("dataTabs")->setCurrentIndex(2);
    screenshot(w, "report");

    // The report button: both files of the downloaded logger, nothing opened.
    QTemporaryDir reports;
    dialogs = std::make_unique<FakeDialogs>();
    dialogs->saveNames << reports.filePath("demo.report.txt");
    dialogs->answers << false;
    data->findChild<QPushButton *>("reportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!data->Jobs()->Running(), 30000);
    // Without a signing identity the one message says the report is not signed.
    QCOMPARE(dialogs->Texts().size(), 1);
    QVERIFY2(dialogs->Texts().first().contains(QRegularExpression("не подписан|not signed")),
             qPrintable(dialogs->Texts().first()));
    QVERIFY(dialogs->opened.isEmpty());
    dialogs.reset();
    checkTextReport(reports.filePath("demo.report.txt"), data->ArchiveView()->ShownValuesCount());

    sim.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), noConnection, arrivalTimeoutMs);
    QVERIFY(!exit->isHidden());
    checkPdfReport(reports.filePath("demo.report.pdf"));
    checkLibraryCopy(w, reports.filePath("demo.report.txt"));
}

// Both downloads went into the logger library without a question; the newest
// opens again with the same table, statistics and text report.
void TestE2eWindow::checkLibraryCopy(MainWindow &w, const QString &liveReport)
{
    const QVector<Library::DownloadSummary> stored =
        w.Recorder()->Worker().Call([](const Library::OpenedLibrary &opened) {
            QString error;
            return opened.library ? opened.library->Downloads({}, error)
                                  : QVector<Library::DownloadSummary>();
        });
    QCOMPARE(stored.size(), 2); // the statistics, then the statistics with the archive
    TGetDataWidgets *data = w.findChild<TGetDataWidgets *>("data");
    const int values = stored.first().values;
    QCOMPARE(stored.first().serialText, QStringLiteral("fa204517"));
    w.OpenLibraryDownload(stored.first().id);
    QTRY_VERIFY(!w.OpenedFile().isEmpty());
    QCOMPARE(data->ArchiveView()->ShownValuesCount(), values);
    QCOMPARE(data->StatisticsTree()->SessionCount(), 3);
    QTemporaryDir reports;
    FakeDialogs dialogs;
    dialogs.saveNames << reports.filePath("copy.txt");
    data->findChild<QPushButton *>("reportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!data->Jobs()->Running(), 30000);
    QCOMPARE(readAll(reports.filePath("copy.txt")), readAll(liveReport));
    QVERIFY(w.Recorder()->Worker().Call(
        [](const Library::OpenedLibrary &opened) { return opened.library && opened.library->Verify().ok; }));
}

void TestE2eWindow::settingsTab_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("state");
    const QString logger = "[logger]\nmodel = %1\nserial = 204518\nfirmware = 2.4\ntemperature = 5.1\n"
                           "clock = 2024-11-20 20:05\nbattery-end = 2026-09-01 00:00\n"
                           "status = memory-ok sensor-ok\n[settings]\ncompany = ООО «Северфарм»\n"
                           "product = Вакцины, партия 2412-01\nperson = Смирнова Анна Петровна\n"
                           "period = 10\ndelay = 30\nstart = 2024-12-01 08:00\nlines-per-page = 60\n"
                           "time-zone = +03:00\n";
    QTest::newRow("alarm") << logger.arg(12) + "alarm-high = 8.0\nalarm-low = 2.0\ntime-up = 30\n"
                                               "time-down = 30\nstore-mode = violations\n"
                           << "alarmPage"
                           << "settings-alarm";
    QTest::newRow("profile") << logger.arg(13) +
                                    "range1 = above once 8.0 60\nrange2 = below summary 2.0 120\n"
                                    "range3 = above summary 25.0 30\nstore-mode = all\n"
                             << "profileTree"
                             << "settings-profile";
}

// An unconfigured logger shows only its settings, ready to be written.
void TestE2eWindow::settingsTab()
{
    QFETCH(QString, scenario);
    QFETCH(QString, page);
    QFETCH(QString, state);
    REQUIRE_VIRTUAL_READER(firstReader);
    MainWindow w;
    ShowVolumes(w, {});
    w.resize(768, 1250); // the start-up width; tall enough to show a whole page
    w.show();
    SimulatorProcess sim(firstReader);
    START_SIMULATOR(sim, scenario);
    QTRY_COMPARE_WITH_TIMEOUT(
        tabTitles(w), russianSystem() ? QStringList{"НАСТРОЙКИ"} : QStringList{"SETTINGS"}, arrivalTimeoutMs);
    auto *save = w.findChild<QPushButton *>("saveButton");
    QTRY_VERIFY(save->isEnabled());
    QCOMPARE(w.findChild<QLineEdit *>("companyEdit")->text(), QStringLiteral("ООО «Северфарм»"));
    screenshot(w, state + "-general");

    auto *pages = w.findChild<QTabWidget *>("pages");
    pages->setCurrentWidget(w.findChild<QWidget *>(page));
    if (auto *tree = w.findChild<QTreeWidget *>("profileTree"); tree && page == "profileTree")
        tree->expandItem(tree->topLevelItem(0));
    screenshot(w, state);
}

void TestE2eWindow::usbLoggerVolume()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    // The demo logger as its USB twin with the alarm function.
    QString text = demoScenario();
    QVERIFY(!text.isEmpty());
    text.replace("model = 12", "model = 2");
    LoggerSim::Scenario scenario;
    QString error;
    QVERIFY2(LoggerSim::ParseScenario(text, scenario, error), qPrintable(error));
    QVERIFY2(LoggerSim::WriteUsbDirectory(scenario, volume.MountPoint(), error), qPrintable(error));

    MountedVolume logger;
    logger.rootPath = volume.MountPoint() + "/";
    logger.name = "TEVROK";
    logger.fileSystemType = "FAT32";
    logger.bytesTotal = 65525LL * 4096;
    logger.valid = logger.ready = true;

    MainWindow w;
    ShowVolumes(w, {logger});
    w.resize(900, 760);
    w.show();
    const QString storage = russianSystem() ? "- Накопитель \"" : "- Mass storage \"";
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), "Tevrok Vialto " + storage + volume.MountPoint() + "\"",
                              arrivalTimeoutMs);
    QTRY_COMPARE(tabTitles(w),
                 russianSystem() ? (QStringList{"ДАННЫЕ", "НАСТРОЙКИ"}) : (QStringList{"DATA", "SETTINGS"}));
    QVERIFY(w.findChild<QPushButton *>("exitButton")->isHidden());
    QVERIFY(labelText(w, "title").startsWith("Tevrok-Vialto-USB-A"));
    QCOMPARE(labelText(w, "temperatureLabel"), QString("4.8°"));
    screenshot(w, "storage");

    ShowVolumes(w, {});
    QTRY_VERIFY(!w.findChild<QPushButton *>("exitButton")->isHidden());
}

void TestE2eWindow::windowAnswersWhileTheLinkWorks_data()
{
    QTest::addColumn<bool>("downloading");
    QTest::newRow("state polls of a logger on the reader") << false;
    QTest::newRow("archive download") << true;
}

void TestE2eWindow::windowAnswersWhileTheLinkWorks()
{
    QFETCH(bool, downloading);
    REQUIRE_VIRTUAL_READER(firstReader);
    MainWindow w;
    SimulatorProcess sim(firstReader);
    START_SIMULATOR(sim, demoScenario());
    QVERIFY(showDemoLogger(w));
    LoggerSession *session = w.Workspace()->Session();
    TGetArc *arc = downloadOf(w, LoggerSession::Archive);
    FakeDialogs dialogs;
    if (downloading) {
        w.findChild<QTabWidget *>("dataTabs")->setCurrentIndex(LoggerSession::Archive);
        arc->findChild<QPushButton *>("downloadButton")->click();
        QVERIFY(arc->IsRunning());
    }
    // Answers of the link during the measurement: download steps, or state reads.
    int answers = 0;
    const QMetaObject::Connection counter =
        downloading ? QObject::connect(session, &LoggerSession::DownloadProgress, [&answers] { ++answers; })
                    : QObject::connect(session, &LoggerSession::StateRead, [&answers] { ++answers; });

    qint64 elapsed = 0;
    const qint64 gap = longestTickGap([&] { return downloading && !arc->IsRunning(); }, elapsed);
    QObject::disconnect(counter);
    qInfo("longest pause of the GUI thread's timer: %lld ms in %lld ms", gap, elapsed);

    // The link was at work all along: the download went on (a step takes at
    // least 70 ms of the logger's pauses), or the polls came every 500 ms.
    QVERIFY2(answers >= (downloading ? 8 : 3), qPrintable(QString::number(answers)));
    if (downloading)
        QVERIFY2(elapsed >= measuredMs / 2, qPrintable(QString("download over after %1 ms").arg(elapsed)));
    else
        QCOMPARE(session->LastStateError(), 0u);
    QVERIFY2(gap < longestTickGapMs, qPrintable(QString("the GUI thread paused %1 ms").arg(gap)));
    QVERIFY(dialogs.messages.isEmpty());
    if (arc->IsRunning()) {
        arc->findChild<QPushButton *>("downloadButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!arc->IsRunning(), arrivalTimeoutMs);
    }
}

// The window goes while a download runs: its link interrupts the download,
// closes the port and ends its thread, and the logger is free for the next window.
void TestE2eWindow::closedDuringDownload()
{
    REQUIRE_VIRTUAL_READER(firstReader);
    SimulatorProcess sim(firstReader);
    START_SIMULATOR(sim, demoScenario());
    auto w = std::make_unique<MainWindow>();
    QVERIFY(showDemoLogger(*w));
    TGetArc *arc = downloadOf(*w, LoggerSession::Archive);
    arc->findChild<QPushButton *>("downloadButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(arc->Quarter() >= 4, arrivalTimeoutMs);
    QVERIFY(arc->IsRunning());
    QThread *link = w->Link()->Worker()->thread();
    QVERIFY(link != QThread::currentThread());
    std::atomic_bool ended{false};
    QObject::connect(
        link, &QThread::finished, link, [&ended] { ended = true; }, Qt::DirectConnection);
    w.reset();
    QVERIFY(ended);

    MainWindow again;
    ShowVolumes(again, {});
    again.show();
    QTRY_COMPARE_WITH_TIMEOUT(again.windowTitle(), nfcTitle(), arrivalTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(labelText(again, "temperatureLabel"), QString("4.8°"), arrivalTimeoutMs);
    QVERIFY(labelText(again, "title").contains("fa204517"));
}

QTEST_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
