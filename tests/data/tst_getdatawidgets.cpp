// The data workspace on images put in place by the test: the session list,
// the report filter and its note, the report options a logger's store mode
// allows, the per-session download buttons, and the report written on its
// worker while the window goes on (and cancelled, leaving nothing).

#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"

#include "FakeDialogs.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/ReportOptions.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "reports/SessionReport.h"
#include "resources/Resources.h"
#include "ui/PlatformWindow.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
// DataBlock gets this same time everywhere in these tests, so blocks of different sessions are
// told apart by their session number and not by their time.
constexpr DeviceTime T = 1709294400;

// The data workspace of a logger of the model in front of a fake reader.
struct DataFixture : FakeLoggerLink
{
    // The base class is built first, so its session already exists when the member initializers
    // below take references and pointers into it.
    explicit DataFixture(quint32 model) : FakeLoggerLink(true)
    {
        // state is a reference into the session, not a copy, so this assignment changes what the
        // session and the page on it see. The same goes for settings.
        state = State(model);
        settings = Settings(model);
        data.Retranslate();
    }

    // Fills the image from slot 0 and then sets its count. Blocks of a longer earlier image stay
    // in memory behind the count, so the count alone says what is valid; an empty list gives an
    // empty image. The list must fit into the image's block array.
    void SetImage(ArcStruct *image, const QVector<ArcBlock> &blocks)
    {
        for (int i = 0; i < blocks.size(); ++i)
            image->blocks[i] = blocks[i];
        image->count = blocks.size();
    }
    // Both images must be in place before OnShow, which brings the page up to date with them. The
    // default statistics block keeps the statistics from being empty in tests that care about
    // values only. The page is shown with true here; a USB test calls OnShow(false) itself.
    void Show(const QVector<ArcBlock> &archive, const QVector<ArcBlock> &statistics = {StatisticsBlock(1)})
    {
        SetImage(&SessionTestPeer::Image(session, LoggerSession::Archive), archive);
        SetImage(&SessionTestPeer::Image(session, LoggerSession::Statistics), statistics);
        data.OnShow(true);
    }

    template <class T> T *Find(const char *name) const { return data.findChild<T *>(name); }
    QListWidget *Sessions() const { return Find<QListWidget>("sessionList"); }
    // The values the report keeps; empty when it keeps them all.
    QVector<ArchiveValue> Filtered() const
    {
        // KeptValues returns indexes into this list, or no list at all when nothing is filtered
        // out. value_or turns the second case into an empty list, so a size of 0 can mean "all
        // kept" as well as "none kept"; the tests read the note beside it to tell the two apart.
        const QVector<ArchiveValue> &values = data.ArchiveView()->Values();
        QVector<ArchiveValue> kept;
        for (int index : KeptValues(values, state.model, data.Options()->Filter()).value_or(QVector<int>()))
            kept << values.at(index);
        return kept;
    }
    QString Note() const { return data.Options()->Choice().note; }
    QStringList SessionEntries() const
    {
        QStringList entries;
        for (int i = 0; i < Sessions()->count(); ++i)
            entries << Sessions()->item(i)->text();
        return entries;
    }
    QList<double> FilteredCelsius() const
    {
        QList<double> values;
        for (const ArchiveValue &value : Filtered())
            values << value.celsius;
        return values;
    }
    // Takes the row in the tree, counted from 0, not the session number: row 0 may be session 1.
    // The result is null when the row carries no widget or one that is not a push button, and the
    // USB test relies on that.
    QPushButton *SessionButton(int session) const
    {
        TStatViewTree *tree = data.StatisticsTree();
        return qobject_cast<QPushButton *>(tree->Tree()->itemWidget(tree->Session(session)->downloadRow, 0));
    }

