// The text report and the PDF report: golden text reports of each logger
// family made from USB logger files, the example lines of each report piece,
// the file names, the report button with its questions and failures, and
// the PDF read back with qpdf and poppler.

#include "FakeDialogs.h"
#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "PdfTools.h"
#include "Scenario.h"
#include "SessionFiles.h"
#include "SessionTestPeer.h"
#include "TestSupport.h"
#include "UsbVolume.h"

#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "reports/LoggerFileReports.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"
#include "ui/PlatformWindow.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace VialtoDataStruct;
using namespace PdfTools;

namespace {
// Given without an offset, so it is local time on whichever computer runs the tests; pdfReadBack()
// works out the offset it expects from this value.
const QDateTime FileTime(QDate(2024, 11, 20), QTime(20, 5));
// The offset is 19800 s, printed as UTC+05:30. A half-hour offset shows that the minutes of a zone
// reach the report.
const QDateTime PcNow = QDateTime(QDate(2024, 11, 20), QTime(20, 7), Qt::OffsetFromUTC, 5 * 3600 + 1800);

// A file that cannot be opened gives the same empty array as an empty file. CompareWithGolden()
// relies on this to tell that a golden file is absent.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo logger as a USB alarm logger, or a scenario of the golden folder.
QString ScenarioText(const QString &name)
{
    // The demo scenario is written for model 12; model 2 is the USB alarm logger, the kind that
    // hands over its archive as a file.
    if (name == "demo")
        return QString::fromUtf8(ReadFile(TEVROK_SOURCE_DIR "/tools/demo/demo.scenario"))
            .replace("model = 12", "model = 2");
    return QString::fromUtf8(ReadFile(TEVROK_SOURCE_DIR "/tests/data/golden/" + name + ".scenario"));
}

// ARCHIVE.BIN of the scenario's text, last written at FileTime (the logger clock of a USB load).
QString WriteScenarioArchive(const QString &scenarioName, const QString &text, const QTemporaryDir &dir)
{
    LoggerSim::Scenario scenario;
    QString error;
    // A scenario that cannot be parsed or built stops the whole program through qFatal(), since no
    // check after it would mean anything.
    if (!LoggerSim::ParseScenario(text, scenario, error))
        qFatal("scenario %s: %s", qPrintable(scenarioName), qPrintable(error));
    QByteArray bytes;
    if (!LoggerSim::ArchiveFile(scenario, bytes, error))
        qFatal("archive of %s: %s", qPrintable(scenarioName), qPrintable(error));
    // The scenario's name is part of the file name, so archives of different scenarios can share
    // one folder.
    const QString path = dir.filePath(scenarioName + "-ARCHIVE.BIN");
    QFile file(path);
    // The time is set while the file is open, as Qt requires. It has to be exact, because the
    // golden reports and the default file name contain it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setFileTime(FileTime, QFileDevice::FileModificationTime))
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed by its destructor on return, so the caller can open the path at once.
    return path;
}

// The usual way in for a scenario taken as it stands; archivePageCountHolds() changes the text
// first and so calls WriteScenarioArchive() itself.
QString WriteArchive(const QString &scenarioName, const QTemporaryDir &dir)
{
    return WriteScenarioArchive(scenarioName, ScenarioText(scenarioName), dir);
}

// Compares line by line first, so that a difference names its line.
void CompareWithGolden(const QByteArray &actual, const QString &goldenName)
{
    const QString goldenPath = TEVROK_SOURCE_DIR "/tests/data/golden/" + goldenName;
    const QByteArray golden = ReadFile(goldenPath);
    // The actual report is kept in the temporary folder under the golden file's name before any
    // check can end the function, so the two can be compared with a diff tool.
    if (golden != actual) {
        QFile out(QDir::temp().filePath(goldenName));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
        qWarning("actual report written to %s", qPrintable(out.fileName()));
    }
    QVERIFY2(!golden.isEmpty(), qPrintable("no golden file " + goldenPath));
    const QList<QByteArray> goldenLines = golden.split('\n');
    const QList<QByteArray> actualLines = actual.split('\n');
    // Only the lines both texts have are compared here, and they are counted from 1 as an editor
    // does.
    for (int i = 0; i < qMin(goldenLines.size(), actualLines.size()); ++i)
        QVERIFY2(goldenLines[i] == actualLines[i], qPrintable(QString("line %1").arg(i + 1)));
    // Reached when the shared lines are equal, so a difference here means that one text simply
    // goes on longer than the other.
    QCOMPARE(actualLines.size(), goldenLines.size());
    QCOMPARE(actual, golden);
}

// Switches the program's language for as long as the object lives. It has to be created before the
// report, since the texts are translated while the report is made.
struct Language
{
    explicit Language(bool english)
    {
        if (english && translator.load("TevrokVialto_en", ":/translations"))
            QCoreApplication::installTranslator(&translator);
    }
    // Without the English choice nothing was installed, and Qt then just ignores the removal. The
    // translator is a member, so it still exists while this body runs.
    ~Language() { QCoreApplication::removeTranslator(&translator); }
    QTranslator translator;
};

// A report of the images alone, without sections: the header pieces.
struct HeaderOnly
{
    // Takes state and settings from the fixtures for the model; a test then changes single fields
    // of the input before it asks for the text.
    HeaderOnly(quint32 model)
    {
        input.state = LoggerFixtures::State(model);
        input.settings = LoggerFixtures::Settings(model);
        input.storeModes = TStoreModes::Texts();
        input.pcNow = PcNow;
    }
    // The content is built anew on each call, so changes made to the input, the statistics or the
    // archive up to this moment are in the text.
    QString Text() { return TReportContent(input, statistics, archive).Text(); }
    TReportInput input;
    TStatisticsReport statistics{{}};
    TArchiveReport archive{{}};
};

// The data workspace after a USB load of the file, as the window shows it.
struct Window : FakeLoggerLink
{
    explicit Window(const TLoggerFileImages &images) : FakeLoggerLink(true)
    {
        // Both names are references into the session of the base class, so these assignments fill
        // the session itself.
        state = images.state;
        settings = images.settings;
        // A USB logger file holds data and statistics in one archive, so both images of the
        // session get the same bytes.
        SessionTestPeer::Image(session, LoggerSession::Archive) = *images.archive;
        SessionTestPeer::Image(session, LoggerSession::Statistics) = *images.archive;
        // The page is shown only after the session is filled, so that it is set up from the loaded
        // images.
        data.Retranslate();
        data.OnShow(false);
    }
    // The report is written on the data page's worker: the press returns at once.
    void Press()
    {
        data.findChild<QPushButton *>("reportButton")->click();
        // QTRY_VERIFY handles events while it waits, which lets the page take in the end of its
        // job. Tests look at dialogs and files only after this; a job that runs longer than 30 s
        // fails.
        QTRY_VERIFY_WITH_TIMEOUT(!data.Jobs()->Running(), 30000);
    }

