// The configuration record of a series: its CSV as a spreadsheet reads it,
// its PDF read back as an auditor's tools read it, and its issuing signature
// when the deployment configures signing.

#include "PdfTools.h"
#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"
#include "model/ModelCodes.h"
#include "reports/ConfigurationRecord.h"
#include "reports/ReportSigning.h"
#include "resources/Resources.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

// Lets a SeriesLine travel through a test table column, which stores its values as QVariant.
Q_DECLARE_METATYPE(SeriesLine)

using Result = SeriesLine::Result;

namespace {
const QString TemplateSha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The offset is fixed at +03:00 and does not depend on the computer's zone, so 08:00:05 here is
// 05:00:05 UTC wherever the test runs.
QDateTime MoscowTime(int secondsAfter = 0)
{
    return QDateTime(QDate(2024, 3, 1), QTime(8, 0, 5), Qt::OffsetFromUTC, 3 * 3600).addSecs(secondsAfter);
}

SeriesLine Line(const QString &serialText, quint32 model, Result result, const QString &reason,
                const QDateTime &at, double seconds)
{
    SeriesLine line;
    line.serialText = serialText;
    line.model = model;
    line.result = result;
    line.reason = reason;
    line.at = at;
    line.seconds = seconds;
    return line;
}

// Every third logger configured, refused or failed, each with its own serial.
SeriesRecord Series(int loggers, const QString &templateName)
{
    SeriesRecord record;
    record.id = "3f2b8c1e-6a4d-4f7e-9b1a-0c5d2e8f7a61";
    record.templateSha256 = TemplateSha256;
    record.templateName = templateName;
    record.templateModel = ModelUsbAlarm;
    // The company value holds a comma and quotation marks on purpose, and the PDF test expects it
    // unchanged on the first page.
    record.settings = {{"PERIOD", "5"}, {"ALARM_HIGH", "8"}, {"COMPANY", "Аптека № 7, склад \"Север\""}};
    record.user = "ivanova";
    record.host = "pharmacy-pc";
    record.started = MoscowTime();
    // Each logger takes 20 seconds and its line is stamped 15 seconds into its turn, so every line
    // lies before the end. With 60 loggers the last is at 1195 seconds and the end at 1200.
    record.ended = MoscowTime(loggers * 20);
    // The results and the reasons are parallel arrays indexed by i % 3, and the word list in pdf()
    // follows the same order. Changing the order here means changing it there.
    const Result results[] = {Result::Configured, Result::Refused, Result::Failed};
    const QString reasons[] = {
        QString(), "настроен ранее в этой серии",
        "нет ответа после записи: логгер убран со считывателя до проверки записанных настроек"};
    // The serial is 100 + i padded to six digits. Logger 0 is thus fa000100, configured at
    // 08:00:20 in 12.5 seconds, which csv() spells out as its first line.
    for (int i = 0; i < loggers; ++i)
        record.lines.append(Line(QString("fa%1").arg(100 + i, 6, 10, QChar('0')), ModelUsbAlarm,
                                 results[i % 3], reasons[i % 3], MoscowTime(i * 20 + 15), 12.5 + i));
    return record;
}

QString Words(const QString &russian, const QString &english, bool inEnglish)
{
    return inEnglish ? english : russian;
}
} // namespace