    // A download holds the link until interrupted: the fake logger refuses every quarter.
    void HoldTheLink() { QVERIFY(session.StartDownload(LoggerSession::Statistics)); }
    // The interrupt is a request and the session stays busy until the link has stopped, so the
    // wait is needed before the next step. QTRY_VERIFY also runs the event loop, which lets the
    // end of the download reach the page.
    void ReleaseTheLink()
    {
        session.InterruptDownload();
        QTRY_VERIFY(!session.Busy());
    }

    // These references are bound once and stay good because the session in the base class outlives
    // them. A test may change a setting through them at any time, but has to call OnShow again for
    // the page to follow.
    StateStruct &state = SessionTestPeer::State(session);
    SettingsStruct::TSettings &settings = SessionTestPeer::Settings(session);
    TaskbarProgress progress;
    QStringList storeModes{"all", "violations", "none"};
    // Declared last so that it is destroyed first, while the session, progress and storeModes it
    // points to still exist.
    TGetDataWidgets data{&session, &progress, &storeModes};
};

// A library whose audit head takes its time; the report asks for it on its worker.
struct SlowLibrary : TReportLibrary
{
    struct Ledger : TReportLedger
    {
        // The counter belongs to the library and is held by reference, so a test can still read it
        // after the ledger from ReportLedger has been destroyed.
        explicit Ledger(QAtomicInt &issued) : issued(issued) {}
        bool Issue(const TReportPaths &, const TReportBytes &, QString &) override
        {
            issued.ref();
            return true;
        }
        void WriteFailed(const TReportPaths &, const QString &, const QString &) override {}
        QAtomicInt &issued;
    };

    QStringList OwnFiles() const override { return {}; }
    QString Head() override
    {
        // Notes the calling thread before the sleep. On the GUI thread the sleep would also stop
        // the test's timers for headMs.
        headOnGuiThread = QThread::currentThread() == qApp->thread();
        QThread::msleep(headMs);
        return QStringLiteral("7:0123");
    }
    std::unique_ptr<TReportLedger> ReportLedger(int) override { return std::make_unique<Ledger>(issued); }

    unsigned long headMs = 0;
    // Starts as true, so a test that finds false knows both that Head was called and that it ran
    // on another thread.
    std::atomic<bool> headOnGuiThread{true};
    QAtomicInt issued;
};

// Hidden and system entries are listed too, so a temporary file left behind would show up. QDir
// sorts by name by default, which puts report.pdf before report.txt.
QStringList Entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The temperature goes in as the raw number the logger would store. A violation of 0 means none;
// the tests use 1 and 2 for values with one.
Record At(double celsius, bool sensorError = false, quint8 violation = 0)
{
    return Record{RawOf(celsius), sensorError, false, violation};
}
} // namespace

// Each test builds its own fixture, so images, filters and running jobs do not carry over from one
// test to the next.
class TestGetDataWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void sessionListFollowsTheValues();
    void uncheckedSessionLeavesTheReport();
    void thresholdsFilterBasicLoggers();
    void violationsFilterIgnoresTheLanguage();
    void storeModeLimitsTheOptions();
    void newImagesRebuildTheReportRows();
    void sessionButtons();
    void busyDownloadRefusesAnother();
    void saveDataButton();
    void reportLeavesTheWindowResponsive();
    void cancelledReportLeavesNoFile();
    void closingDuringAReportLeavesNoFile();
};

void TestGetDataWidgets::sessionListFollowsTheValues()
{
    DataFixture f(ModelNfc);
    // Session 3 comes back after session 4 and gets an entry of its own: the list follows the
    // order of the values and neither merges nor sorts by number.
    f.Show({DataBlock(ModelNfc, 3, T, 10, 2), DataBlock(ModelNfc, 4, T, 10, 1),
            DataBlock(ModelNfc, 3, T, 10, 1)});
    QCOMPARE(f.SessionEntries(), (QStringList{"СЕССИЯ 3", "СЕССИЯ 4", "СЕССИЯ 3"}));
    for (int i = 0; i < f.Sessions()->count(); ++i)
        QCOMPARE(f.Sessions()->item(i)->checkState(), Qt::Checked);
    QVERIFY(f.Find<QRadioButton>("valuesRadio")->isChecked());
    // Nothing left out: no copy, the report takes the full list.
    QCOMPARE(f.Filtered().size(), 0);
    QVERIFY(f.Note().isEmpty());
    // Statistics are there: the report tab has been added.
    QCOMPARE(f.Find<QTabWidget>("dataTabs")->count(), 3);
}