    // The members from here on are initialised in this order, after the base class with its
    // session. The page comes last because it is given pointers to the session, the progress and
    // the store modes.
    StateStruct &state = SessionTestPeer::State(session);
    SettingsStruct::TSettings &settings = SessionTestPeer::Settings(session);
    TaskbarProgress progress;
    QStringList storeModes = TStoreModes::Texts();
    TGetDataWidgets data{&session, &progress, &storeModes};
};
} // namespace

class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        // The report button takes its time from the system clock, so fixing the clock to PcNow is
        // what lets the window's report equal the golden one made with PcNow.
        SystemClock::Install([] { return PcNow; });
    }
    // An empty function takes the fixed clock away again.
    void cleanupTestCase() { SystemClock::Install({}); }
    void goldenTextReports_data();
    void goldenTextReports();
    void windowWritesTheSameReport();
    void windowPrintsTheLoggerFileDigest();
    void headerLines_data();
    void headerLines();
    void reportPaths_data();
    void reportPaths();
    void buttonAsksAndRefuses();
    void failedWriteKeepsTheFiles();
    void openFailureNamesTheFolder();
    void pdfReadBack();
    void drawingTellsItsProgressAndStopsWhenCancelled_data();
    void drawingTellsItsProgressAndStopsWhenCancelled();
    void archivePageCountHolds_data();
    void archivePageCountHolds();
    void pdfContentChoices_data();
    void pdfContentChoices();
    void pdfDeviceCells_data();
    void pdfDeviceCells();
    void csvMeasurements();
};

// Each row pairs a scenario and a choice of values with the golden file it must match byte for
// byte; the last part of the file's name gives the language.
void TestReports::goldenTextReports_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("golden");
    QTest::newRow("alarm, all values") << "demo" << int(ReportValues::All) << false << "report-alarm-ru.txt";
    QTest::newRow("alarm, violations")
        << "demo" << int(ReportValues::Violations) << false << "report-alarm-violations-ru.txt";
    QTest::newRow("alarm, statistics, English")
        << "demo" << int(ReportValues::None) << true << "report-alarm-statistics-en.txt";
    QTest::newRow("profile") << "profile" << int(ReportValues::All) << false << "report-profile-ru.txt";
    QTest::newRow("basic USB, statistics")
        << "basic" << int(ReportValues::None) << false << "report-basic-ru.txt";
}

