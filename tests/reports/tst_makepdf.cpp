#include "PdfTools.h"
#include "TestSupport.h"
#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "reports/TMakePdf.h"
#include "resources/Resources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <cstring>

using namespace PdfTools;

namespace {
// The engine draws texts it is given; these stand for the report's own.
struct Texts
{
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

const QColor HeaderCyan(216, 255, 251);

TReportDeployment WithPassword(const QByteArray &password)
{
    TReportDeployment deployment;
    deployment.ownerPassword = password;
    return deployment;
}

// The header of both columns, side by side.
void HeaderRows(TMakePdf &pdf, const Texts &texts)
{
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
    pdf.NewPage();
    pdf.AddSectionTitle(texts.section, 18);
    pdf.AddTableRow({texts.header1, texts.header2}, {}, 18, 0, 1, 1, HeaderCyan.redF(), HeaderCyan.greenF(),
                    HeaderCyan.blueF());
    pdf.AddTableRow({"10мин.", texts.twoLine}, {}, 16, 0, 1, 2, 1, 1, 1);

    int column = 0;
    HeaderRows(pdf, texts);
    double columnTop = pdf.Y();
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < values; ++i) {
        const QStringList cells{"1", start.addSecs(600 * i).toString("dd.MM.yyyy hh:mm"),
                                QString::number(4 + (i % 30) * 0.1, 'f', 1) + "  ", i % 7 ? "Нет" : "Да"};
        if (!pdf.AddTableRow(cells, {0, 160}, 16, column, 2, 1, 1, 1, 1))
            continue;
        if (column == 0) {
            column = 1;
            pdf.SetY(columnTop);
        } else {
            column = 0;
            pdf.NewPage();
            HeaderRows(pdf, texts);
            columnTop = pdf.Y();
        }
    }
}

// 300 values of two sessions of an alarm logger, a day and a half long.
void DrawChart(TMakePdf &pdf, const Texts &texts)
{
    VialtoDataStruct::SettingsStruct::TSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.alarm.alarmHigh = 8;
    settings.alarm.alarmLow = 2;
    settings.alarm.timeUp = 10;
    settings.alarm.timeDown = 10;
    pdf.SetChartAlarm(ChartAlarmFor(settings, ModelNfcAlarm));

    TPdfAxis axis;
    axis.name = texts.axis;
    axis.minimum = -2;
    axis.range = 14;
    axis.step = 2;
    pdf.BeginChart(16, texts.chartTitle, {axis}, 600, 600 * 30);
    pdf.SetChartPointCount(300, 16);
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < 300; ++i) {
        const double value = 5 + 4 * std::sin(i / 20.0) + (i > 200 && i < 210 ? 12 : 0);
        pdf.AddChartPoint(0, float(value), i < 120 ? 1 : 2, start.addSecs(600 * i));
    }
}

// TEVROK_PDF_SAMPLES=DIR keeps the drawn documents for tools/pdf-samples.sh.
void KeepSample(const QString &path, const QString &name)
{
    const QString dir = qEnvironmentVariable("TEVROK_PDF_SAMPLES");
    if (dir.isEmpty())
        return;
    QFile::remove(QDir(dir).filePath(name));
    QVERIFY(QFile::copy(path, QDir(dir).filePath(name)));
}
} // namespace

