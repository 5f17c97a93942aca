// What the reports say about awkward archives: the session still recorded,
// times the computer's zone skips, no violation to list, blocks that cannot
// be shown, values that fill their column, and a USB logger's clock. Runs
// under TZ=Europe/Berlin, where 30.03.2025 02:00-02:59 does not exist.

#include "LoggerFixtures.h"
#include "PdfTools.h"
#include "TestSupport.h"

#include "reports/LoggerFileReports.h"
#include "model/ModelCodes.h"
#include "reports/TMakePdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace LoggerFixtures;
using namespace PdfTools;
using namespace VialtoDataStruct;

namespace {
// The time the reports are made, passed in with a fixed offset of UTC+02:00 so that the texts do
// not depend on the day the test runs.
const QDateTime PcNow(QDate(2025, 3, 31), QTime(9, 0), Qt::OffsetFromUTC, 2 * 3600);

// Builds the device time from a bare date and time with no zone, which is what lets a fixture name
// 30.03.2025 02:00, an hour the computer's own zone lacks.
DeviceTime At(int year, int month, int day, int hour, int minute)
{
    DeviceTime time = 0;
    DateTimeToDeviceTime(DeviceDateTime(QDate(year, month, day), QTime(hour, minute)), time);
    return time;
}

// The blocks of an archive, as cases name them.
enum class Archive
{
    RunningAfterClosedStatistics,
    InDaylightSavingGap,
    NoViolation,
    LeftOutBlocks,
    NegativeMinimum,
    RemarksFourColumns,
    RemarksThreeColumns,
};

// Load() takes the file header from the model and writes the blocks in the order given here, so
// the order in a fixture is the order in the file.
struct Fixture
{
    quint32 model;
    QVector<ArcBlock> blocks;
};

// The count is raised before Seal(), so the block is left out for its number of values and not for
// its checksum; the left-out case expects one block under each of these two reasons.
ArcBlock Overfull(quint32 model)
{
    ArcBlock block = DataBlock(model, 1, At(2025, 1, 10, 8, 0), 10, 5);
    block.recordCount = 124; // one more than a two-byte block holds
    Seal(block);
    return block;
}

// The session number also decides whether the statistics are closed: SessionInProgress makes them
// open. The count stays 4 whatever the data holds, so a total of 7 in a report can only come from
// the data blocks.
Statistics SessionStatistics(quint32 session, DeviceTime start, DeviceTime end, float tMin)
{
    Statistics s;
    s.session = session;
    s.sessionStart = start;
    s.sessionEnd = end;
    s.closed = session != SessionInProgress;
    s.valuesCount = 4;
    s.tMin = tMin;
    s.tMax = 5;
    s.tAvg = 4;
    s.mkt = 4;
    return s;
}

// Values are 10 minutes apart, so four values span 1800 s and three span 1200 s; the ends given to
// SessionStatistics() follow from that.
Fixture FixtureOf(Archive archive)
{
    const DeviceTime january = At(2025, 1, 10, 8, 0);
    const DeviceTime gap = At(2025, 3, 30, 2, 0);
    switch (archive) {
    // The second statistics block carries SessionInProgress in place of a number. The report has
    // to find the number 2 in the data block that starts a day later, at january + 86400, and ends
    // at january + 87600, which is 08:20.
    case Archive::RunningAfterClosedStatistics:
        // The logger files the statistics behind all data.
        return {ModelUsbAlarm,
                {DataBlock(ModelUsbAlarm, 1, january, 10, 4),
                 DataBlock(ModelUsbAlarm, 2, january + 86400, 10, 3),
                 StatisticsBlock(SessionStatistics(1, january, january + 1800, 4)),
                 StatisticsBlock(SessionStatistics(SessionInProgress, january + 86400, january + 87600, 4))}};
    // The values stand at 02:00, 02:10, 02:20 and 02:30, so the whole session lies in the hour the
    // zone skips.
    case Archive::InDaylightSavingGap:
        return {
            ModelUsb,
            {DataBlock(ModelUsb, 1, gap, 10, 4), StatisticsBlock(SessionStatistics(1, gap, gap + 1800, 4))}};
    case Archive::NoViolation:
        return {ModelUsbAlarm, {DataBlock(ModelUsbAlarm, 1, january, 10, 3)}};
    // One good block of three values, one with a broken checksum and one with too high a count:
    // the good one must still be shown beside the two left out.
    case Archive::LeftOutBlocks:
        return {ModelUsbAlarm,
                {DataBlock(ModelUsbAlarm, 1, january, 10, 3),
                 DataBlock(ModelUsbAlarm, 1, january + 1800, 10, 120, Record(), Crc::Broken),
                 Overfull(ModelUsbAlarm)}};
    case Archive::NegativeMinimum:
        return {ModelUsb,
                {DataBlock(ModelUsb, 1, january, 10, 4, Record{RawOf(-50)}),
                 StatisticsBlock(SessionStatistics(1, january, january + 1800, -50))}};
    // Both cases share the records built below the switch and differ only in the model, which
    // decides the columns of the archive table.
    case Archive::RemarksFourColumns:
    case Archive::RemarksThreeColumns:
        break;
    }
    // The longest remarks of the archive table's temperature cells.
    const quint32 model = archive == Archive::RemarksFourColumns ? ModelUsbAlarm : ModelUsb;
    // Three of the four records set the second flag and one of these sets the first as well, which
    // gives the three "заряд" and the one "ошибка" that pdfReport_data() looks for.
    return {model,
            {DataBlock(
                model, 1, january, 10,
                {Record{700, false, true}, Record{0, true, true}, Record{700}, Record{700, false, true}})}};
}

// Keeps the folder alive together with the images, because QTemporaryDir deletes its files when
// destroyed and pdfReport() writes its PDF there too.
struct Loaded
{
    QTemporaryDir dir;
    TLoggerFileImages images;
};

// ARCHIVE.BIN of the fixture, last written at fileTime, read as a USB load.
void Load(const Fixture &fixture, Loaded &loaded, const QDateTime &fileTime, bool clockSet = true)
{
    FileHeader header = HeaderFor(fixture.model);
    // Clearing this bit makes the header say that the logger's clock was not set, which
    // defaultNameInTheGap() needs.
    if (!clockSet)
        header.status &= ~StatusClockSet;
    const QString path = loaded.dir.filePath("ARCHIVE.BIN");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(ArchiveBin(header, fixture.blocks)) > 0);
    // Qt sets a file's time only while the file is open, so this has to come before close().
    QVERIFY(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(ReadArchiveFile(path, loaded.images), LoggerFileError::None);
}

// 14:05 UTC in January is 15:05 in Berlin at UTC+01:00, while PcNow has +02:00. A report that used
// today's offset for the file's time would show a different hour.
const QDateTime WinterFileTime(QDate(2025, 1, 15), QTime(14, 5), Qt::UTC);
} // namespace