void TestReports::goldenTextReports()
{
    QFETCH(QString, scenario);
    QFETCH(int, values);
    QFETCH(bool, english);
    QFETCH(QString, golden);
    // Declared first so that it outlives the report and all text is made in the one language.
    const Language language(english);
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive(scenario, dir), images), LoggerFileError::None);
    const TLoggerFileReport report(images, ReportValues(values), PcNow);
    // Compared as the bytes that go to disk, so the encoding and the line ends are tested along
    // with the words.
    CompareWithGolden(TextReportBytes(report.content.Text()), golden);
}

// The button's files of the demo equal the golden report of the file.
void TestReports::windowWritesTheSameReport()
{
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("demo", dir), images), LoggerFileError::None);
    Window window(images);
    FakeDialogs dialogs;
    // The name has no suffix; the files expected below show that .txt and .pdf are added to it.
    dialogs.saveNames << dir.filePath("demo report");
    // One answer is enough: neither file exists yet, so there is no question about replacing, only
    // the one about opening.
    dialogs.answers << true;
    window.Press();
    QCOMPARE(dialogs.suffixes, QStringList{"txt"});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog starts in the documents folder, or in the home folder on a computer that has
    // none, and the expectation follows the same choice.
    const QString folder = QDir(documents).exists() ? documents : QDir::homePath();
    // The proposed name ends in the date and time of FileTime, 20.11.2024 20:05:00.
    QCOMPARE(dialogs.saveDirectories, QStringList{QDir(folder).filePath("fa204517_20112024_200500")});
    QCOMPARE(dialogs.questions.size(), 1);
    QCOMPARE(dialogs.questions[0].text, QString("Открыть файлы отчёта после создания?"));
    QCOMPARE(dialogs.Texts(), QStringList{"Отчёт не подписан"});
    QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Information);
    // The order matters in this comparison: the PDF is opened first, the text second.
    QCOMPARE(dialogs.opened, (QStringList{dir.filePath("demo report.pdf"), dir.filePath("demo report.txt")}));
    CompareWithGolden(ReadFile(dir.filePath("demo report.txt")), "report-alarm-ru.txt");
    QVERIFY(ReadFile(dir.filePath("demo report.pdf")).startsWith("%PDF-"));
}

// The report of an opened logger file names the file's bytes.
void TestReports::windowPrintsTheLoggerFileDigest()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QTemporaryDir dir;
    TLoggerFileImages images;
    const QString archive = WriteArchive("demo", dir);
    QCOMPARE(ReadArchiveFile(archive, images), LoggerFileError::None);
    Window window(images);
    QString reason;
    // Besides the images set by hand, the session opens the file itself, so that the report can
    // name the digest of that file's bytes.
    QCOMPARE(OpenFileAndWait(window.session, archive, reason), LoggerFileError::None);
    FakeDialogs dialogs;
    dialogs.saveNames << dir.filePath("r.txt");
    // Answers the question about opening the files with no.
    dialogs.answers << false;
    window.Press();
    QCOMPARE(dialogs.Texts(), QStringList{"Отчёт не подписан"});
    const QString first = PageText(dir.filePath("r.pdf"), 1);
    // The digest printed on the first page is compared with one computed from the archive on disk,
    // so the whole chain from file to page is covered.
    QCOMPARE(TReportDigests::PrintedDataSha256(first), TReportDigests::Sha256(ReadFile(archive)).toHex());
    QCOMPARE(TReportDigests::PrintedTextSha256(first),
             TReportDigests::Sha256(ReadFile(dir.filePath("r.txt"))).toHex());
}