void TestGetDataWidgets::uncheckedSessionLeavesTheReport()
{
    DataFixture f(ModelNfc);
    f.Show({DataBlock(ModelNfc, 3, T, 10, 2), DataBlock(ModelNfc, 4, T, 10, 5),
            DataBlock(ModelNfc, 3, T, 10, 1)});
    // Row 1 is session 4 with 5 values. What is left is 2 + 1 = 3 values, all of session 3, and
    // the note must name the session number, not the row.
    f.Sessions()->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(f.Note(), QString("Не отображены сессии: 4"));
    QCOMPARE(f.Filtered().size(), 3);
    for (const ArchiveValue &value : f.Filtered())
        QCOMPARE(value.session, 3u);
}

void TestGetDataWidgets::thresholdsFilterBasicLoggers()
{
    DataFixture f(ModelNfc);
    // A flagged value is still its number: 20.0 with a sensor error lies above the upper threshold.
    f.Show({DataBlock(ModelNfc, 1, T, 10, {At(2.0), At(8.0), At(5.0), At(20.0, true), At(1.0)})});
    f.Find<QDoubleSpinBox>("upperThreshold")->setValue(8.0);
    f.Find<QDoubleSpinBox>("lowerThreshold")->setValue(2.0);
    f.Find<QRadioButton>("violationsRadio")->setChecked(true);
    // For a child widget isHidden tells whether it was hidden on purpose, while isVisible would
    // also be false whenever the page itself is not on the screen.
    QVERIFY(!f.Find<QGroupBox>("thresholdsGroup")->isHidden());
    // Both thresholds are inclusive: with 2.0 and 8.0 the values 2.0 and 8.0 are kept, and of the
    // five values 5.0 alone lies between them and goes.
    QCOMPARE(f.FilteredCelsius(), (QList<double>{2.0, 8.0, 20.0, 1.0}));
    QCOMPARE(f.Note(),
             QString("Отображены только значения с нарушением(верхний порог:   8.0, нижний порог:   2.0)"));

    // A threshold changed while the filter is on takes effect at once. With 1.5 as the lower one,
    // 2.0 is now inside the range and drops out, while 1.0 stays.
    f.Find<QDoubleSpinBox>("lowerThreshold")->setValue(1.5);
    QCOMPARE(f.FilteredCelsius(), (QList<double>{8.0, 20.0, 1.0}));
}

void TestGetDataWidgets::violationsFilterIgnoresTheLanguage()
{
    QTranslator english;
    QVERIFY(english.load("TevrokVialto_en", ":/translations"));
    // Installed before the fixture is built, so the page and its table take their texts in
    // English.
    QApplication::installTranslator(&english);
    DataFixture f(ModelNfcAlarm);
    f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, {At(5.0), At(9.0, false, 1), At(4.0)}),
            DataBlock(ModelNfcAlarm, 2, T, 10, {At(1.0, false, 2), At(4.0)})});
    QCOMPARE(f.data.ArchiveView()->Table()->FullModel()->index(0, ArcColumn::Violations).data().toString(),
             QString("No"));
    // This also removes 9.0, which has a violation but belongs to session 1. Of session 2, 4.0 has
    // no violation, so 1.0 is all that remains.
    f.Sessions()->item(0)->setCheckState(Qt::Unchecked);
    f.Find<QRadioButton>("violationsRadio")->setChecked(true);
    // The filter is evaluated after the language has changed back. It would lose its values if it
    // compared the table's "No" with a translated word instead of reading the violation itself.
    // The note below is still English because its words were taken while the translator was
    // installed.
    QApplication::removeTranslator(&english);
    QCOMPARE(f.FilteredCelsius(), QList<double>{1.0});
    QCOMPARE(f.Note(), QString("Sessions not displayed: 1;Only values with violations are shown"));
    QVERIFY(f.Find<QGroupBox>("thresholdsGroup")->isHidden());
}