// Lets Archive travel through addColumn() and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Archive)

class TestReportResults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textReport_data();
    void textReport();
    void defaultNameInTheGap();
    void pdfReport_data();
    void pdfReport();
};

// Qt Test runs this first and skips the test functions when it fails, so a wrong zone shows up as
// one clear message.
void TestReportResults::initTestCase()
{
    // The fixtures only show their faults where the gap exists.
    QVERIFY2(!QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::LocalTime).isValid(),
             "the test must run under TZ=Europe/Berlin");
}

void TestReportResults::textReport_data()
{
    QTest::addColumn<Archive>("archive");
    // ReportValues travels as an int and is cast back in textReport().
    QTest::addColumn<int>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    // The total of 7 is 4 values of session 1 and 3 of session 2. The absent line is the row that
    // would appear if the running session were numbered 1.
    QTest::newRow("the session recorded has the number of its data")
        << Archive::RunningAfterClosedStatistics << int(ReportValues::All)
        << QStringList{"Записано: 2 сессий, 7 значений всего", "\n  1  10.01.2025 08:00  10.01.2025 08:30",
                       "\n  2  11.01.2025 08:00  11.01.2025 08:20", "\n  2  4.0 ", "\n2\t11.01.2025 08:00\t"}
        << QStringList{"\n  1  11.01.2025"};
    // The absent text is a session number followed by blanks, as a row would look whose times came
    // out empty.
    QTest::newRow("times the computer's zone skips")
        << Archive::InDaylightSavingGap << int(ReportValues::All)
        << QStringList{"\n  1  30.03.2025 02:00  30.03.2025 02:30", "\n1\t30.03.2025 02:00\t",
                       "\n1\t30.03.2025 02:30\t"}
        << QStringList{"  1      "};
    QTest::newRow("values with violations, none violating")
        << Archive::NoViolation << int(ReportValues::Violations)
        << QStringList{"\nАРХИВ\nОтображены только значения с нарушением\nЗначений с нарушением нет\n"
                       "Сес.\t Дата время\t\tT,°C\tНаруш.\n"}
        << QStringList{"\n1\t10.01.2025"};
    // The 127 values are 3 of the good block and 124 claimed by the overfull one; the 120 value of
    // the broken block adds nothing. Only the 3 are shown.
    QTest::newRow("blocks left out are counted")
        << Archive::LeftOutBlocks << int(ReportValues::All)
        << QStringList{"Записано: 1 сессий, 127 значений всего, \n3 значений отображено (0 страниц)\n"
                       "Не показано блоков архива: 1 (ошибка контрольной суммы), 1 (значений больше, чем "
                       "вмещает блок)\n"}
        << QStringList{};
    // "-50.0" takes five characters, so a blank must still part it from the session number.
    QTest::newRow("a minimum that fills its column")
        << Archive::NegativeMinimum << int(ReportValues::None)
        << QStringList{"\n  1 -50.0    5.0    4.0    4.0  \n"} << QStringList{"1-50.0"};
    QTest::newRow("a whole archive says nothing of left-out blocks")
        << Archive::NoViolation << int(ReportValues::All) << QStringList{"\n1\t10.01.2025 08:00\t"}
        << QStringList{"Не показано блоков"};
}