void TestReports::headerLines_data()
{
    QTest::addColumn<quint32>("model");
    // A small command: the first word picks a branch in headerLines(), the words after it are that
    // branch's numbers.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");
    // Hours and minutes are separate fields and the hours carry the sign, so -3 and 30 mean -03:30
    // and not -02:30.
    QTest::newRow("zone -03:30") << quint32(ModelNfc) << "zone -3 30"
                                 << "\nЧасовой пояс: UTC-03:30\n"
                                 << true;
    QTest::newRow("zone +05:00") << quint32(ModelNfc) << "zone 5 0"
                                 << "\nЧасовой пояс: UTC+05:00\n"
                                 << true;
    QTest::newRow("clock not set") << quint32(ModelNfc) << "clock off"
                                   << "ОТЧЁТ\nВремя прибора: не установлено\n"
                                   << true;
    // The same option bit is set for models 12 and 2, and only the report of model 2 may show the
    // violations line.
    QTest::newRow("model 12, no violations line") << quint32(ModelNfcAlarm) << "violations"
                                                  << "Нарушения:" << false;
    QTest::newRow("model 2, violations line") << quint32(ModelUsbAlarm) << "violations"
                                              << "\nНарушения: ДА\n"
                                              << true;
    // The year is stored as two digits, so 24 is printed as 2024.
    QTest::newRow("start by time") << quint32(ModelNfc) << "bytime"
                                   << "\nСтарт: по времени\nВремя старта: 05.03.2024 07:30\n"
                                   << true;
    QTest::newRow("alarm thresholds")
        << quint32(ModelNfcAlarm) << "alarm"
        << "\nВерхний порог сигнализации: 8.0°C\nДлительность до нарушения: 30 мин.\nНижний порог "
           "сигнализации: -2.5°C\nДлительность до нарушения: 15 мин.\nРежим записи: значения с нарушениями\n"
        << true;
    // Mode 3 lies above the known modes and -1 below them; both must print a placeholder instead
    // of reading outside the list of texts.
    QTest::newRow("store mode 3") << quint32(ModelNfcAlarm) << "store 3"
                                  << "\nРежим записи: ???\n"
                                  << true;
    QTest::newRow("store mode -1") << quint32(ModelNfcAlarm) << "store -1"
                                   << "\nРежим записи: ???\n"
                                   << true;
    // Range 2 has a duration of 0 and is left out, yet range 3 keeps its own number instead of
    // moving up.
    QTest::newRow("profile ranges 1 and 3")
        << quint32(ModelNfcProfile) << "profile"
        << "   порог   порог    Тип    мин.\n1           8.0   разово   60\n3   -2.0          суммарно 120\n"
        << true;
    // 1000 / 300 is 3.33 and the text states the whole part, 3.
    QTest::newRow("1000 rows, 300 lines a page") << quint32(ModelNfc) << "lines 300"
                                                 << "\n1000 значений отображено (3 страниц)\n"
                                                 << true;
    // With 0 lines a page there is nothing to divide by, and the text states 0 pages.
    QTest::newRow("0 lines a page") << quint32(ModelNfc) << "lines 0"
                                    << "\n1000 значений отображено (0 страниц)\n"
                                    << true;
}

void TestReports::headerLines()
{
    QFETCH(quint32, model);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    HeaderOnly report(model);
    SettingsStruct::TSettings &s = report.input.settings;
    // "violations" and "bytime" come without numbers, so words[1] is read only in branches whose
    // rows supply it.
    const QStringList words = change.split(' ');
    if (words[0] == "zone") {
        s.utcHours = words[1].toInt();
        s.utcMinutes = words[2].toUInt();
    } else if (words[0] == "clock") {
        report.input.state.status &= ~StatusClockSet;
    } else if (words[0] == "violations") {
        report.input.state.options |= OptionViolationsRecorded;
    } else if (words[0] == "bytime") {
        s.startByButton = 0;
        s.startDay = 5, s.startMonth = 3, s.startYear = 24, s.startHour = 7, s.startMinute = 30;
    } else if (words[0] == "alarm") {
        // The fields are upper limit, lower limit, minutes allowed above, minutes allowed below
        // and store mode, as the expected lines show.
        s.alarm = SettingsStruct::AlarmTail{8.0f, -2.5f, 30, 15, SettingsStruct::StoreModeViolations};
    } else if (words[0] == "store") {
        s.alarm.storeMode = words[1].toInt();
    } else if (words[0] == "profile") {
        // A duration of 0 switches a range off. All are cleared first so that ranges set by the
        // fixture cannot add rows.
        for (ProfileRange &range : s.profile.range)
            range.duration = 0;
        // With the "above" flag the temperature appears in the upper column, without it in the
        // lower one; "once" prints "разово", and its absence "суммарно".
        s.profile.range[0] = ProfileRange{ProfileRangeAbove | ProfileRangeOnce, {}, 8.0f, 60};
        s.profile.range[2] = ProfileRange{0, {}, -2.0f, 120};
    } else if (words[0] == "lines") {
        s.linesPerPage = words[1].toInt();
        TArchiveRows rows;
        // 1000 values with default fields: only their number matters for the line about pages.
        rows.values.fill(ArchiveValue{}, 1000);
        report.archive = TArchiveReport(rows);
    }
    const QString text = report.Text();
    // Compared with the flag, so the same check serves lines that must be there and lines that
    // must not.
    QVERIFY2(text.contains(expected) == present, qPrintable(text));
}

void TestReports::reportPaths_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pdf");
    QTest::newRow("no suffix") << "/d/report"
                               << "/d/report.txt"
                               << "/d/report.pdf";
    QTest::newRow("txt") << "/d/report.txt"
                         << "/d/report.txt"
                         << "/d/report.pdf";
    // Only the last suffix is exchanged; a dot further forward belongs to the name.
    QTest::newRow("two dots") << "/d/a.b.txt"
                              << "/d/a.b.txt"
                              << "/d/a.b.pdf";
    QTest::newRow("other two dots") << "/d/a.c.txt"
                                    << "/d/a.c.txt"
                                    << "/d/a.c.pdf";
    // Choosing the PDF's name is allowed too, and the text report then gets .txt beside it.
    QTest::newRow("pdf chosen") << "/d/a.pdf"
                                << "/d/a.txt"
                                << "/d/a.pdf";
    // An unknown suffix is kept as part of the name, and both suffixes are added behind it.
    QTest::newRow("other suffix") << "/d/a.b"
                                  << "/d/a.b.txt"
                                  << "/d/a.b.pdf";
    // A dot in the folder's name must not be mistaken for the start of a suffix.
    QTest::newRow("dot in the folder") << "/d.x/report"
                                       << "/d.x/report.txt"
                                       << "/d.x/report.pdf";
}

