// The window's report made from copies of the session's data and the report
// choices: its sections come from the images, never from the views; its name
// needs no report built; it prints the digest of the data it was made from.

#include "LoggerFixtures.h"

#include "reports/ReportSigning.h"
#include "reports/SessionReport.h"

#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
constexpr DeviceTime T = 1709294400; // 2024-03-01 12:00
// Passed to each report instead of the machine's clock, so results do not change from run to run.
// It lies about 306 days after T.
const QDateTime PcNow = QDateTime::fromSecsSinceEpoch(1735725600);

// Packs blocks into an archive image as the session would hold it. The list must be no longer than
// image->blocks.
std::shared_ptr<const ArcStruct> Image(const QVector<ArcBlock> &blocks)
{
    auto image = std::make_shared<ArcStruct>();
    for (int i = 0; i < blocks.size(); ++i)
        image->blocks[i] = blocks[i];
    image->count = blocks.size();
    return image;
}

// Builds the session's data from raw blocks, decoding statistics and values from images so the
// tests cover that path too. The dropped block count, shown bytes and file time flag keep their
// defaults; digestOfTheData sets them itself.
TSessionReportData Data(quint32 model, const QVector<ArcBlock> &archive, const QVector<ArcBlock> &statistics)
{
    TSessionReportData data;
    data.state = State(model);
    data.settings = Settings(model);
    data.archive = Image(archive);
    // The statistics image is a temporary that lives until the end of this statement; only the
    // decoded sessions are kept.
    data.sessions = std::make_shared<const QVector<SessionStatistics>>(DecodeStatistics(*Image(statistics)));
    // Reads data.archive, so it must come after the image is assigned.
    data.values = std::make_shared<const QVector<ArchiveValue>>(ArchiveValues(*data.archive, model));
    return data;
}

TReportChoice Choice(const ReportFilter &filter = {}, const QString &note = {})
{
    TReportChoice choice;
    choice.filter = filter;
    choice.note = note;
    choice.storeModes = TStoreModes::Texts();
    return choice;
}

QString Text(TReportSection &section)
{
    QString text;
    QTextStream stream(&text);
    section.WriteTextReport(stream);
    stream.flush();
    return text;
}
} // namespace

// Each test builds data with Data, makes a TSessionReport from it and looks at one side of the
// result: the text of a section, the section that content draws on, the default name, or the
// recorded input.
class TestSessionReport : public QObject
{
    Q_OBJECT
private slots:
    void archiveSectionFromTheImage();
    void statisticsSectionFromTheImage();
    void spanAndCountOfTheValues();
    void nameWithoutBuilding_data();
    void nameWithoutBuilding();
    void digestOfTheData();
};

void TestSessionReport::archiveSectionFromTheImage()
{
    // One block of session 3 with a value every 10 minutes from T. Raw 700 prints as 20.0 and 800
    // as 30.0, which fits raw / 10 - 50; the second value carries a violation.
    const TSessionReportData data =
        Data(ModelNfcAlarm, {DataBlock(ModelNfcAlarm, 3, T, 10, {{700}, {800, false, false, 2}})}, {});
    const QString header = "\nАРХИВ\nСес.\t Дата время\t\tT,°C\tНаруш.\n";
    TSessionReport all(data, Choice(), PcNow, QString());
    QCOMPARE(Text(all.archive),
             header + "3\t01.03.2024 12:00\t20.0  \tНет\t\n3\t01.03.2024 12:10\t30.0  \tДа\t\n");

    // The values the filter keeps, under the note.
    ReportFilter violations;
    violations.violationsOnly = true;
    // The semicolon in the note splits it into two printed lines, A and B.
    TSessionReport kept(data, Choice(violations, "A;B"), PcNow, QString());
    QCOMPARE(Text(kept.archive),
             "\nАРХИВ\nA\nB\nСес.\t Дата время\t\tT,°C\tНаруш.\n3\t01.03.2024 12:10\t30.0  \tДа\t\n");
    // The chart and the counts still take every value.
    QCOMPARE(kept.archive.ShownValuesCount(), 2);
}