void TestReportResults::textReport()
{
    QFETCH(Archive, archive);
    QFETCH(int, values);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    Loaded loaded;
    Load(FixtureOf(archive), loaded, WinterFileTime);
    const TLoggerFileReport report(loaded.images, ReportValues(values), PcNow);
    const QString text = report.content.Text();
    // A failure prints the missing line and then the whole report, so the cause can be read from
    // the test log.
    for (const QString &line : expected)
        QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
    for (const QString &line : absent)
        QVERIFY2(!text.contains(line), qPrintable(line + "\n---\n" + text));
}

void TestReportResults::defaultNameInTheGap()
{
    // Without a set clock the name takes the last value's time, which the computer's zone skips.
    Loaded loaded;
    Load(FixtureOf(Archive::InDaylightSavingGap), loaded, WinterFileTime, false);
    const TLoggerFileReport report(loaded.images, ReportValues::All, PcNow);
    // The last of four values is 30 minutes after 02:00, hence 023000. The file's own time would
    // have given 15012025 instead.
    QCOMPARE(report.content.DefaultName(), QStringLiteral("f0000123_30032025_023000"));
}

void TestReportResults::pdfReport_data()
{
    QTest::addColumn<Archive>("archive");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("expected"); // patterns
    // Patterns join the cells with \s+ because the blanks between columns in text taken from a PDF
    // depend on the layout.
    QTest::newRow("results and sessions in the gap")
        << Archive::InDaylightSavingGap << 1
        << QStringList{"30\\.03\\.2025 02:00\\s+30\\.03\\.2025 02:30\\s+1\\s+4",
                       "1\\s+30\\.03\\.2025 02:00\\s+30\\.03\\.2025 02:30"};
    QTest::newRow("chart labels in the gap")
        << Archive::InDaylightSavingGap << 2 << QStringList{"02:00", "30\\.03\\.25", "Сессия №1"};
    // The pattern starts at a line break so that the 2 is the first cell of its row and not the
    // tail of another number.
    QTest::newRow("the session recorded, on the chart and in the tables")
        << Archive::RunningAfterClosedStatistics << 1
        << QStringList{"\\n\\s*2\\s+Нет\\s+11\\.01\\.2025 08:00"};
    QTest::newRow("blocks left out")
        << Archive::LeftOutBlocks << 1
        << QStringList{"Не показано блоков архива: 1 \\(ошибка контрольной суммы\\), 1 \\(значений больше, "
                       "чем вмещает блок\\)"};
    QTest::newRow("a USB logger's clock in the computer's zone")
        << Archive::NoViolation << 1 << QStringList{"15\\.01\\.2025 15:05 \\(UTC\\+01:00\\)"};
    // Three values have a remark, one of them two; a cut one would lose its last word.
    QTest::newRow("remarks whole, four columns")
        << Archive::RemarksFourColumns << 3 << QStringList{"(заряд[\\s\\S]*){3}", "ошибка"};
    QTest::newRow("remarks whole, three columns")
        << Archive::RemarksThreeColumns << 3 << QStringList{"(заряд[\\s\\S]*){3}", "ошибка"};
}

void TestReportResults::pdfReport()
{
    REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                           "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
    QFETCH(Archive, archive);
    QFETCH(int, page);
    QFETCH(QStringList, expected);
    Loaded loaded;
    Load(FixtureOf(archive), loaded, WinterFileTime);
    const TLoggerFileReport report(loaded.images, ReportValues::All, PcNow);
    TMakePdf pdf;
    QString failure;
    const TReportPaths paths = ReportPaths(loaded.dir.filePath("report"));
    // The false argument asks for the PDF alone, without a text report beside it.
    QVERIFY2(TReportFiles::Write(report.content, pdf, paths, false, failure), qPrintable(failure));
    const QString text = PageText(paths.pdf, page);
    for (const QString &pattern : expected)
        QVERIFY2(text.contains(QRegularExpression(pattern)), qPrintable(pattern + "\n---\n" + text));
}

QTEST_MAIN(TestReportResults)
#include "tst_reportresults.moc"