void TestReports::reportPaths()
{
    QFETCH(QString, chosen);
    QFETCH(QString, text);
    QFETCH(QString, pdf);
    const TReportPaths paths = ReportPaths(chosen);
    QCOMPARE(paths.text, text);
    QCOMPARE(paths.pdf, pdf);
}

// An existing PDF is replaced only when the user says so; a text path that is
// the PDF under another name is refused.
void TestReports::buttonAsksAndRefuses()
{
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("basic", dir), images), LoggerFileError::None);
    Window window(images);
    // This file stands in the way of the report and holds "old". The first two blocks check that
    // it is untouched, the third replaces it, so their order cannot be changed.
    const QString pdf = dir.filePath("r.pdf");
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
        // Each block has its own FakeDialogs, so the counts of questions and messages start from
        // zero.
        FakeDialogs dialogs;
        dialogs.saveNames << dir.filePath("r.txt");
        // Refusing to replace the PDF ends the job: no second question is asked, and the text file
        // is not written either.
        dialogs.answers << false;
        window.Press();
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY(dialogs.questions[0].text.contains("r.pdf"));
        QCOMPARE(ReadFile(pdf), QByteArray("old"));
        QVERIFY(!QFile::exists(dir.filePath("r.txt")));
    }
    {
        // Both links lead to r.pdf, so the text and the PDF would land in the same file although
        // their names differ. Comparing the names alone would not notice this.
        QVERIFY(QFile::link(pdf, dir.filePath("link.txt")));
        QVERIFY(QFile::link(pdf, dir.filePath("link.pdf")));
        FakeDialogs dialogs;
        dialogs.saveNames << dir.filePath("link.txt");
        // Yes to both replacing and opening, so that only the refusal itself can keep the old
        // file.
        dialogs.answers << true << true;
        window.Press();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
        QVERIFY(dialogs.opened.isEmpty());
        QCOMPARE(ReadFile(pdf), QByteArray("old"));
    }
    {
        FakeDialogs dialogs;
        dialogs.saveNames << dir.filePath("r.txt");
        // Yes to replacing, no to opening: the PDF is new and nothing is opened.
        dialogs.answers << true << false;
        window.Press();
        QCOMPARE(dialogs.Texts(), QStringList{"Отчёт не подписан"});
        QVERIFY(ReadFile(pdf).startsWith("%PDF-"));
        QVERIFY(dialogs.opened.isEmpty());
    }
}

// A folder that cannot take the files: one message naming the file, nothing opened.
void TestReports::failedWriteKeepsTheFiles()
{
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("basic", dir), images), LoggerFileError::None);
    Window window(images);
    FakeDialogs dialogs;
    // The folder "missing" is not created, so the files have no place to go.
    dialogs.saveNames << dir.filePath("missing/r.txt");
    dialogs.answers << true;
    window.Press();
    // Exactly one message: after a failed write the notice about the unsigned report must not
    // follow.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
    QVERIFY2(dialogs.messages[0].text.contains("r.pdf"), qPrintable(dialogs.messages[0].text));
    QVERIFY(dialogs.opened.isEmpty());
}

void TestReports::openFailureNamesTheFolder()
{
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("basic", dir), images), LoggerFileError::None);
    Window window(images);
    FakeDialogs dialogs;
    // The files are written as usual and only opening them fails, so the user has to be told where
    // they are.
    dialogs.openSucceeds = false;
    dialogs.saveNames << dir.filePath("r");
    dialogs.answers << true;
    window.Press();
    // First the notice that the report is unsigned, then the one with the folder; the second is
    // mere information because the report itself succeeded.
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, QString("Отчёт не подписан"));
    QCOMPARE(dialogs.messages[1].kind, Dialogs::Kind::Information);
    QVERIFY(dialogs.messages[1].text.contains(QDir::toNativeSeparators(dir.path())));
}