class TestMakePdf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        QVERIFY(dir.isValid());
    }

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
        QCOMPARE(pdf.PageCount(), 3);
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));
        if (!inEnglish)
            KeepSample(path, "pdf-table.pdf");

        const ToolResult check = Run("qpdf", {"--check", path});
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        const QString info = Run("pdfinfo", {path}).output;
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+1000 x 1410 pts")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(
                     "Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:RC4\\)")),
                 qPrintable(info));
        const QString encryption = Run("qpdf", {"--show-encryption", path}).output;
        QVERIFY2(encryption.contains("R = 2\n") && encryption.contains("User password = \n"),
                 qPrintable(encryption));

        const QString first = PageText(path, 1);
        QVERIFY2(first.contains(texts.title + " (" + texts.subtitle + ")"), qPrintable(first));
        QVERIFY(first.contains(QRegularExpression("\\(fa000123\\)\\s+1\\n")));
        QVERIFY(first.contains(texts.section));
        QVERIFY(first.contains(QString(texts.header1).replace('_', ' ')));
        const QStringList twoLines = texts.twoLine.split('\n');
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
        int rows = 1;
        while (!pdf.AddTableRow({"a", "b"}, {}, 16, 0, 1, 1, 1, 1, 1))
            ++rows;
        QCOMPARE(rows, 62); // (1360 - 50) / 21 rows of 16 points
        QCOMPARE(pdf.Y(), 1360.0 - 62 * 21);
        pdf.AddTableRow({"a"}, {}, 18, 0, 1, 2, 1, 1, 1);
        QCOMPARE(pdf.PageCount(), 2);
        QCOMPARE(pdf.Y(), 1360.0 - 41);
        pdf.AddSectionTitle("T", 18);
        QCOMPARE(pdf.Y(), 1360.0 - 41 - 23);
        pdf.DiscardDocument();
    }

    void chartDocument_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Russian") << false
                                 << QStringList{"ГРАФИК ТЕМПЕРАТУРЫ",
                                                "Верхний порог сигнализации: 8.0°C",
                                                "Нижний порог сигнализации: 2.0°C",
                                                "Сессия №1",
                                                "Сессия №2",
                                                "01.03.24 08:00",
                                                "02.03.24",
                                                "Температура,°C"};
        QTest::newRow("English") << true
                                 << QStringList{"TEMPERATURE CHART",
                                                "High alarm threshold: 8.0°C",
                                                "Lower alarm threshold: 2.0°C",
                                                "Session No1",
                                                "Session No2",
                                                "01.03.24 08:00",
                                                "02.03.24"};
    }

    void chartDocument()
    {
        QFETCH(bool, inEnglish);
        QFETCH(QStringList, expected);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        if (inEnglish) {
            QVERIFY(english.load(":/translations/TevrokVialto_en.qm"));
            QCoreApplication::installTranslator(&english);
        }
        const Texts texts = inEnglish ? English() : Russian();
        const QString path = dir.filePath(inEnglish ? "chart-en.pdf" : "chart-ru.pdf");

        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, texts.title, texts.subtitle));
        DrawChart(pdf, texts);
        QCOMPARE(pdf.Y(), 1337.0); // the next element starts a new page
        QVERIFY2(pdf.SaveDocument(), qPrintable(pdf.ErrorText()));
        if (!inEnglish)
            KeepSample(path, "pdf-chart.pdf");

        QCOMPARE(Run("qpdf", {"--check", path}).exitCode, 0);
        QVERIFY(Run("pdfinfo", {path}).output.contains(QRegularExpression("Pages:\\s+1\\n")));
        // Without -layout: the rotated axis title comes out as one piece.
        const QString text = Run("pdftotext", {path, "-"}).output;
        for (const QString &piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + " missing in:\n" + text));
    }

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
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("previous report") > 0);
        old.close();

        TMakePdf pdf{TReportDeployment()};
        QVERIFY(pdf.BeginDocument(path, "T", "S"));
        pdf.NewPage();
        pdf.AddTableRow({"a"}, {}, 700, 0, 1, 1, 1, 1, 1);
        pdf.AddSectionTitle("after the error", 18);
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
        TMakePdf pdf(WithPassword(QByteArray(1, '\0') + RandomOwnerPassword()));
        QVERIFY(!pdf.BeginDocument(dir.filePath("unprotected.pdf"), "T", "S"));
        QVERIFY2(pdf.ErrorText().startsWith(TMakePdf::tr("Не удалось защитить отчёт PDF: %1").arg("")),
                 qPrintable(pdf.ErrorText()));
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
        QVERIFY(Run("qpdf", {"--password=" + password, "--show-encryption", configured})
                    .output.contains("Supplied password is owner password"));

        const QString random = write(TReportDeployment(), "random.pdf");
        QVERIFY(!random.isEmpty());
        const QString encryption = Run("qpdf", {"--show-encryption", random}).output;
        QVERIFY2(encryption.contains("R = 2\n") && encryption.contains("print low resolution: allowed") &&
                     encryption.contains("modify anything: not allowed"),
                 qPrintable(encryption));
        QVERIFY(!Run("qpdf", {"--password=" + password, "--show-encryption", random})
                     .output.contains("Supplied password is owner password"));

        const QByteArray a = RandomOwnerPassword();
        QCOMPARE(a.size(), 20);
        QVERIFY(a != RandomOwnerPassword());
    }

    void deploymentFile()
    {
        const QString folder = dir.filePath("deployment");
        QVERIFY(QDir().mkpath(folder));
        QFile logo(folder + "/logo.jpg");
        QVERIFY(logo.open(QIODevice::WriteOnly) && logo.write("\xFF\xD8\xFF\xE0 jpeg bytes") > 0);
        logo.close();
        QFile ini(folder + "/tevrok-vialto-report.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        const QByteArray password = RandomOwnerPassword();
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
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("report logo not readable: .*company.png"));
        const TReportDeployment defaults = LoadReportDeploymentFile(ini.fileName());
        QVERIFY(defaults.ownerPassword.isEmpty());
        QVERIFY(defaults.logoJpeg.isEmpty());
        QVERIFY(defaults.companyText.isEmpty());

        const QStringList paths = ReportDeploymentSearchPaths();
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths[0], QCoreApplication::applicationDirPath() + "/tevrok-vialto-report.ini");
        QCOMPARE(paths[1], QString("/etc/tevrok-vialto/tevrok-vialto-report.ini"));
        QVERIFY(paths[2].endsWith("/tevrok-vialto/tevrok-vialto-report.ini"));
    }

private:
    QTemporaryDir dir;
    QTranslator english;
};

QTEST_GUILESS_MAIN(TestMakePdf)
#include "tst_makepdf.moc"