void TestGetDataWidgets::storeModeLimitsTheOptions()
{
    // Points into the fixture of the current block and is invalid once that block ends, so each
    // block that uses it looks the button up again.
    auto *values = static_cast<QRadioButton *>(nullptr);
    {
        // Without values: nothing but statistics; with no radio checked before, statistics only is checked.
        DataFixture f(ModelNfcAlarm);
        *f.settings.StoreMode(ModelNfcAlarm) = SettingsStruct::StoreModeNone;
        f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, 3)});
        values = f.Find<QRadioButton>("valuesRadio");
        QVERIFY(!values->isEnabled());
        QVERIFY(!f.Find<QRadioButton>("chartRadio")->isEnabled());
        QVERIFY(!f.Find<QRadioButton>("violationsRadio")->isEnabled());
        QVERIFY(f.Find<QRadioButton>("statisticsRadio")->isChecked());
        QVERIFY(f.Find<QGroupBox>("sessionsGroup")->isHidden());
    }
    {
        // A values radio that was checked stays checked, and disabled.
        DataFixture f(ModelNfcAlarm);
        f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, 3)});
        values = f.Find<QRadioButton>("valuesRadio");
        QVERIFY(values->isChecked());
        *f.settings.StoreMode(ModelNfcAlarm) = SettingsStruct::StoreModeNone;
        // The setting changed after the first showing, so the page has to be shown again to take
        // it over.
        f.data.OnShow(true);
        QVERIFY(values->isChecked());
        QVERIFY(!values->isEnabled());
    }
    {
        // Values with violations only: the violations radio is what remains.
        DataFixture f(ModelNfcProfile);
        *f.settings.StoreMode(ModelNfcProfile) = SettingsStruct::StoreModeViolations;
        f.Show({DataBlock(ModelNfcProfile, 1, T, 10, 3)});
        // The enabled states are read after the check has moved to another radio: such a move must
        // neither bring the values radio back nor take the violations radio away.
        f.Find<QRadioButton>("chartRadio")->setChecked(true);
        QVERIFY(!f.Find<QRadioButton>("valuesRadio")->isEnabled());
        QVERIFY(f.Find<QRadioButton>("violationsRadio")->isEnabled());
    }
}

void TestGetDataWidgets::newImagesRebuildTheReportRows()
{
    DataFixture f(ModelNfc);
    f.Show({DataBlock(ModelNfc, 1, T, 10, 4), DataBlock(ModelNfc, 2, T, 10, 2)});
    f.Sessions()->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(f.Filtered().size(), 2);
    QVERIFY(!f.Note().isEmpty());

    // Another download: the report carries the new values, all sessions checked.
    f.Show({DataBlock(ModelNfc, 7, T, 10, 3)});
    QCOMPARE(f.Filtered().size(), 0);
    QVERIFY(f.Note().isEmpty());
    // The report is built from the session's images and the page's current choice, so an index or
    // a note left from the first download would show here.
    const TSessionReport report(SessionReportData(f.session, true), f.data.Options()->Choice(),
                                QDateTime::currentDateTime(), QString());
    const QString text = report.content.Text();
    // A value's line starts with its session number and a tab, so three values of session 7 make
    // three matches.
    QCOMPARE(text.count("\n7\t"), 3);
    QVERIFY(!text.contains("\n1\t") && !text.contains("\n2\t"));

    // A reset (another logger): nothing of the old one is left for a report.
    f.data.ResetDownloads();
    // The kept indexes must go together with the values: an old index would point past the emptied
    // list in Filtered.
    QCOMPARE(f.Filtered().size(), 0);
    QVERIFY(f.data.ArchiveView()->Values().isEmpty());
    f.data.OnShow(true);
    QCOMPARE(f.Filtered().size(), 0);
}