void TestReports::pdfReadBack()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QTemporaryDir dir;
    TLoggerFileImages images;
    const QString archive = WriteArchive("demo", dir);
    QCOMPARE(ReadArchiveFile(archive, images), LoggerFileError::None);
    const TLoggerFileReport report(images, ReportValues::All, PcNow);
    const TReportPaths paths = ReportPaths(dir.filePath("demo.txt"));
    TMakePdf pdf;
    // The signer starts with a leftover text to show that Write() clears it for an unsigned
    // report.
    QString failure, signer = "stale";
    QVERIFY2(TReportFiles::Write(report.content, pdf, paths, true, failure, &signer), qPrintable(failure));
    QVERIFY(signer.isEmpty());

    // qpdf checks the structure of the whole file, which reading single pages as text would not
    // do.
    const ToolResult check = Run("qpdf", {"--check", paths.pdf});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    const QString info = Run("pdfinfo", {paths.pdf}).output;
    // Title page, chart page, and 642 values at about 120 a page.
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+8\\n")), qPrintable(info));
    // Printing is allowed, while copying, changing and adding notes are not; pdfinfo lists these
    // rights in one line.
    QVERIFY2(info.contains("print:yes copy:no change:no addNotes:no"), qPrintable(info));
    const QString first = PageText(paths.pdf, 1);
    // The file's time is the clock of a USB logger, read in this computer's zone.
    const int fileOffset = FileTime.offsetFromUtc();
    // The sign is taken separately and the rest from the absolute value, so -12600 s gives "-", 03
    // and 30. Plain division of a negative offset would put a minus into both parts.
    const QString clock = QString("20.11.2024 20:05 (UTC%1%2:%3)")
                              .arg(fileOffset < 0 ? '-' : '+')
                              .arg(qAbs(fileOffset) / 3600, 2, 10, QChar('0'))
                              .arg(qAbs(fileOffset) % 3600 / 60, 2, 10, QChar('0'));
    for (const QString &expected :
         QStringList{"ОТЧЁТ", "Нарушения: ДА", "20.11.2024 20:07 (UTC+05:30)", clock, "ООО «Северфарм»",
                     "ТЕРМОРЕГИСТРАТОР Tevrok-Vialto-USB-A", "fa204517", "все значения",
                     "СТАТИСТИКА ПО СЕССИЯМ", "04.11.2024 08:00"})
        QVERIFY2(first.contains(expected), qPrintable(expected + "\n" + first));
    QVERIFY(first.contains(QRegularExpression("Верхний порог сигнализации: 8.0°C")));
    // The first page ties the text report and the logger file to the PDF.
    QCOMPARE(TReportDigests::PrintedTextSha256(first), TReportDigests::Sha256(ReadFile(paths.text)).toHex());
    QCOMPARE(TReportDigests::PrintedDataSha256(first), TReportDigests::Sha256(ReadFile(archive)).toHex());
    QVERIFY(PageText(paths.pdf, 2).contains("ГРАФИК ТЕМПЕРАТУРЫ"));
    const QString table = PageText(paths.pdf, 3);
    // 642 values at about 120 a page need 6 pages, which with the title and chart pages makes the
    // 8 counted above.
    QVERIFY2(table.contains("АРХИВ") && table.contains("642 значений (6 страниц)"), qPrintable(table));
    QVERIFY(table.contains(QRegularExpression("1\\s+04\\.11\\.2024 08:00\\s+5\\.2")));
}

void TestReports::drawingTellsItsProgressAndStopsWhenCancelled_data()
{
    QTest::addColumn<bool>("cancel"); // at the first page the table tells of
    QTest::newRow("drawn to the end") << false;
    QTest::newRow("cancelled while drawn") << true;
}

// A long archive table tells of each page it draws; a cancel then stops it,
// leaving no file and no failure to report.
void TestReports::drawingTellsItsProgressAndStopsWhenCancelled()
{
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("demo", dir), images), LoggerFileError::None);
    TLoggerFileReport report(images, ReportValues::All, PcNow);
    QVector<int> percents;
    // The guard carries two callbacks into Write(): one receives the percentage, the other is
    // asked whether to stop.
    TReportGuard guard;
    guard.progress = [&percents](int percent) { percents << percent; };
    // Turns true as soon as one percentage has arrived, so the cancel falls in the middle of
    // drawing and not before it.
    guard.cancelled = [&] { return cancel && percents.size() > 0; };
    TMakePdf pdf;
    QString failure;
    const bool written = TReportFiles::Write(report.content, pdf, ReportPaths(dir.filePath("r")), true,
                                             failure, nullptr, guard);
    // A cancelled report returns false like a failed one; the empty failure text is what tells the
    // two apart.
    QCOMPARE(written, !cancel);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(QFile::exists(dir.filePath("r.pdf")), !cancel);
    QCOMPARE(QFile::exists(dir.filePath("r.txt")), !cancel);
    QVERIFY(!percents.isEmpty());
    // The first value comes from the table's drawing, so it lies above the share already spent on
    // composing and well short of the end.
    QVERIFY(percents.first() > TReportFiles::ComposedPercent && percents.first() < 85);
    // Progress may stand still but must not go back.
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    // After a cancel no further page may be told of. Drawn to the end, the table tells of more
    // than four steps, the last being 100.
    if (cancel)
        QCOMPARE(percents.size(), 1);
    else
        QVERIFY2(percents.size() > 4 && percents.last() == 100, qPrintable(QString::number(percents.size())));
}