void TestSessionReport::statisticsSectionFromTheImage()
{
    Statistics profile;
    profile.session = 4;
    profile.sessionStart = T;
    profile.sessionEnd = T + 600;
    profile.closed = 0;
    profile.tMin = 2.5;
    // 9.25 is exact in binary, so it is a true half at one decimal, and the expected 9.3 pins down
    // that it rounds up.
    profile.tMax = 9.25f;
    profile.tAvg = 5;
    profile.mkt = 5.5;
    profile.valuesCount = 10;
    // Starts at 12:02 and lasts 45 minutes. The profile index counts from 0, so 2 prints as
    // profile 3.
    profile.violations << Violation(T + 120, 45, 2);
    // Only the times and the count are set: the temperatures print as 0.0, and without violations
    // the session shows "Нет". It ends 25 hours after T, at 13:00 the next day.
    Statistics later;
    later.session = 5;
    later.sessionStart = T + 86400;
    later.sessionEnd = T + 90000;
    later.valuesCount = 25;
    TSessionReport report(Data(ModelNfcProfile, {}, {StatisticsBlock(profile), StatisticsBlock(later)}),
                          Choice(), PcNow, QString());
    // Compared as lists of lines, so a failure names the first line that differs instead of
    // printing the whole text.
    QCOMPARE(Text(report.statistics).split('\n'),
             QString("\nДАННЫЕ ПО СЕССИЯМ\nCес.      Начало          Окончание       Наруш.\n"
                     "  4  01.03.2024 12:00  01.03.2024 12:10  Да\n"
                     "  5  02.03.2024 12:00  02.03.2024 13:00  Нет\n"
                     "\nСТАТИСТИКА ПО СЕССИЯМ, °C\nСес. Tмин   Tмакс  Tсред  СКТ\n"
                     "  4  2.5    9.3    5.0    5.5  \n"
                     "  5  0.0    0.0    0.0    0.0  \n"
                     "\nСТАТИСТИКА ПО НАРУШЕНИЯМ\nДата время       Cес. Профиль Длит.,мин.\n"
                     "01.03.2024 12:02  4  3       45 \n")
                 .split('\n'));
    QCOMPARE(report.statistics.FirstShownStart(), DeviceTimeToDateTime(T));
    QCOMPARE(report.statistics.LastShownEnd(), DeviceTimeToDateTime(T + 90000));
    // The counts of both sessions are added: 10 + 25.
    QCOMPARE(report.statistics.ShownValuesCount(), 35);
    // Without archive values the report counts the statistics' values.
    QCOMPARE(&report.content.Source(), static_cast<TReportSection *>(&report.statistics));

    TSessionReport quiet(Data(ModelNfcProfile, {}, {StatisticsBlock(Statistics())}), Choice(), PcNow,
                         QString());
    // The search is case-sensitive, so the column heading "Наруш." does not match; only the title
    // of the violations table would.
    QVERIFY(!Text(quiet.statistics).contains("НАРУШЕНИЯМ"));
}

void TestSessionReport::spanAndCountOfTheValues()
{
    // Blocks of 123 and 121 values, the second a day later at 5 minute steps. Statistics are
    // present too, so content has to choose between two sources.
    TSessionReport report(
        Data(ModelNfc, {DataBlock(ModelNfc, 1, T, 10, 123), DataBlock(ModelNfc, 2, T + 86400, 5, 121)},
             {StatisticsBlock(1)}),
        Choice(), PcNow, QString());
    QCOMPARE(report.archive.ShownValuesCount(), 244);
    QCOMPARE(report.archive.FirstShownStart(), DeviceTimeToDateTime(T));
    // 121 values span 120 steps of 300 seconds, so the last one falls 10 hours after the second
    // block starts.
    QCOMPARE(report.archive.LastShownEnd(), DeviceTimeToDateTime(T + 86400 + 120 * 300));
    // Compares addresses, to show that content uses this very section. The cast gives both sides
    // the same pointer type, as QCOMPARE requires.
    QCOMPARE(&report.content.Source(), static_cast<TReportSection *>(&report.archive));

    TSessionReport none(Data(ModelNfc, {}, {}), Choice(), PcNow, QString());
    QCOMPARE(none.archive.ShownValuesCount(), 0);
    // With neither values nor sessions content still has a source, and an invalid end time says
    // that it is empty.
    QVERIFY(!none.content.Source().LastShownEnd().isValid());
}