void TestGetDataWidgets::sessionButtons()
{
    Statistics usable, empty, tooFar;
    usable.session = 1;
    usable.firstBlock = 0;
    usable.lastBlock = 0;
    // Copied while the last block is still 0, so this session starts and ends at block 0 and has
    // no part to download. The usable one gets its last block, 3, afterwards; swapping these two
    // lines would make both usable.
    empty = usable;
    usable.lastBlock = 3;
    empty.session = 2;
    tooFar.session = 3;
    tooFar.firstBlock = 10;
    // The range is in the right order, but a last block of 2048 is out of reach, so the button
    // must stay disabled.
    tooFar.lastBlock = 2048;
    const QVector<ArcBlock> statistics{StatisticsBlock(usable), StatisticsBlock(empty),
                                       StatisticsBlock(tooFar)};
    {
        DataFixture f(ModelNfcAlarm);
        f.SetImage(&SessionTestPeer::Image(f.session, LoggerSession::Statistics), statistics);
        f.data.OnShow(true);
        QVERIFY(f.SessionButton(0)->isEnabled());
        QVERIFY(!f.SessionButton(1)->isEnabled());
        QVERIFY(!f.SessionButton(2)->isEnabled());
        // The archive tab opens for the session's part.
        f.SessionButton(0)->click();
        QVERIFY(f.data.ArchiveDownload()->IsRunning());
        QCOMPARE(f.Find<QTabWidget>("dataTabs")->currentWidget(), f.data.ArchiveDownload());
        // The same slot starts a download and interrupts a running one. It is needed here because
        // a download from the fake logger does not end by itself.
        f.data.ArchiveDownload()->OnGetArcButtonClicked();
        QTRY_VERIFY(!f.session.Busy());
        QVERIFY(!f.data.ArchiveDownload()->IsRunning());
    }
    {
        // A USB volume holds every value already: no part to download.
        DataFixture f(ModelUsbAlarm);
        f.SetImage(&SessionTestPeer::Image(f.session, LoggerSession::Statistics), statistics);
        f.data.OnShow(false);
        // No button at all is expected on these rows, not a disabled one, hence the test for null.
        for (int i = 0; i < statistics.size(); ++i)
            QVERIFY(!f.SessionButton(i));
        QVERIFY(f.data.StatisticsDownload()->findChild<QPushButton *>("downloadButton")->isHidden());
        // Index 2 is the report tab, which is there because the statistics are not empty. With
        // nothing to download, the page opens on it.
        QCOMPARE(f.Find<QTabWidget>("dataTabs")->currentIndex(), 2);
    }
}

void TestGetDataWidgets::busyDownloadRefusesAnother()
{
    DataFixture f(ModelNfc);
    FakeDialogs dialogs;
    f.data.OnShow(true);
    f.data.StatisticsDownload()->findChild<QPushButton *>("downloadButton")->click();
    QVERIFY(f.session.Busy());
    // The other download waits, greyed; the running one's button interrupts it.
    QPushButton *archiveButton = f.data.ArchiveDownload()->findChild<QPushButton *>("downloadButton");
    QVERIFY(!archiveButton->isEnabled());
    QVERIFY(f.data.StatisticsDownload()->findChild<QPushButton *>("downloadButton")->isEnabled());
    // Qt ignores click() on a disabled button, so this must start nothing and show no message.
    archiveButton->click();
    QVERIFY(!f.data.ArchiveDownload()->IsRunning());
    // Called directly, past the greyed button, so the download itself has to refuse while the
    // session is busy. It returns false and shows the one message expected below.
    QVERIFY(!f.data.ArchiveDownload()->DownloadSessionPart(0, 4, 1));
    QCOMPARE(dialogs.Texts(), QStringList{"Остановите загрузку архива/статистики и повторите операцию"});
    f.data.StatisticsDownload()->OnGetArcButtonClicked();
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(!f.PortOpen());
    QVERIFY(archiveButton->isEnabled());
}

