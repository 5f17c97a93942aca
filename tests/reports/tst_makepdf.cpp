/*
 * Draws PDF reports through TMakePdf into a temporary folder, then reads them back with qpdf,
 * pdfinfo and pdftotext to compare text, layout, page counts and encryption. Free helpers supply
 * texts, draw tables and charts, make archive values and turn a page into words with boxes; the
 * test slots combine them, often over data rows. A document goes through BeginDocument(), the
 * drawing calls, then SaveDocument() or DiscardDocument(). Drawing heights count up from the
 * page's bottom while the boxes read back count down from its top, so layout checks convert with
 * the page height of 1410. The last slots load report settings from INI files.
 */
#include "PdfTools.h"
#include "TestSupport.h"
#include "model/DeviceTime.h"
#include "reports/PdfChartData.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <cmath>

using namespace PdfTools;

namespace {
// The engine draws texts it is given; these stand for the report's own.
struct Texts
{
    // Russian() and English() fill this struct by position. A member added or moved here must
    // change there in the same order; these are all strings, so a swapped pair would still
    // compile.
    QString title, subtitle, section, header1, header2, twoLine, chartTitle, axis;
    QStringList valueHeader;
};

Texts Russian()
{
    return {"ТЕРМОРЕГИСТРАТОР Tevrok-Vialto-NFC-A",
            "fa000123",
            "НАСТРОЙКИ",
            "Время_задержки_старта",
            "Тип старта",
            "по времени:\n01.03.2024 08:00",
            "ГРАФИК ТЕМПЕРАТУРЫ",
            "Температура,°C",
            {"№ сессии", "Дата время", "T,°C", "Нарушения"}};
}

Texts English()
{
    // The subtitle equals the Russian one, because tablesDocument() searches for the literal
    // "(fa000123)" in both languages.
    return {"DATALOGGER Tevrok-Vialto-NFC-A",
            "fa000123",
            "SETTINGS",
            "Start_delay_time",
            "Start type",
            "by time:\n01.03.2024 08:00",
            "TEMPERATURE CHART",
            "Temperature,°C",
            {"Session No", "Date time", "T,°C", "Violations"}};
}

// Given in 0..255; the table calls take parts of one, hence redF() and its kin, 216 becoming about
// 0.847. Plain rows pass 1, 1, 1 for white.
const QColor HeaderCyan(216, 255, 251);

TReportDeployment WithPassword(const QByteArray &password)
{
    // The other settings keep their defaults, so a test using this differs from a plain
    // TReportDeployment in the owner password alone.
    TReportDeployment deployment;
    deployment.ownerPassword = password;
    return deployment;
}

// The header of both columns, side by side.
void HeaderRows(TMakePdf &pdf, const Texts &texts)
{
    // Adding a row moves Y down, so the height is kept and set again for the second column.
    // Without that its header would stand one row lower. On return Y is below both headers.
    const double top = pdf.Y();
    for (int column = 0; column < 2; ++column) {
        pdf.SetY(top);
        pdf.AddTableRow(texts.valueHeader, {0, 160}, 18, column, 2, 1, HeaderCyan.redF(), HeaderCyan.greenF(),
                        HeaderCyan.blueF());
    }
}

// A settings-like table, then a two-column value table over three pages,
// continuing as the archive table does.
void DrawTables(TMakePdf &pdf, const Texts &texts, int values)
{
    // Heights follow from the font: a row takes lines * size + 5, so 23 for a title or header at
    // 18, 21 for a value at 16 and 37 for the two-line row. Rows may go down to y 50.
    // rowMovesToANewPage() checks these numbers.
    pdf.NewPage();
    pdf.AddSectionTitle(texts.section, 18);
    pdf.AddTableRow({texts.header1, texts.header2}, {}, 18, 0, 1, 1, HeaderCyan.redF(), HeaderCyan.greenF(),
                    HeaderCyan.blueF());
    // The line count of 2 makes room for the line break inside twoLine; a single-line row passes 1
    // in that place.
    pdf.AddTableRow({"10мин.", texts.twoLine}, {}, 16, 0, 1, 2, 1, 1, 1);

    int column = 0;
    HeaderRows(pdf, texts);
    // Taken after the headers, so that the second column's values start level with the first
    // column's and do not cover its header.
    double columnTop = pdf.Y();
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < values; ++i) {
        const QStringList cells{"1", start.addSecs(600 * i).toString("dd.MM.yyyy hh:mm"),
                                QString::number(4 + (i % 30) * 0.1, 'f', 1) + "  ", i % 7 ? "Нет" : "Да"};
        // AddTableRow() returns true once the row it has drawn leaves no room for another in the
        // column. The row itself is already on the page, so only the position for the next value
        // has to change.
        if (!pdf.AddTableRow(cells, {0, 160}, 16, column, 2, 1, 1, 1, 1))
            continue;
        if (column == 0) {
            column = 1;
            // The first column is full: go back up to where its values began and go on in the
            // second column of the same page.
            pdf.SetY(columnTop);
        } else {
            column = 0;
            pdf.NewPage();
            HeaderRows(pdf, texts);
            // The start differs between pages. On the first the settings table pushes it down to
            // 1360 - 23 - 23 - 37 - 23 = 1254, on later ones it is 1360 - 23 = 1337, so a value
            // kept from the first page would leave a gap.
            columnTop = pdf.Y();
        }
    }
}