class TestConfigurationRecord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        QVERIFY(work.isValid());
        // The computer's local time is Moscow's, without summer time.
        qputenv("TZ", "MSK-3");
        // Without certutil the setup ends here and siteKeys stays false, which matters only to the
        // row that signs with the site's keys. The other tests do not need the key database.
        if (!SigningFixture::ToolsAvailable({"certutil"}))
            return;
        // The password and noise files must exist before the database is made, because they are
        // passed to that step.
        QVERIFY(ToolProgram::WriteFile(Path("pw.txt"), QByteArray(SigningFixture::Password) + "\n"));
        QVERIFY(ToolProgram::WriteFile(Path("noise"), SigningFixture::Noise()));
        QVERIFY(SigningFixture::MakeSiteDatabase(Path("nssdb"), Path("pw.txt"), Path("noise")));
        // Reached only when every step above succeeded, since a failed QVERIFY returns from the
        // function first.
        siteKeys = true;
    }

    // Runs after every table row, including one that a failed check ended early, so the English
    // texts cannot leak into the next row. Removing a translator that is not installed does
    // nothing.
    void cleanup() { QCoreApplication::removeTranslator(&english); }

    // A spreadsheet takes each logger's line whole, whatever its texts hold;
    // the result stays the machine's word in any language.
    void csv_data()
    {
        QTest::addColumn<SeriesLine>("line");
        QTest::addColumn<QString>("expected"); // the second line, without its number and end
        const QDateTime at = MoscowTime();
        // An empty reason leaves two commas in a row, and 12.34 seconds are written with one
        // decimal as 12.3.
        QTest::newRow("configured")
            << Line("fa000123", ModelUsbAlarm, Result::Configured, {}, at, 12.34)
            << "fa000123,Tevrok-Vialto-USB-A,configured,,2024-03-01T08:00:05+03:00,12.3";
        QTest::newRow("a comma in the reason")
            << Line("fa000123", ModelUsbAlarm, Result::Refused, "другая модель, не fa", at, 1)
            << "fa000123,Tevrok-Vialto-USB-A,refused,\"другая модель, не fa\",2024-03-01T08:00:05+03:00,1.0";
        // A field with quotation marks is enclosed in quotes and each inner one is doubled, so the
        // closing mark of the name and the end of the field make three in a row.
        QTest::newRow("quotes in the reason")
            << Line("fa000123", ModelUsbAlarm, Result::Failed, "склад \"Север\"", at, 1)
            << "fa000123,Tevrok-Vialto-USB-A,failed,\"склад \"\"Север\"\"\",2024-03-01T08:00:05+03:00,1.0";
        QTest::newRow("a line break in the reason")
            << Line("fa000123", ModelUsbAlarm, Result::Failed, "нет ответа\r\nповтор", at, 1)
            << "fa000123,Tevrok-Vialto-USB-A,failed,\"нет ответа\r\nповтор\",2024-03-01T08:00:05+03:00,1.0";
        // The serial needs quoting for three reasons at once: a quote, a comma and a bare line
        // feed. Model 0 gives an empty model field.
        QTest::newRow("a hostile serial text") << Line("fa\"1,\n2", 0, Result::Refused, "x", at, 1)
                                               << "\"fa\"\"1,\n2\",,refused,x,2024-03-01T08:00:05+03:00,1.0";
        // The same moment at another offset: 08:00:05+03:00 is 05:00:05 UTC and so 00:00:05-05:00.
        // Rounding 59.96 to one decimal gives 60.0, with no carry into minutes.
        QTest::newRow("west of UTC, seconds rounded")
            << Line("f0000001", ModelUsb, Result::Configured, {}, at.toOffsetFromUtc(-5 * 3600), 59.96)
            << "f0000001,Tevrok-Vialto-USB,configured,,2024-03-01T00:00:05-05:00,60.0";
        // Depends on the zone set in initTestCase(). In the POSIX form the sign is reversed, so
        // MSK-3 lies three hours east of UTC.
        QTest::newRow("the computer's local time keeps its offset")
            << Line("fa000123", ModelUsbAlarm, Result::Configured, {}, at.toLocalTime(), 2)
            << "fa000123,Tevrok-Vialto-USB-A,configured,,2024-03-01T08:00:05+03:00,2.0";
    }
    void csv()
    {
        QFETCH(SeriesLine, line);
        QFETCH(QString, expected);
        // The tested line comes second, behind a known one, so the comparison also covers the
        // numbering by position and the line end between records.
        SeriesRecord record = Series(1, "fridge.tpl");
        record.lines.append(line);
        const QString first = "1,fa000100,Tevrok-Vialto-USB-A,configured,,2024-03-01T08:00:20+03:00,12.5";
        QCOMPARE(QString::fromUtf8(ConfigurationRecordCsv(record)),
                 "number,serial,model,result,reason,time,seconds\r\n" + first + "\r\n2," + expected + "\r\n");
    }

    // Read back as an auditor's tools read it: protected as a report is,
    // every logger on a row with its result under the table's header, on
    // whichever page it falls.
    void pdf_data()
    {
        QTest::addColumn<int>("loggers");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<bool>("overPages");
        QTest::newRow("a template file") << 3 << "fridge.tpl" << false << false;
        // An empty template name means that the settings came from the editor, and the record must
        // say so in words where the file name would stand.
        QTest::newRow("the editor's values, in English") << 3 << QString() << true << false;
        QTest::newRow("sixty loggers") << 60 << "fridge.tpl" << false << true;
    }
    void pdf()
    {
        QFETCH(int, loggers);
        QFETCH(QString, templateName);
        QFETCH(bool, inEnglish);
        QFETCH(bool, overPages);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(),
                               "qpdf and poppler-utils (pdfinfo, pdftotext) are not installed");
        // Installed before the PDF is made, because its words are already fixed in the bytes
        // afterwards. cleanup() uninstalls it.
        if (inEnglish) {
            QVERIFY(english.load(":/translations/TevrokVialto_en.qm"));
            QCoreApplication::installTranslator(&english);
        }
        const SeriesRecord record = Series(loggers, templateName);
        QByteArray bytes;
        QString error;
        QVERIFY2(MakeConfigurationRecordPdf(record, TReportDeployment(), bytes, error), qPrintable(error));
        // The row's tag is part of the name, so each row keeps its own file in the shared
        // directory.
        const QString path = Path(QString("record-%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(ToolProgram::WriteFile(path, bytes));

        // qpdf exits with a nonzero code for warnings as well as for errors, so zero demands a
        // file without either.
        const PdfTools::ToolResult check = PdfTools::Run("qpdf", {"--check", path});
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        const QString info = PdfTools::Run("pdfinfo", {path}).output;
        // Printing must be allowed while copying, changing and adding notes are barred. The
        // pattern also fixes the cipher, so changing the protection means changing it here.
        QVERIFY2(info.contains(QRegularExpression(
                     "Encrypted:\\s+yes \\(print:yes copy:no change:no addNotes:no algorithm:RC4\\)")),
                 qPrintable(info));

        const QString first = PdfTools::PageText(path, 1);
        for (const QString &shown :
             {Words("ЖУРНАЛ НАСТРОЙКИ", "CONFIGURATION RECORD", inEnglish), record.id, TemplateSha256,
              templateName.isEmpty() ? Words("значения редактора", "values of the editor", inEnglish)
                                     : templateName,
              ModelName(ModelUsbAlarm), record.user, record.host, QString("2024-03-01 08:00:05+03:00"),
              QString("ALARM_HIGH"), QString("Аптека № 7, склад \"Север\"")})
            QVERIFY2(first.contains(shown), qPrintable(shown + " is not on the first page:\n" + first));

        const QString header = Words("Заводской номер", "Serial number", inEnglish);
        const QStringList words{Words("настроен", "configured", inEnglish),
                                Words("отказ", "refused", inEnglish), Words("сбой", "failed", inEnglish)};
        const int pages = PageCount(path);
        QCOMPARE(pages > 1, overPages);
        QString document;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfTools::PageText(path, page);
            // Only a page that shows a serial number has to repeat the table's header, so a page
            // without logger rows passes.
            if (text.contains(QRegularExpression("fa\\d{6}")))
                QVERIFY2(text.contains(header),
                         qPrintable(QString("page %1 has no header:\n%2").arg(page).arg(text)));
            document += text;
        }
        for (int i = 0; i < loggers; ++i) {
            const SeriesLine &line = record.lines[i];
            // For logger 0 in Russian this looks for a line with 1, fa000100, the model name and
            // the word for configured, in that order. The multiline option lets ^ match at every
            // line of the joined pages, not just at the start of the text.
            const QRegularExpression row(QString("^\\s*%1\\s+%2\\s+%3\\s+%4\\s")
                                             .arg(i + 1)
                                             .arg(line.serialText, ModelName(line.model), words[i % 3]),
                                         QRegularExpression::MultilineOption);
            QVERIFY2(document.contains(row), qPrintable(line.serialText + " has no row of its own"));
        }
    }

    // Issued as a report is: signed authored when the deployment configures
    // signing, refused whole when it cannot be signed.
    void issued_data()
    {
        QTest::addColumn<QString>("deployment"); // the deployment file; empty: none
        QTest::addColumn<bool>("needsKeys");
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("error");
        QTest::newRow("no signing configured") << QString() << false << true << QString() << QString();
        QTest::newRow("the site's keys") << SigningFixture::Signing(Path("nssdb"), "signer", Path("pw.txt"))
                                         << true << true << SigningFixture::Signer << QString();
        // Needs no keys, because the directory is never created and issuing must stop at the
        // missing database. This row therefore runs without certutil too.
        QTest::newRow("a key database that is not there")
            << SigningFixture::Signing(Path("gone"), "signer", Path("pw.txt")) << false << false << QString()
            << QString("Журнал настройки нельзя подписать: база ключей NSS \"sql:%1\" не найдена")
                   .arg(Path("gone"));
    }
    void issued()
    {
        QFETCH(QString, deployment);
        QFETCH(bool, needsKeys);
        QFETCH(bool, issued);
        QFETCH(QString, signer);
        QFETCH(QString, error);
        if (needsKeys)
            REQUIRE_REAL_COMPONENT(siteKeys,
                                   "certutil (libnss3-tools) is not installed: no keys to sign with");
        TReportDeployment site;
        if (!deployment.isEmpty()) {
            const QString file = Path(QString("%1.ini").arg(QTest::currentDataTag()));
            QVERIFY(ToolProgram::WriteFile(file, deployment.toUtf8()));
            site = LoadReportDeploymentFile(file);
        }
        QByteArray pdf;
        QString signedBy, failure;
        // On refusal the PDF and the signer must be empty and the reason filled in. On success the
        // reason is empty, and the signer is empty as well when no signing is configured.
        QCOMPARE(IssueConfigurationRecord(Series(3, "fridge.tpl"), site, pdf, signedBy, failure), issued);
        QCOMPARE(failure, error);
        QCOMPARE(signedBy, signer);
        QCOMPARE(pdf.isEmpty(), !issued);
        if (!issued)
            return;
        const QVector<TSignatureInfo> signatures = ReportSignatures(pdf);
        // An unsigned record is still a successful issue, but it must hold no signature at all.
        if (signer.isEmpty()) {
            QVERIFY(signatures.isEmpty());
            return;
        }
        QCOMPARE(signatures.size(), 1);
        QCOMPARE(signatures[0].meaning, QString("authored"));
        QCOMPARE(signatures[0].signer, signer);
        // Checked with the settings of the same deployment that signed it, so the loaded file must
        // supply what both signing and verification need.
        const TSignatureCheck check = CheckReportSignature(pdf, site.verify, site.signing.sequence);
        QVERIFY2(check.outcome == TSignatureCheck::Outcome::Valid,
                 qPrintable(check.signatures.value(0).status));
    }

private:
    QString Path(const QString &name) const { return work.filePath(name); }

    // If pdfinfo prints no page count the capture is empty and the result is 0. The page loop in
    // pdf() then reads nothing and its row checks fail.
    static int PageCount(const QString &path)
    {
        const QString info = PdfTools::Run("pdfinfo", {path}).output;
        return QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    }

    // Removes the directory with the key database and all written files when the test object is
    // destroyed.
    QTemporaryDir work;
    // A member and not a local of pdf(), because cleanup() has to reach it after that function has
    // returned.
    QTranslator english;
    bool siteKeys = false;
};

// Creates only a QCoreApplication, so the CSV, the PDF and the signature all have to be made
// without a GUI application or a display.
QTEST_GUILESS_MAIN(TestConfigurationRecord)
#include "tst_configuration_record.moc"