// Shown for what came over NFC only, and not while a download runs; a failed write says so.
void TestGetDataWidgets::saveDataButton()
{
    const QVector<ArcBlock> archive{DataBlock(ModelNfcAlarm, 1, T, 10, {At(4.0), At(5.0)})};
    {
        DataFixture f(ModelUsbAlarm);
        f.Show(archive);
        // Show has just shown the page with true; showing it again with false must hide the button
        // although values are present.
        f.data.OnShow(false);
        QVERIFY(f.Find<QPushButton>("saveDataButton")->isHidden());
    }
    DataFixture f(ModelNfcAlarm);
    f.data.OnShow(true);
    auto *button = f.Find<QPushButton>("saveDataButton");
    QVERIFY(button->isHidden());
    f.Show(archive);
    QVERIFY(!button->isHidden());
    f.HoldTheLink();
    // The download was started on the session and not through the page's button, so the page is
    // shown again to bring the save button up to date. The same is done after the release.
    f.data.OnShow(true);
    QVERIFY(button->isHidden());
    f.ReleaseTheLink();
    f.data.OnShow(true);
    QVERIFY(!button->isHidden());

    QTemporaryDir dir;
    {
        // A folder of that name stands where the file would go.
        FakeDialogs dialogs;
        // A folder cannot be opened as a file for writing. The error is expected as soon as
        // click() returns, so there is no wait before the checks.
        dialogs.saveNames << dir.path();
        button->click();
        QCOMPARE(dialogs.suffixes, QStringList{"BIN"});
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
        QVERIFY(QFileInfo(dir.path()).isDir());
    }
    {
        // Cancelled: nothing written, nothing said.
        FakeDialogs dialogs;
        // This FakeDialogs has no save name queued, which stands for a cancelled file dialog.
        button->click();
        QVERIFY(dialogs.messages.isEmpty());
    }
    {
        // Written on the worker: the download's file, then the message.
        FakeDialogs dialogs;
        dialogs.saveNames << dir.filePath("saved.bin");
        button->click();
        // The file is written off the GUI thread, so it must not be read before the job has ended.
        // The message has to be there by then too, as it is counted without a further wait.
        QTRY_VERIFY(!f.data.Jobs()->Running());
        QFile saved(dir.filePath("saved.bin"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), f.session.ShownBytes());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Information);
    }
}