void TestReports::archivePageCountHolds_data()
{
    QTest::addColumn<QString>("values"); // the basic logger's session, as the simulator's values line
    // A value is followed by its flags and "*count", so this line gives 700 plain rows and 100
    // flagged ones.
    QTest::newRow("one-line rows") << "4.0*700 20.0b*100";
    QTest::newRow("two-line rows") << "4.1eb*700"; // "4.1 ошибка низкий заряд" wraps
    // Rows of one and two lines alternate, so the page count cannot be found by dividing the
    // number of rows by a fixed number per page.
    QTest::newRow("mixed rows") << "4.0*200 20.0b*150 85e*50 4.1eb*50 4.0*250";
    QTest::newRow("one row") << "4.0";
}

// The archive section's "N значений (M страниц)" names the pages its table takes in the PDF.
void TestReports::archivePageCountHolds()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QFETCH(QString, values);
    QTemporaryDir dir;
    // The pattern stops at the end of the line, so only the values are exchanged and the rest of
    // the basic scenario stays.
    const QString text = ScenarioText("basic").replace(QRegularExpression("values = [^\\n]*"), "values = " + values);
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteScenarioArchive("rows", text, dir), images), LoggerFileError::None);
    TLoggerFileReport report(images, ReportValues::All, PcNow);
    TMakePdf pdf;
    QString failure;
    QVERIFY2(TReportFiles::Write(report.content, pdf, ReportPaths(dir.filePath("r")), false, failure),
             qPrintable(failure));
    const QRegularExpression pages("Pages:\\s+(\\d+)\\n");
    const int total = pages.match(Run("pdfinfo", {dir.filePath("r.pdf")}).output).captured(1).toInt();
    // The dots accept whichever kind of blank the PDF text has between the number and the word.
    const QRegularExpression count("(\\d+).значений.\\((\\d+).страниц\\)");
    for (int page = 1; page <= total; ++page) {
        const QRegularExpressionMatch stated = count.match(PageText(dir.filePath("r.pdf"), page));
        // The title and chart pages do not state the count, so the search goes on to the next
        // page.
        if (!stated.hasMatch())
            continue;
        QCOMPARE(stated.captured(1).toInt(), report.archive.ShownValuesCount());
        // The table is the report's last section: it runs from this page to the end.
        QCOMPARE(stated.captured(2).toInt(), total - page + 1);
        return;
    }
    // Without this the test would pass silently when the line is absent from the PDF.
    QFAIL("no page states the archive's page count");
}

void TestReports::pdfContentChoices_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("chartOnly");
    // Also the number of the page whose text is checked against lastPage and absent.
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("lastPage"); // a pattern
    QTest::addColumn<QString>("absent");
    // Without values there is neither chart nor archive table, which leaves the title page.
    QTest::newRow("statistics only") << "demo" << int(ReportValues::None) << false << 1
                                     << "СТАТИСТИКА ПО СЕССИЯМ"
                                     << "ГРАФИК";
    QTest::newRow("chart only") << "demo" << int(ReportValues::All) << true << 2 << "ГРАФИК ТЕМПЕРАТУРЫ"
                                << "АРХИВ";
    // "Нет" must be missing from the table of violations, since each row listed there has one.
    QTest::newRow("violations") << "demo" << int(ReportValues::Violations) << false << 3
                                << "Отображены только значения с нарушением"
                                << "Нет";
    QTest::newRow("profile violations")
        << "profile" << int(ReportValues::Violations) << false << 3 << "17 значений \\(1 страниц\\)"
        << "Нет";
    // The session number is followed directly by the start, so no violation column stands between
    // them.
    QTest::newRow("basic logger: no violation columns")
        << "basic" << int(ReportValues::None) << false << 1 << "№ сессии\\s+Начало"
        << "СТАТИСТИКА ПО НАРУШЕНИЯМ";
}