// 300 values of two sessions of an alarm logger, a day and a half long,
// with three sensor errors and ten values on a low battery.
void DrawChart(TMakePdf &pdf, const Texts &texts, float alarmHigh, float alarmLow)
{
    // Must come before the chart is drawn, as DrawChart() takes no thresholds itself. The last
    // field is true for the upper threshold and false for the lower; 0 is the range number, which
    // the profile thresholds further down count from 1.
    pdf.SetChartThresholds({{alarmHigh, 0, true}, {alarmLow, 0, false}});
    TPdfAxis axis;
    axis.name = texts.axis;
    // With a range of 14 the axis ends at 12. chartDocument() expects labels from -2 to 10, so the
    // upper end carries none.
    axis.minimum = -2;
    axis.range = 14;
    axis.step = 2;
    // UTC keeps the times printed in the chart independent of the time zone of the machine that
    // runs the test.
    const qint64 start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    QVector<ArchiveValue> values;
    for (int i = 0; i < 300; ++i) {
        ArchiveValue value{};
        // Session 2 starts at value 120, which is 120 * 10 minutes = 20 hours after 01.03.2024
        // 08:00. That gives the caption "02.03.24 04:00" which chartDocument_data() expects.
        value.session = i < 120 ? 1 : 2;
        value.time = DeviceTime(start + 600 * i);
        // The wave runs between 1 and 9 and so crosses thresholds of 8 and 2. Values 201 to 209
        // get 12 more, which puts them at about 13.6 to 14.7, above the axis end of 12: the curve
        // has to cope with values off the scale.
        value.celsius = 5 + 4 * std::sin(i / 20.0) + (i > 200 && i < 210 ? 12 : 0);
        value.sensorError = i >= 60 && i < 63;
        value.lowBattery = i >= 250 && i < 260;
        values << value;
    }
    pdf.DrawChart(16, texts.chartTitle, axis, ChartPoints(values, {}));
}

// The values of a logger from 10.03.2025 13:30, five minutes apart, rising
// from `from` to `to`; the sessions start at the given values.
QVector<ArchiveValue> Archive(int count, double from, double to, const QVector<int> &sessionStarts,
                              const QVector<int> &sensorErrors, const QVector<int> &lowBattery)
{
    // Captions expected by the tests are counted from here: value 30 is 30 * 5 minutes later, at
    // 16:00, and value 33 at 16:15.
    const qint64 start = QDateTime(QDate(2025, 3, 10), QTime(13, 30), Qt::UTC).toSecsSinceEpoch();
    QVector<ArchiveValue> values;
    for (int i = 0; i < count; ++i) {
        ArchiveValue value{};
        value.slot = i / 100;
        // Counts the session starts at or before i, so sessions number from 1. With starts {0, 30,
        // 33}, value 29 is in session 1, value 30 in session 2 and value 33 in session 3. The
        // starts must be in ascending order for upper_bound, and the first must be 0 or the
        // leading values get session 0.
        value.session =
            quint32(std::upper_bound(sessionStarts.begin(), sessionStarts.end(), i) - sessionStarts.begin());
        value.time = DeviceTime(start + i * 300);
        value.sensorError = sensorErrors.contains(i);
        value.lowBattery = lowBattery.contains(i);
        // A failed sensor gets a reading far above the others, so an axis that took it in would
        // show at once in the tick values. The rest rise in count - 1 equal steps, which makes the
        // last value equal `to`.
        value.celsius = value.sensorError ? 154.7 : from + (to - from) * i / (count - 1);
        values << value;
    }
    return values;
}

struct Word
{
    QRectF box; // from the page's top-left corner, y down
    QString text;
};

// The words of a page with their boxes, as pdftotext finds them.
QVector<Word> PageWords(const QString &path, int page)
{
    // Asks for this one page, numbered from 1. Should the tool give no usable output, nothing
    // matches below and the result is empty, which ChartLayoutFault() then reports as a missing
    // axis title.
    const QString html =
        Run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"})
            .output;
    static const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                         "yMax=\"([\\d.]+)\">([^<]*)</word>");
    QVector<Word> words;
    // The boxes are taken over as pdftotext gives them, in points from the top. To compare with a
    // height used in drawing, subtract that height from 1410.
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words << Word{QRectF(topLeft, bottomRight), m.captured(5)};
    }
    return words;
}

// What a chart page must keep: everything below the title band within the
// frame (x 50..950, y down to 1410 - 632), and the rotated axis title clear
// of every tick label (the numbers left of the plot). The fault, or nothing;
// ticks gets the tick values in ascending order.
QString ChartLayoutFault(const QString &path, int page, const QString &axisTitle, QVector<double> &ticks)
{
    // A little slack for the font's rounded boxes.
    const QRectF frame =
        QRectF(QPointF(50, 1410 - 1337), QPointF(950, 1410 - 632)).adjusted(-0.5, 0, 0.5, 0.5);
    // Stays null until the title is found, which is how a missing title is told apart after the
    // loop.
    QRectF title;
    QVector<QRectF> tickBoxes;
    // Stops at the first word outside the frame, and then ticks is neither complete nor sorted;
    // callers must look at the returned text before they use it. Values are appended, so ticks has
    // to be empty on entry.
    for (const Word &word : PageWords(path, page)) {
        if (word.box.top() < frame.top())
            continue; // the header line and the chart title band
        if (!frame.contains(word.box))
            return QString("\"%1\" outside the frame at x %2..%3, y %4..%5")
                .arg(word.text)
                .arg(word.box.left())
                .arg(word.box.right())
                .arg(word.box.top())
                .arg(word.box.bottom());
        bool number = false;
        const double value = word.text.toDouble(&number);
        // The title is compared with single words, so it must contain no space: "Температура,°C"
        // is one word to pdftotext, while a title of two words would never be found.
        if (word.text == axisTitle) {
            title = word.box;
        } else if (number && word.box.right() <= 110) {
            tickBoxes << word.box;
            ticks << value;
        }
    }
    // pdftotext's order need not follow the axis. Callers compare the whole list or read its first
    // and last entry, so it has to be ascending.
    std::sort(ticks.begin(), ticks.end());
    if (title.isNull())
        return axisTitle + " not found";
    // Checked last, since the title may come after some of the tick labels in the page's word
    // order.
    for (const QRectF &tick : tickBoxes) {
        if (title.intersects(tick))
            return "the axis title covers a tick label";
    }
    return QString();
}