// A report whose making takes 5 s: the GUI thread's 20 ms timer keeps
// ticking, the buttons wait, and the files appear once it is recorded.
void TestGetDataWidgets::reportLeavesTheWindowResponsive()
{
    DataFixture f(ModelNfcAlarm);
    f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, 120)});
    SlowLibrary library;
    library.headMs = 5000;
    f.data.SetLibrary(&library);
    QTemporaryDir dir;
    FakeDialogs dialogs;
    dialogs.saveNames << dir.filePath("report.txt");
    dialogs.answers << false; // do not open the files

    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, [&] {
        // Measures the time since the previous tick, or since the clock's start for the first one.
        // A free event loop gives about 20 ms; Head sleeping on the GUI thread would give about
        // 5000 ms.
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    clock.start();
    ticker.start();
    auto *reportButton = f.Find<QPushButton>("reportButton");
    reportButton->click();
    QVERIFY(f.data.Jobs()->Running());
    QVERIFY(!reportButton->isEnabled());
    QVERIFY(!f.Find<QPushButton>("saveDataButton")->isEnabled());
    QVERIFY(!f.Find<QWidget>("jobRing")->isHidden());
    // Nothing may appear in the folder at this point, as the worker is still held up by the 5 s in
    // Head.
    QVERIFY(Entries(dir).isEmpty());
    // The wait keeps the event loop running, without which the ticker could not fire and the gap
    // would say nothing about the page.
    QTRY_VERIFY_WITH_TIMEOUT(!f.data.Jobs()->Running(), 30000);
    ticker.stop();
    // Shows that the report really waited for the audit head and did not finish without it.
    QVERIFY(clock.elapsed() >= 5000);
    QVERIFY2(longestGap < 200, qPrintable(QString("the GUI thread stalled %1 ms").arg(longestGap)));

    QCOMPARE(Entries(dir), (QStringList{"report.pdf", "report.txt"}));
    // The text file and the PDF are one report, so they are recorded once.
    QCOMPARE(library.issued.loadRelaxed(), 1);
    QVERIFY(!library.headOnGuiThread);
    QCOMPARE(dialogs.Texts(), QStringList{"Отчёт не подписан"});
    QVERIFY(reportButton->isEnabled());
    QVERIFY(f.Find<QWidget>("jobRing")->isHidden());
}

// Cancelled while it runs: nothing recorded, no file and no temporary file, nothing said.
void TestGetDataWidgets::cancelledReportLeavesNoFile()
{
    DataFixture f(ModelNfcAlarm);
    f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, 120)});
    SlowLibrary library;
    // Long enough for the cancel below to arrive while the worker is still in Head, before
    // anything is recorded.
    library.headMs = 1000;
    f.data.SetLibrary(&library);
    QTemporaryDir dir;
    FakeDialogs dialogs;
    dialogs.saveNames << dir.filePath("report.txt");
    // If the page asked whether to open the files, this answer would open them, so the empty
    // opened list below shows that it did not.
    dialogs.answers << true;
    f.Find<QPushButton>("reportButton")->click();
    QVERIFY(f.data.Jobs()->Running());
    auto *cancel = f.Find<QPushButton>("cancelJobButton");
    QVERIFY(!cancel->isHidden());
    cancel->click();
    // The sleep in Head cannot be cut short, so the job may go on for up to a second after the
    // cancel.
    QTRY_VERIFY_WITH_TIMEOUT(!f.data.Jobs()->Running(), 30000);
    QCOMPARE(Entries(dir), QStringList());
    QCOMPARE(library.issued.loadRelaxed(), 0);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(dialogs.opened.isEmpty());
    QVERIFY(cancel->isHidden());
    QVERIFY(f.Find<QPushButton>("reportButton")->isEnabled());
}

// The page goes (the window closes) while its report runs: the job stops, nothing is left.
void TestGetDataWidgets::closingDuringAReportLeavesNoFile()
{
    // The library, the folder and the dialogs are declared outside the fixture's block because the
    // job may still be using them while the fixture is being destroyed.
    SlowLibrary library;
    library.headMs = 500;
    QTemporaryDir dir;
    FakeDialogs dialogs;
    dialogs.saveNames << dir.filePath("report.txt");
    {
        DataFixture f(ModelNfcAlarm);
        f.Show({DataBlock(ModelNfcAlarm, 1, T, 10, 120)});
        f.data.SetLibrary(&library);
        f.Find<QPushButton>("reportButton")->click();
        // Makes sure the block ends with a job under way; otherwise the checks below would pass
        // without testing anything.
        QVERIFY(f.data.Jobs()->Running());
    }
    QCOMPARE(Entries(dir), QStringList());
    QCOMPARE(library.issued.loadRelaxed(), 0);
    QVERIFY(dialogs.messages.isEmpty());
}

// Supplies a main with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGetDataWidgets)
#include "tst_getdatawidgets.moc"