void TestReports::pdfContentChoices()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QFETCH(QString, scenario);
    QFETCH(int, values);
    QFETCH(bool, chartOnly);
    QFETCH(int, pages);
    QFETCH(QString, lastPage);
    QFETCH(QString, absent);
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive(scenario, dir), images), LoggerFileError::None);
    TLoggerFileReport report(images, ReportValues(values), PcNow);
    // Set after the report is constructed: the content takes the choice from the report's input
    // when the file is written.
    report.input.chartOnly = chartOnly;
    TMakePdf pdf;
    QString failure;
    QVERIFY2(TReportFiles::Write(report.content, pdf, ReportPaths(dir.filePath("r")), false, failure),
             qPrintable(failure));
    // The line break in the pattern keeps a count of 1 from matching 10 or more.
    QVERIFY(Run("pdfinfo", {dir.filePath("r.pdf")})
                .output.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))));
    const QString text = PageText(dir.filePath("r.pdf"), pages);
    QVERIFY2(text.contains(QRegularExpression(lastPage)), qPrintable(text));
    QVERIFY2(!text.contains(absent), qPrintable(text));
    // Without a text report the first page names none, and still the logger data.
    const QString first = PageText(dir.filePath("r.pdf"), 1);
    QVERIFY2(first.contains("SHA-256 текстового отчёта: нет"), qPrintable(first));
    QCOMPARE(TReportDigests::PrintedDataSha256(first), images.fileSha256.toHex());
}

void TestReports::pdfDeviceCells_data()
{
    QTest::addColumn<bool>("clockSet");
    QTest::addColumn<QStringList>("expected");
    // 62976 values at 10 minutes are 629760 minutes, or 437.3 days, printed as 437. The battery's
    // end is 28 days and one hour away and is printed as 28 days.
    QTest::newRow("clock set") << true
                               << QStringList{"62976 значений 437 дней", "01.03.2024 12:00 (UTC+03:00)",
                                              "28 дней"};
    // Without a set clock the battery's remaining days cannot be counted and read "неизвестно";
    // the room for values needs no clock and stays the same.
    QTest::newRow("clock not set") << false
                                   << QStringList{"62976 значений 437 дней", "не установлено (UTC+03:00)",
                                                  "неизвестно"};
}

void TestReports::pdfDeviceCells()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QFETCH(bool, clockSet);
    QFETCH(QStringList, expected);
    HeaderOnly report(ModelNfcAlarm);
    StateStruct &state = report.input.state;
    state.records = 0;
    // Device time is the logger's wall clock: the page shows 12:00 next to UTC+03:00, with the
    // offset not added to the hour.
    state.time = 1709294400; // 01.03.2024 12:00
    // The extra hour shows that a part of a day is dropped and not rounded up.
    state.batteryEnd = state.time + 28 * 86400 + 3600;
    if (!clockSet)
        state.status &= ~StatusClockSet;
    report.input.settings.period = 10;
    report.input.settings.utcHours = 3;
    report.input.settings.utcMinutes = 0;
    QTemporaryDir dir;
    TMakePdf pdf;
    QString failure;
    const TReportContent content(report.input, report.statistics, report.archive);
    QVERIFY2(TReportFiles::Write(content, pdf, ReportPaths(dir.filePath("cells")), false, failure),
             qPrintable(failure));
    const QString text = PageText(dir.filePath("cells.pdf"), 1);
    for (const QString &cell : expected)
        QVERIFY2(text.contains(cell), qPrintable(cell + "\n" + text));
    // The false passed to Write() means that no text report is made, whatever the chosen name.
    QVERIFY(!QFile::exists(dir.filePath("cells.txt")));
}

void TestReports::csvMeasurements()
{
    QTemporaryDir dir;
    TLoggerFileImages images;
    QCOMPARE(ReadArchiveFile(WriteArchive("profile", dir), images), LoggerFileError::None);
    const TLoggerFileReport report(images, ReportValues::All, PcNow);
    // Lines end in CR LF and are split at LF, which leaves the \r at the end of each expected
    // line.
    const QList<QByteArray> lines =
        MeasurementsCsv(report.values, images.settings, images.state.model).split('\n');
    QCOMPARE(lines.first(),
             QByteArray("session,time,temperature_c,sensor_error,violation,violated_ranges\r"));
    // Times carry the logger's own offset from its settings, here -03:30, and not that of the
    // computer.
    QCOMPARE(lines[1], QByteArray("1,2024-06-01T08:30:00-03:30,5.0,0,0,\r"));
    // The last column names the violated range: 1 in this row and 3 in the later one at 1.5
    // degrees.
    QCOMPARE(lines[9], QByteArray("2,2024-06-02T08:00:00-03:30,6.0,0,1,1\r"));
    QCOMPARE(lines[15], QByteArray("2,2024-06-02T09:30:00-03:30,1.5,0,1,3\r"));
    // A row with a sensor error is listed with its value but is not counted as a violation.
    QCOMPARE(lines[17], QByteArray("2,2024-06-02T10:00:00-03:30,4.0,1,0,\r"));
    // The heading, 17 values and the empty piece that split() leaves behind the last line end.
    QCOMPARE(lines.size(), 1 + 17 + 1);
    QVERIFY(lines.last().isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