void TestSessionReport::nameWithoutBuilding_data()
{
    // The rows give the order of preference for the time in the name: the logger's clock if set,
    // else the last value, else the end of the last session. Values are present in the first row
    // and go unused; in the second they win although the session ends later.
    QTest::addColumn<bool>("clockSet");
    QTest::addColumn<bool>("withValues");
    QTest::addColumn<QString>("name");
    QTest::newRow("logger clock") << true << true << "f0000123_01032024_120000";
    // Seconds of the last value, as the report program names it.
    QTest::newRow("last value") << false << true << "f0000123_01032024_135037";
    QTest::newRow("last session") << false << false << "f0000123_02032024_130000";
}

void TestSessionReport::nameWithoutBuilding()
{
    QFETCH(bool, clockSet);
    QFETCH(bool, withValues);
    QFETCH(QString, name);
    Statistics session;
    session.session = 1;
    session.sessionStart = T;
    session.sessionEnd = T + 90000;
    QVector<ArcBlock> archive;
    // Twelve values span 11 steps of 10 minutes, 1:50 after T + 37 seconds. The odd seconds show
    // that the name keeps them.
    if (withValues)
        archive << DataBlock(ModelNfc, 1, T + 37, 10, 12); // the last at 13:50:37
    TSessionReportData data = Data(ModelNfc, archive, {StatisticsBlock(session)});
    // Clears this one flag and leaves the rest of the status as the fixture set it.
    if (!clockSet)
        data.state.status &= ~StatusClockSet;
    TSessionReport report(data, Choice(), PcNow, QString());
    QCOMPARE(report.content.DefaultName(), name);
    // The name is worked out twice, from the bare data and by the built report, and the two must
    // agree.
    QCOMPARE(SessionReportName(data), report.content.DefaultName());
}

void TestSessionReport::digestOfTheData()
{
    TSessionReportData data =
        Data(ModelNfcAlarm, {DataBlock(ModelNfcAlarm, 1, T, 10, 5)}, {StatisticsBlock(1)});
    // Expected back as leftOut.badCrc in the report's input.
    data.droppedBlocks = 2;
    {
        // A download: the digest of what "SAVE DATA" writes; the blocks its CRC left out are counted.
        data.shownBytes =
            EncodeSavedNfcDownload(data.settings, data.state, *data.archive, *Image({StatisticsBlock(1)}));
        TSessionReport report(data, Choice(), PcNow, QStringLiteral("12:abcd"));
        QCOMPARE(report.input.dataSha256, TReportDigests::Sha256(data.shownBytes));
        QCOMPARE(report.input.leftOut.badCrc, 2);
        QCOMPARE(report.input.libraryHead, QStringLiteral("12:abcd"));
        QVERIFY(!report.input.clockIsFileTime);
    }
    // A logger file: its own bytes, read once by the session; none shown, no digest.
    const QByteArray bytes = Bytes(*data.archive).left(4096);
    // The same data object is reused, so what the download case set has to be replaced before the
    // file case.
    data.droppedBlocks = 0;
    data.shownBytes = bytes;
    data.clockIsFileTime = true;
    TSessionReport file(data, Choice(), PcNow, QString());
    QCOMPARE(file.input.dataSha256, TReportDigests::Sha256(bytes));
    QVERIFY(file.input.clockIsFileTime);
    data.shownBytes.clear();
    // With no bytes the digest must stay empty; hashing an empty array would still give 32 bytes
    // and look like a real digest.
    QVERIFY(TSessionReport(data, Choice(), PcNow, QString()).input.dataSha256.isEmpty());
}

// Runs the private slots in the order they are declared, with a GUI application object when Qt's
// GUI modules are linked in.
QTEST_MAIN(TestSessionReport)
#include "tst_sessionreport.moc"