// TEVROK_PDF_SAMPLES=DIR keeps the drawn documents for tools/pdf-samples.sh.
void KeepSample(const QString &path, const QString &name)
{
    const QString dir = qEnvironmentVariable("TEVROK_PDF_SAMPLES");
    if (dir.isEmpty())
        return;
    // QFile::copy() refuses to overwrite, so a sample from an earlier run must go first.
    QFile::remove(QDir(dir).filePath(name));
    // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
    // runs on.
    QVERIFY(QFile::copy(path, QDir(dir).filePath(name)));
}
} // namespace

// The slots share a temporary folder and one translator. Each test writes files with names of its
// own, and for data rows the name is built from the row, so no result rests on a file left by
// another.
class TestMakePdf : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the other slots; if it fails, Qt Test runs none of them. Nearly all write
    // into the folder, so there is no point in going on without it.
    void initTestCase()
    {
        Resources::init();
        QVERIFY(dir.isValid());
    }

    // Qt Test calls this after every test and every data row, also when a check returned early. So
    // the English translator cannot leak into the next row, which may expect Russian. Removing one
    // that was not installed does no harm.
    void cleanup() { QCoreApplication::removeTranslator(&english); }

    void tablesDocument_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::newRow("Russian") << false;
        QTest::newRow("English") << true;
    }

    void tablesDocument()
    {
        QFETCH(bool, inEnglish);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        const Texts texts = inEnglish ? English() : Russian();
        const QString path = dir.filePath(inEnglish ? "tables-en.pdf" : "tables-ru.pdf");

        TMakePdf pdf{TReportDeployment()};
        QVERIFY2(pdf.BeginDocument(path, texts.title, texts.subtitle), qPrintable(pdf.ErrorText()));
        DrawTables(pdf, texts, 300);
        // The first page takes (1254 - 50) / 21 = 57 values a column, 114 in all; the second (1337
        // - 50) / 21 = 61 a column, 122 in all. The last 64 of the 300 go to the third page. A
        // change in row heights can move this count.
        QCOMPARE(pdf.PageCount(), 3);
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));
        if (!inEnglish)
            KeepSample(path, "pdf-table.pdf");

        // qpdf exits with a code other than 0 for warnings too, so the file must be free of both
        // errors and warnings.
        const ToolResult check = Run("qpdf", {"--check", path});
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        const QString info = Run("pdfinfo", {path}).output;
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
        // The layout checks turn heights over with 1410, so they hold for this page size alone.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+1000 x 1410 pts")), qPrintable(info));
        // Printing is the one thing allowed. Copying, changing and adding notes need the owner
        // password.
        QVERIFY2(info.contains(QRegularExpression(
                     "Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:RC4\\)")),
                 qPrintable(info));
        // The blank user password means that a reader opens the report without being asked; the
        // owner password lifts the limits. Revision 2 goes with the RC4 algorithm seen above.
        const QString encryption = Run("qpdf", {"--show-encryption", path}).output;
        QVERIFY2(encryption.contains("R = 2\n") && encryption.contains("User password = \n"),
                 qPrintable(encryption));

        const QString first = PageText(path, 1);
        QVERIFY2(first.contains(texts.title + " (" + texts.subtitle + ")"), qPrintable(first));
        // The page number follows the subtitle in the header line. The line end after the 1 keeps
        // a number such as 10 from matching.
        QVERIFY(first.contains(QRegularExpression("\\(fa000123\\)\\s+1\\n")));
        QVERIFY(first.contains(texts.section));
        // The header goes in with underscores and must be printed with spaces.
        QVERIFY(first.contains(QString(texts.header1).replace('_', ' ')));
        const QStringList twoLines = texts.twoLine.split('\n');
        // A dot does not match a line end here, so the two parts must stand on directly
        // neighbouring lines of the page text, with other cells allowed around them.
        QVERIFY(first.contains(QRegularExpression(QRegularExpression::escape(twoLines[0]) + ".*\\n.*" +
                                                  QRegularExpression::escape(twoLines[1]))));
        QStringList header;
        for (const QString &cell : texts.valueHeader)
            header << QRegularExpression::escape(cell);
        QVERIFY(first.contains(QRegularExpression(header.join("\\s+"))));
        const QString third = PageText(path, 3);
        QVERIFY(third.contains(QRegularExpression("\\(fa000123\\)\\s+3\\n")));
        QVERIFY2(third.contains("03.03.2024 09:50"), qPrintable(third)); // the 300th value
    }

    // A row that does not fit moves, with its own size, to a new page.
    void rowMovesToANewPage()
    {
        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(dir.filePath("move.pdf"), "T", "S"));
        pdf.NewPage();
        QCOMPARE(pdf.Y(), 1360.0);
        // Starts at 1 because the call that returns true ends the loop without being counted,
        // though it has drawn its row too.
        int rows = 1;
        while (!pdf.AddTableRow({"a", "b"}, {}, 16, 0, 1, 1, 1, 1, 1))
            ++rows;
        QCOMPARE(rows, 62); // (1360 - 50) / 21 rows of 16 points
        QCOMPARE(pdf.Y(), 1360.0 - 62 * 21);
        // The 62 rows leave Y at 58. This row needs 2 * 18 + 5 = 41 and would end at 17, below the
        // limit of 50, so it goes to the top of page 2 and Y is counted from 1360 again.
        pdf.AddTableRow({"a"}, {}, 18, 0, 1, 2, 1, 1, 1);
        QCOMPARE(pdf.PageCount(), 2);
        QCOMPARE(pdf.Y(), 1360.0 - 41);
        pdf.AddSectionTitle("T", 18);
        QCOMPARE(pdf.Y(), 1360.0 - 41 - 23);
        // The document served for measuring only, so it is ended without writing a file.
        pdf.DiscardDocument();
    }

    // Axis -2..12.
    void chartDocument_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<float>("alarmHigh");
        QTest::addColumn<float>("alarmLow");
        QTest::addColumn<QStringList>("expected");
        // The line end straight after "8.0°C" proves that no "(вне шкалы)" was added: both
        // thresholds lie within the axis. Values need the f suffix, since Qt Test checks them
        // against the column's float type.
        QTest::newRow("Russian") << false << 8.f << 2.f
                                 << QStringList{"ГРАФИК ТЕМПЕРАТУРЫ",
                                                "Верхний порог сигнализации: 8.0°C\n",
                                                "Нижний порог сигнализации: 2.0°C\n",
                                                "Сессия №1\n01.03.24 08:00",
                                                "Сессия №2\n02.03.24 04:00",
                                                "02.03.24",
                                                "Температура,°C",
                                                "ошибка датчика",
                                                "низкий заряд"};
        QTest::newRow("English") << true << 8.f << 2.f
                                 << QStringList{"TEMPERATURE CHART",
                                                "High alarm threshold: 8.0°C\n",
                                                "Lower alarm threshold: 2.0°C\n",
                                                "Session No1\n01.03.24 08:00",
                                                "Session No2\n02.03.24 04:00",
                                                "02.03.24",
                                                "sensor error",
                                                "low charge"};
        // 30 lies above 12 and -10 below -2. Such thresholds stay in the legend with a note, and
        // the axis must not stretch to reach them: the ticks compared in chartDocument() are the
        // same for all rows.
        QTest::newRow("Russian, thresholds beyond the axis")
            << false << 30.f << -10.f
            << QStringList{"Верхний порог сигнализации: 30.0°C (вне шкалы)",
                           "Нижний порог сигнализации: -10.0°C (вне шкалы)"};
        QTest::newRow("English, thresholds beyond the axis")
            << true << 30.f << -10.f
            << QStringList{"High alarm threshold: 30.0°C (off scale)",
                           "Lower alarm threshold: -10.0°C (off scale)"};
        // An upper threshold can also lie below the axis, -3 against -2, so the check for "off
        // scale" has to look at both ends for either threshold.
        QTest::newRow("Russian, both thresholds below the axis")
            << false << -3.f << -10.f
            << QStringList{"Верхний порог сигнализации: -3.0°C (вне шкалы)",
                           "Нижний порог сигнализации: -10.0°C (вне шкалы)"};
    }

    void chartDocument()
    {
        QFETCH(bool, inEnglish);
        QFETCH(float, alarmHigh);
        QFETCH(float, alarmLow);
        QFETCH(QStringList, expected);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        // Needed before drawing, because the legend and captions are translated while the chart is
        // drawn. The title and axis name are passed in by the test and do not go through the
        // translator.
        if (inEnglish) {
            QVERIFY(english.load(":/translations/TevrokVialto_en.qm"));
            QCoreApplication::installTranslator(&english);
        }
        const Texts texts = inEnglish ? English() : Russian();
        const QString path = dir.filePath(QString("chart-%1.pdf").arg(QTest::currentDataTag()));

        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, texts.title, texts.subtitle));
        // No NewPage() comes before this. The chart opens its own page, which is why a single page
        // is expected below.
        DrawChart(pdf, texts, alarmHigh, alarmLow);
        QCOMPARE(pdf.Y(), 1337.0); // the next element starts a new page
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));
        if (QTest::currentDataTag() == QString("Russian"))
            KeepSample(path, "pdf-chart.pdf");

        QCOMPARE(Run("qpdf", {"--check", path}).exitCode, 0);
        QVERIFY(Run("pdfinfo", {path}).output.contains(QRegularExpression("Pages:\\s+1\\n")));
        // Without -layout: the rotated axis title comes out as one piece.
        const QString text = Run("pdftotext", {path, "-"}).output;
        for (const QString &piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + " missing in:\n" + text));
        QVector<double> ticks;
        const QString fault = ChartLayoutFault(path, 1, texts.axis, ticks);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The labels follow the axis given in DrawChart(), whatever the values do, even those of
        // about 14.
        QCOMPARE(ticks, (QVector<double>{-2, 0, 2, 4, 6, 8, 10}));
    }

    // A report's chart page from archive values. The axis holds the measured
    // values only; a sensor error is named in the legend, as is a low battery.
    void archiveChartPage_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QVector<int>>("sessionStarts");
        QTest::addColumn<QVector<int>>("sensorErrors");
        QTest::addColumn<QVector<int>>("lowBattery");
        QTest::addColumn<double>("lowestTick");
        QTest::addColumn<double>("highestTick");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");

        // Values run from 2 to 8, and the two sensor errors read 154.7. The highest tick of 8
        // shows that the errors were left out when the axis was chosen.
        QTest::newRow("sensor errors and a low battery")
            << 300 << 2.0 << 8.0 << QVector<int>{0, 150} << QVector<int>{100, 101} << QVector<int>{200, 201}
            << 1.0 << 8.0 << QStringList{"ошибка датчика", "низкий заряд", "Сессия №1\n10.03.25 13:30"}
            << QStringList();
        // Two values a point: a session starting at an even value starts a
        // group. The last time label stands 2 points left of the plot's end.
        QTest::newRow("freezer, sessions close together")
            << 2236 << -25.0 << -15.0 << QVector<int>{0, 30, 33} << QVector<int>() << QVector<int>() << -27.0
            << -17.0
            << QStringList{"Сессия №1\n10.03.25 13:30", "Сессия №2\n10.03.25 16:00",
                           "Сессия №3\n10.03.25 16:15"}
            << QStringList{"ошибка датчика", "низкий заряд", "13:35", "16:05"};
    }

    void archiveChartPage()
    {
        QFETCH(int, count);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QVector<int>, sessionStarts);
        QFETCH(QVector<int>, sensorErrors);
        QFETCH(QVector<int>, lowBattery);
        QFETCH(double, lowestTick);
        QFETCH(double, highestTick);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        const QString path = dir.filePath(QString("archive-chart-%1.pdf").arg(QTest::currentDataTag()));

        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "T", "S"));
        // Unlike DrawChart(), this picks the axis from the values itself, so the lowest and
        // highest tick tell whether it chose well.
        DrawTemperatureChart(pdf, Archive(count, from, to, sessionStarts, sensorErrors, lowBattery), 16,
                             "ГРАФИК ТЕМПЕРАТУРЫ", "Температура,°C");
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));

        const QString text = Run("pdftotext", {path, "-"}).output;
        for (const QString &piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + " missing in:\n" + text));
        // In the freezer row, 13:35 and 16:05 are the times of values 1 and 31, the second ones of
        // their pairs. Finding either would mean that a caption took its time from the wrong value
        // of a point. The legend must not name states that do not occur either.
        for (const QString &piece : absent)
            QVERIFY2(!text.contains(piece), qPrintable(piece + " found in:\n" + text));
        QVector<double> ticks;
        const QString fault = ChartLayoutFault(path, 1, "Температура,°C", ticks);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // first() and last() must not be called on an empty list, so a chart without tick labels
        // has to fail here.
        QVERIFY(!ticks.isEmpty());
        QCOMPARE(ticks.first(), lowestTick);
        QCOMPARE(ticks.last(), highestTick);
    }

    // The chart page read back: time labels at equal steps and equal
    // distances across sessions of different periods, and no word printed
    // over another, in both languages.
    void chartPageReadBack_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("alarm logger, Russian")
            << false << false << QStringList{"Верхний порог сигнализации: 8.0°C", "Сессия №2"};
        QTest::newRow("alarm logger, English")
            << true << false << QStringList{"High alarm threshold: 8.0°C", "Session No2"};
        QTest::newRow("profile logger, Russian")
            << false << true << QStringList{"Диапазон 1: 8.0 °C", "Диапазон 8: 6.1 °C"};
        QTest::newRow("profile logger, English")
            << true << true << QStringList{"Range 1: 8.0 °C", "Range 8: 6.1 °C"};
    }

    void chartPageReadBack()
    {
        QFETCH(bool, inEnglish);
        QFETCH(bool, profile);
        QFETCH(QStringList, expected);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(), "poppler-utils (pdftotext) are not installed");
        if (inEnglish) {
            QVERIFY(english.load(":/translations/TevrokVialto_en.qm"));
            QCoreApplication::installTranslator(&english);
        }
        // 150 values ten minutes apart, then 150 five minutes apart.
        QVector<ArchiveValue> values = Archive(300, 1, 9, {0, 150}, {}, {});
        for (int i = 150; i < values.size(); ++i)
            values[i].time = values[149].time + 600 + (i - 150) * 300;
        QVector<ChartThreshold> thresholds{{8, 0, true}, {2, 0, false}};
        if (profile) {
            thresholds.clear();
            // Ranges 1 to 7 get 8, 7, 6 down to 2, and range 8 gets 6.1, only 0.1 from range 3.
            // Thresholds that close make crowded labels likely, which the overlap check at the end
            // would catch.
            for (int range = 1; range <= 8; ++range)
                thresholds.append({range < 8 ? 9 - range : 6.1, range, range % 2 == 1 || range == 8});
        }
        const QString path = dir.filePath(QString("read-back-%1.pdf").arg(QTest::currentDataTag()));
        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "T", "S"));
        // Thresholds belong to the TMakePdf object and must be set before the chart is drawn.
        pdf.SetChartThresholds(thresholds);
        DrawTemperatureChart(pdf, values, 16, "ГРАФИК ТЕМПЕРАТУРЫ", "Температура,°C");
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));

        // With -layout the tool pads with spaces to keep columns. simplified() shrinks each run of
        // white space to one space, so the expected phrases match whatever the padding.
        const QString text = Run("pdftotext", {"-layout", path, "-"}).output.simplified();
        for (const QString &piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + " missing in:\n" + text));
        QVector<double> ticks;
        const QString fault = ChartLayoutFault(path, 1, "Температура,°C", ticks);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        const QVector<Word> words = PageWords(path, 1);
        QVector<Word> clock; // the time labels' "hh:mm" lines, left to right
        // Session captions contain a time too, so the height counts as well: a word must start
        // lower than 1410 - 682 = 728 from the top, in the last 50 points above the frame's lower
        // edge at 778.
        for (const Word &word : words)
            if (word.box.top() > 1410 - 682 && QTime::fromString(word.text, "hh:mm").isValid())
                clock << word;
        // The first gap is the measure for the rest, so four labels give at least two gaps to
        // compare with it.
        QVERIFY2(clock.size() >= 4, qPrintable(text));
        std::sort(clock.begin(), clock.end(),
                  [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
        // Minutes from label i - 1 to label i, so i must be at least 1. The labels hold no date,
        // hence the wrap at midnight: from 22:00 to 02:00 secsTo() gives -72000, and adding 86400
        // leaves 14400 seconds, or 240 minutes.
        const auto minutes = [&clock](int i) {
            const int step = QTime::fromString(clock[i - 1].text, "hh:mm")
                                 .secsTo(QTime::fromString(clock[i].text, "hh:mm"));
            return (step + 86400) % 86400 / 60;
        };
        for (int i = 2; i < clock.size(); ++i) {
            QCOMPARE(minutes(i), minutes(1));
            // Centres are compared, as the width of a label changes with its digits. One point of
            // difference is allowed for rounding.
            QVERIFY(std::abs(clock[i].box.center().x() - clock[i - 1].box.center().x() -
                             (clock[1].box.center().x() - clock[0].box.center().x())) < 1);
        }
        // The lines of a label are a font size apart, and pdftotext's boxes
        // are the font's full height: a little vertical slack.
        const auto inked = [](const Word &word) { return word.box.adjusted(0.5, 2, -0.5, -2); };
        for (int i = 0; i < words.size(); ++i) {
            // One comparison serves all rows, since the axis title is passed in Russian in the
            // English rows too.
            if (words[i].text == "Температура,°C")
                continue; // rotated: checked against the ticks above
            // j stays below i, so each pair is tested once and no word against itself.
            for (int j = 0; j < i; ++j)
                QVERIFY2(!inked(words[i]).intersects(inked(words[j])),
                         qPrintable(QString("%1 at %2,%3 over %4 at %5,%6")
                                        .arg(words[i].text)
                                        .arg(words[i].box.left())
                                        .arg(words[i].box.top())
                                        .arg(words[j].text)
                                        .arg(words[j].box.left())
                                        .arg(words[j].box.top())));
        }
    }

    // One value must draw nothing, not even an empty page. Two values are enough even when equal,
    // so a steady temperature must not count as a lack of data.
    void archiveChartNeedsTwoValues()
    {
        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(dir.filePath("one-value.pdf"), "T", "S"));
        DrawTemperatureChart(pdf, Archive(1, 5, 5, {0}, {}, {}), 16, "ГРАФИК ТЕМПЕРАТУРЫ", "Температура,°C");
        QCOMPARE(pdf.PageCount(), 0);
        DrawTemperatureChart(pdf, Archive(2, 5, 5, {0}, {}, {}), 16, "ГРАФИК ТЕМПЕРАТУРЫ", "Температура,°C");
        QCOMPARE(pdf.PageCount(), 1);
        pdf.DiscardDocument();
    }

    // The subject is the file name up to its first dot: "отчёт.2024.pdf" gives "отчёт", and the
    // line end in the pattern rules out "отчёт.2024". The author is the title passed to
    // BeginDocument(), while the PDF's own title is a fixed word.
    void utf8PathIsKeptAndSubjectIsTheBaseName()
    {
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        QVERIFY(QDir(dir.path()).mkpath("Документы"));
        const QString path = dir.filePath("Документы/отчёт.2024.pdf");
        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "ТЕРМОРЕГИСТРАТОР X", "f0000001"));
        pdf.NewPage();
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));
        QVERIFY(QFile::exists(path));
        const QString info = Run("pdfinfo", {path}).output;
        QVERIFY2(info.contains(QRegularExpression("Subject:\\s+отчёт\\n")), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Title:\\s+Отчёт\\n")));
        QVERIFY(info.contains(QRegularExpression("Author:\\s+ТЕРМОРЕГИСТРАТОР X\\n")));
        QVERIFY(info.contains(QRegularExpression("Creator:\\s+ПО для Tevrok-Vialto\\n")));
    }

    // BeginDocument() succeeds although the folder does not exist, since the file is written in
    // SaveDocument(). So a bad path shows up only at the end, and the error has to name it.
    void failedWriteLeavesNoFile()
    {
        const QString path = dir.filePath("missing-folder/report.pdf");
        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "T", "S"));
        pdf.NewPage();
        QVERIFY(!pdf.SaveDocument());
        QVERIFY(pdf.ErrorText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(!QFile::exists(path));
    }

    // Font sizes above 600 points are refused by the library.
    void libraryErrorEndsTheReport()
    {
        const QString path = dir.filePath("broken.pdf");
        QFile old(path);
        // A report from before stands at the target path. It must still be there unchanged after
        // the failed run, so nothing may touch the path until the new document is complete.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous report") > 0);
        old.close();

        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "T", "S"));
        pdf.NewPage();
        // At 700 points this row causes the library error. The calls after it must do no harm and
        // must not hide it.
        pdf.AddTableRow({"a"}, {}, 700, 0, 1, 1, 1, 1, 1);
        pdf.AddSectionTitle("after the error", 18);
        // False is also the answer when a column has room left, so drawing code cannot see the
        // error here. It shows in SaveDocument() and ErrorText().
        QVERIFY(!pdf.AddTableRow({"b"}, {}, 16, 0, 1, 1, 1, 1, 1));
        QVERIFY(!pdf.SaveDocument());
        QVERIFY2(pdf.ErrorText().contains("0x"), qPrintable(pdf.ErrorText()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("previous report"));
    }

    // An owner password the library refuses (it reads it as empty) must not
    // give an unprotected document.
    void protectionFailureEndsTheReport()
    {
        // The leading zero byte ends the password at once for a library that reads C strings,
        // whatever follows it.
        TMakePdf pdf(WithPassword(QByteArray(1, '\0') + RandomOwnerPassword()));
        QVERIFY(!pdf.BeginDocument(dir.filePath("unprotected.pdf"), "T", "S"));
        // Compares the fixed part of the message only; the library's own reason follows it and may
        // vary.
        QVERIFY2(pdf.ErrorText().startsWith(TMakePdf::tr("Не удалось защитить отчёт PDF: %1").arg("")),
                 qPrintable(pdf.ErrorText()));
        // Kept for comparison: later calls on the failed document must add no page, write no file
        // and leave the first reason in place.
        const QString reason = pdf.ErrorText();
        pdf.NewPage();
        QCOMPARE(pdf.PageCount(), 0);
        QVERIFY(!pdf.SaveDocument());
        QCOMPARE(pdf.ErrorText(), reason);
        QVERIFY(!QFile::exists(dir.filePath("unprotected.pdf")));
    }

    void ownerPassword()
    {
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        // The result of BeginDocument() can be ignored, because SaveDocument() fails after a
        // failed start. The caller then gets an empty path, which it checks.
        const auto write = [this](const TReportDeployment &deployment, const QString &name) {
            const QString path = dir.filePath(name);
            TMakePdf pdf(deployment);
            pdf.BeginDocument(path, "T", "S");
            pdf.NewPage();
            return pdf.SaveDocument() ? path : QString();
        };
        const QByteArray password = RandomOwnerPassword();
        const QString configured = write(WithPassword(password), "configured.pdf");
        QVERIFY(!configured.isEmpty());
        // qpdf names the kind of password it was given, so this proves that the configured one
        // really became the owner password.
        QVERIFY(Run("qpdf", {"--password=" + password, "--show-encryption", configured})
                    .output.contains("Supplied password is owner password"));

        // With no password configured the report must still be protected, by one made up for it.
        const QString random = write(TReportDeployment(), "random.pdf");
        QVERIFY(!random.isEmpty());
        const QString encryption = Run("qpdf", {"--show-encryption", random}).output;
        QVERIFY2(encryption.contains("R = 2\n") && encryption.contains("print low resolution: allowed") &&
                     encryption.contains("modify anything: not allowed"),
                 qPrintable(encryption));
        // The made-up password is not known here, but it must differ from the configured one used
        // for the document before.
        QVERIFY(!Run("qpdf", {"--password=" + password, "--show-encryption", random})
                     .output.contains("Supplied password is owner password"));

        const QByteArray a = RandomOwnerPassword();
        // Fixes the length, and the next line that two calls differ, so that reports do not share
        // a password.
        QCOMPARE(a.size(), 20);
        QVERIFY(a != RandomOwnerPassword());
    }

    void deploymentFile()
    {
        const QString folder = dir.filePath("deployment");
        QVERIFY(QDir().mkpath(folder));
        QFile logo(folder + "/logo.jpg");
        // The loader is checked for the first three bytes, with which a JPEG file starts; no real
        // picture is needed.
        QVERIFY(logo.open(QIODevice::WriteOnly) && logo.write("\xFF\xD8\xFF\xE0 jpeg bytes") > 0);
        logo.close();
        QFile ini(folder + "/tevrok-vialto-report.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray password = RandomOwnerPassword();
        // The quotes keep the commas in the company text, as QSettings would split an unquoted
        // value into a list. The doubled backslash writes \n into the file as two characters,
        // which become a line break on reading. The logo's name has no folder and is looked up
        // beside the file.
        ini.write("[report]\nowner_password=" + password + "\nlogo=logo.jpg\n" +
                  QString("company=\"ООО Пример\\nг. Город, ул. Улица, 1\"\n").toUtf8());
        ini.close();

        const TReportDeployment deployment = LoadReportDeploymentFile(ini.fileName());
        QCOMPARE(deployment.ownerPassword, password);
        QVERIFY(deployment.logoJpeg.startsWith("\xFF\xD8\xFF"));
        QCOMPARE(deployment.companyText, QString("ООО Пример\nг. Город, ул. Улица, 1"));

        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[report]\nlogo=company.png\n");
        ini.close();
        // Must be announced before the load. The test also fails if the warning does not come, so
        // a missing logo has to be reported and still leave the other settings usable.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("report logo not readable: .*company.png"));
        const TReportDeployment defaults = LoadReportDeploymentFile(ini.fileName());
        QVERIFY(defaults.ownerPassword.isEmpty());
        QVERIFY(defaults.logoJpeg.isEmpty());
        QVERIFY(defaults.companyText.isEmpty());

        const QStringList paths = ReportDeploymentSearchPaths();
        // Compared before the entries are read, as the indexes below need three of them. The order
        // is part of the check, with the program's own folder first.
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths[0], QCoreApplication::applicationDirPath() + "/tevrok-vialto-report.ini");
        QCOMPARE(paths[1], QString("/etc/tevrok-vialto/tevrok-vialto-report.ini"));
        QVERIFY(paths[2].endsWith("/tevrok-vialto/tevrok-vialto-report.ini"));
    }

    // Paths of the group are relative to the file's folder; a group with any
    // key asks for a signature, so that a broken one is never taken for
    // "unsigned".
    void signingGroup_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("database"); // "@" stands for the file's folder
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("passwordFile");
        QTest::addColumn<QString>("sequence"); // the keys; "!" for a list that cannot be read
        QTest::addColumn<QString>("location");
        // Absolute paths must come through unchanged, with the "sql:" prefix kept. Each entry of
        // the sequence has three parts split by colons: a key, a Russian text and an English one.
        QTest::newRow("absolute")
            << "[signing]\nnss_database=sql:/etc/tevrok-vialto/nssdb\nnickname=Report signer\n"
               "password_file=/etc/tevrok-vialto/nssdb.pw\nlocation=Склад 2\n"
               "sequence=authored:Составил:Authored, checked:Проверено ОТК:QC checked\n"
            << true << "sql:/etc/tevrok-vialto/nssdb"
            << "Report signer"
            << "/etc/tevrok-vialto/nssdb.pw"
            << "authored checked"
            << "Склад 2";
        // An entry with its third part missing makes the whole sequence unreadable, but the group
        // still counts as configured and its other keys are read.
        QTest::newRow("sequence without English")
            << "[signing]\nnss_database=keys\nnickname=s\nsequence=authored:Составил\n"
            << true << "@/keys"
            << "s" << QString() << "!" << QString();
        QTest::newRow("a meaning twice")
            << "[signing]\nnss_database=keys\nnickname=s\nsequence=a:А:A, a:Б:B\n"
            << true << "@/keys"
            << "s" << QString() << "!" << QString();
        // The folder goes in after the prefix: "sql:nssdb" becomes "sql:", the folder, then
        // "/nssdb". Without a sequence key the three default meanings apply.
        QTest::newRow("relative") << "[signing]\nnss_database=sql:nssdb\nnickname=s\npassword_file=pw.txt\n"
                                  << true << "sql:@/nssdb"
                                  << "s"
                                  << "@/pw.txt"
                                  << "authored reviewed approved" << QString();
        QTest::newRow("plain folder") << "[signing]\nnss_database=keys\nnickname=s\n"
                                      << true << "@/keys"
                                      << "s" << QString() << "authored reviewed approved" << QString();
        // The misspelt key fills no field, yet configured must be true.
        QTest::newRow("misspelt keys only")
            << "[report]\ncompany=A\n[signing]\nnickame=s\n"
            << true << QString() << QString() << QString() << "authored reviewed approved" << QString();
        QTest::newRow("no group") << "[report]\ncompany=A\n"
                                  << false << QString() << QString() << QString()
                                  << "authored reviewed approved" << QString();
    }
    void signingGroup()
    {
        QFETCH(QString, ini);
        QFETCH(bool, configured);
        QFETCH(QString, database);
        QFETCH(QString, nickname);
        QFETCH(QString, passwordFile);
        QFETCH(QString, sequence);
        QFETCH(QString, location);
        // A file of its own each row: QSettings caches a file it read within the same second.
        const QString folder = dir.filePath(QString("signing/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/tevrok-vialto-report.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini.toUtf8());
        file.close();
        const TSigningIdentity signing = LoadReportDeploymentFile(file.fileName()).signing;
        QCOMPARE(signing.configured, configured);
        // The expected text is copied first because replace() changes a string in place. The
        // folder is known only at run time, so the rows hold "@" for it.
        QCOMPARE(signing.nssDatabase, QString(database).replace('@', folder));
        QCOMPARE(signing.nickname, nickname);
        QCOMPARE(signing.passwordFile, QString(passwordFile).replace('@', folder));
        QStringList keys;
        for (const TSigningMeaning &meaning : signing.sequence.meanings)
            keys << meaning.key;
        // When the sequence has an error, its keys are not compared at all; the error stands as
        // "!". Otherwise the keys must come in the order of the file.
        QCOMPARE(signing.sequence.error.isEmpty() ? keys.join(' ') : QString("!"), sequence);
        QCOMPARE(signing.location, location);
    }

private:
    // Removed with all its files when the test object is destroyed.
    QTemporaryDir dir;
    // A member, because installing a translator does not hand over ownership: it has to live as
    // long as it is installed. Loading again replaces what it held before.
    QTranslator english;
};

// Runs with a QCoreApplication, without a display: nothing here opens a window, and QColor merely
// holds numbers. The include after it is needed because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestMakePdf)
#include "tst_makepdf.moc"
