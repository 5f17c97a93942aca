// A download over NFC saved as a file and opened again once the logger has
// gone: through a real pcscd and logger-sim, the window shows the same
// archive table, statistics tree, chart and reports from the file as it did
// from the logger, and the report command reads the file the same way.

#include "FakeDialogs.h"
#include "PdfTools.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ArcChart.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "reports/LoggerFileReports.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
constexpr int arrivalTimeoutMs = 15000;
constexpr int firstReader = 0;

// Recording, three sessions, one with violations; the newest block sits at the end of the range.
const QString AlarmLogger = QStringLiteral(R"([logger]
model = 12
serial = 4410
firmware = 2.4
temperature = 5.6
clock = 2025-03-14 18:20
[settings]
company = Аптека №3
alarm-high = 8.0
alarm-low = 2.0
store-mode = all
[session]
start = 2025-03-10 08:00
interval = 10
values = 5.0..4.0*90 8.5..9.1v*5
[session]
start = 2025-03-12 09:00
interval = 15
values = 4.4..6.6*60
[session]
start = 2025-03-14 07:00
interval = 5
closed = no
values = 6.1..4.3*70
)");

// Stopped, two sessions, violations of two ranges and a sensor error.
const QString ProfileLogger = QStringLiteral(R"([logger]
model = 13
serial = 3021
clock = 2025-01-20 12:00
status = configured clock-set memory-ok sensor-ok
[settings]
range1 = above once 8.0 30
range3 = below summary -2.5 60
[session]
start = 2025-01-18 08:00
interval = 5
values = 4.0*50 9.0v1*10 4.0*40
[session]
start = 2025-01-19 00:00
interval = 5
values = -3.0v3*20 4.0*80 9.5v1e*2
)");

// Everything the data page shows, as text.
struct Shown
{
    QStringList table;
    QStringList tree;
    int chartPoints = 0;
    QByteArray textReport;
    QStringList pdfPages; // without the library's head, which moves with every audit row
    QString libraryHead;  // as the first page prints it
};

void collectTree(const QTreeWidgetItem *item, QStringList &lines, int depth = 0)
{
    QStringList columns;
    for (int c = 0; c < item->columnCount(); ++c)
        columns << item->text(c);
    lines << QString(depth, ' ') + columns.join('|');
    for (int i = 0; i < item->childCount(); ++i)
        collectTree(item->child(i), lines, depth + 1);
}

QStringList pdfText(const QString &path)
{
    QStringList pages;
    if (!PdfTools::Available())
        return pages;
    for (int page = 1; page < 100; ++page) {
        const QString text = PdfTools::PageText(path, page);
        if (text.trimmed().isEmpty())
            break;
        pages << text;
    }
    return pages;
}

// The page as text, with its reports written by the report button as `name`.
Shown shown(TGetDataWidgets *data, const QString &name)
{
    Shown s;
    const QAbstractItemModel *table = data->ArchiveView()->Table()->FullModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->index(row, column).data().toString();
        s.table << cells.join('|');
    }
    const QTreeWidget *tree = data->StatisticsTree()->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collectTree(tree->topLevelItem(i), s.tree);
    s.chartPoints = data->ArchiveView()->Chart()->Points().size();

    FakeDialogs dialogs;
    dialogs.saveNames << name + ".txt";
    dialogs.answers << false;
    data->findChild<QPushButton *>("reportButton")->click();
    if (!QTest::qWaitFor([data] { return !data->Jobs()->Running(); }, 30000))
        qWarning("report: still being written");
    if (!dialogs.messages.isEmpty())
        qWarning("report: %s", qPrintable(dialogs.Texts().join('\n')));
    QFile text(name + ".txt");
    if (text.open(QIODevice::ReadOnly))
        s.textReport = text.readAll();
    s.pdfPages = pdfText(name + ".pdf");
    if (!s.pdfPages.isEmpty()) {
        s.libraryHead = TReportDigests::PrintedLibraryHead(s.pdfPages[0]);
        s.pdfPages[0].remove(QRegularExpression("[^\n]*" + QRegularExpression::escape(s.libraryHead) + "\n"));
    }
    return s;
}

// The settings read that follows the logger's arrival holds the link: the download waits for it.
void download(const LoggerSession &session, TGetArc *arc, LoggerSession::Download which)
{
    QTRY_VERIFY_WITH_TIMEOUT(!session.Busy(), arrivalTimeoutMs);
    FakeDialogs dialogs; // "Data received"
    arc->findChild<QPushButton *>("downloadButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!arc->IsRunning() && session.Image(which).count > 0, 4 * arrivalTimeoutMs);
    QCOMPARE(dialogs.messages.size(), 1);
}
} // namespace

class TestE2eSavedFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        // The reports carry the computer's time; both sides see the same.
        SystemClock::Install([] { return QDateTime(QDate(2025, 3, 15), QTime(9, 30)); });
    }
    void cleanupTestCase() { SystemClock::Install({}); }
    void reopenedAsDownloaded_data();
    void reopenedAsDownloaded();
};

void TestE2eSavedFile::reopenedAsDownloaded_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("name");
    QTest::newRow("alarm logger, recording") << AlarmLogger << "Tevrok-Vialto-NFC-A";
    QTest::newRow("profile logger, stopped") << ProfileLogger << "Tevrok-Vialto-NFC-I";
}

void TestE2eSavedFile::reopenedAsDownloaded()
{
    QFETCH(QString, scenario);
    QFETCH(QString, name);
    REQUIRE_VIRTUAL_READER(firstReader);
    QTemporaryDir dir;
    // The reports name their file: both sides write "report" in their own folder.
    QVERIFY(QDir(dir.path()).mkpath("logger") && QDir(dir.path()).mkpath("file"));

    MainWindow w;
    ShowVolumes(w, {});
    w.resize(900, 1100);
    w.show();
    SimulatorProcess sim(firstReader);
    START_SIMULATOR(sim, scenario);
    TGetDataWidgets *data = w.findChild<TGetDataWidgets *>("data");
    QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QTabWidget *>("tabs")->indexOf(data) >= 0, arrivalTimeoutMs);
    auto *saveData = data->findChild<QPushButton *>("saveDataButton");
    const LoggerSession &session = *w.Workspace()->Session();
    download(session, data->StatisticsDownload(), LoggerSession::Statistics);
    download(session, data->ArchiveDownload(), LoggerSession::Archive);
    QVERIFY(!saveData->isHidden());

    // Saved and reported in one go: the status poll cannot move the logger's clock in between.
    const QString saved = dir.filePath("logger.bin");
    Shown fromLogger;
    {
        FakeDialogs dialogs;
        dialogs.saveNames << saved;
        saveData->click();
        QTRY_VERIFY_WITH_TIMEOUT(!data->Jobs()->Running(), 30000);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Information);
        QVERIFY2(dialogs.messages[0].text.contains(QDir::toNativeSeparators(saved)),
                 qPrintable(dialogs.messages[0].text));
        QVERIFY2(dialogs.saveDirectories[0].endsWith("_ARCHIVE.BIN"), qPrintable(dialogs.saveDirectories[0]));
        fromLogger = shown(data, dir.filePath("logger/report"));
    }
    QVERIFY(fromLogger.table.size() > 100);
    QVERIFY(!fromLogger.tree.isEmpty());
    QVERIFY(fromLogger.textReport.size() > 1000);

    // The logger goes back into the fridge; its file is opened instead.
    sim.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<QPushButton *>("exitButton")->isHidden(), arrivalTimeoutMs);
    QVERIFY(OpenFileAndWait(w, saved));
    QTRY_VERIFY(w.windowTitle().contains("logger.bin"));
    QTRY_VERIFY(w.findChild<QTabWidget *>("tabs")->indexOf(data) >= 0);
    QVERIFY(w.findChild<QLabel *>("title")->text().startsWith(name));
    QVERIFY(saveData->isHidden());
    QVERIFY(w.findChild<QPushButton *>("readButton")->isHidden());
    QVERIFY(!w.findChild<QPushButton *>("saveButton")->isEnabled());

    const Shown fromFile = shown(data, dir.filePath("file/report"));
    QCOMPARE(fromFile.table, fromLogger.table);
    QCOMPARE(fromFile.tree, fromLogger.tree);
    QCOMPARE(fromFile.chartPoints, fromLogger.chartPoints);
    QCOMPARE(fromFile.textReport, fromLogger.textReport);
    QCOMPARE(fromFile.pdfPages, fromLogger.pdfPages);
    // With the library open, each report prints its head at issuing; opening the file moved it.
    if (PdfTools::Available()) {
        QVERIFY(!fromLogger.libraryHead.isEmpty() && !fromFile.libraryHead.isEmpty());
        QVERIFY(fromFile.libraryHead != fromLogger.libraryHead);
    }

    // The report command's reading of the same file (all values, as the window's default).
    TLoggerFileImages images;
    QCOMPARE(int(ReadArchiveFile(saved, images)), int(LoggerFileError::None));
    QVERIFY(IsModelIn(images.state.model, NfcDevicesMask));
    const TLoggerFileReport report(images, ReportValues::All, SystemClock::Now());
    QVERIFY(QDir(dir.path()).mkpath("command"));
    const TReportPaths paths = ReportPaths(dir.filePath("command/report.txt"));
    TMakePdf pdf;
    QString failure;
    QVERIFY2(TReportFiles::Write(report.content, pdf, paths, true, failure), qPrintable(failure));
    QFile command(paths.text);
    QVERIFY(command.open(QIODevice::ReadOnly));
    QCOMPARE(command.readAll(), fromLogger.textReport);
    QCOMPARE(pdfText(paths.pdf), fromLogger.pdfPages);
    if (!PdfTools::Available())
        QSKIP("qpdf and poppler-utils (pdftotext) are not installed: the PDF pages were not compared");
    QVERIFY(!fromLogger.pdfPages.isEmpty());
}

QTEST_MAIN(TestE2eSavedFile)
#include "tst_e2e_savedfile.moc"
