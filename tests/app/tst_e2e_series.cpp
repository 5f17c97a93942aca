// CONFIGURE A SERIES in the window against simulated loggers presented one
// after another on the reader the window watches: the editor's values of a
// new logger cannot start a series (its texts are empty) and say why; a
// template can; each logger's line, the window holding back meanwhile (no
// box, no row of a single write), the summary, the rows of the series in the
// library, the list saved as CSV and as the protected configuration record.

#include "FakeDialogs.h"
#include "PdfTools.h"
#include "SeriesFixtures.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/SeriesDialog.h"
#include "app/VialtoWidgets.h"
#include "library/LoggerLibrary.h"
#include "model/ModelCodes.h"
#include "resources/Resources.h"
#include "session/LoggerSession.h"
#include "session/SeriesLine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int timeoutMs = 30000;
constexpr int firstReader = 0;

QString Logger(int serial, const QString &status)
{
    return QStringLiteral("[logger]\nmodel = 12\nserial = %1\nclock = 2024-11-20 20:05\nstatus = %2\n")
        .arg(serial)
        .arg(status);
}

// With TEVROK_SCREENSHOTS set to a folder, the dialog goes there as series-<ru|en>.png.
void SaveScreenshot(QWidget &dialog)
{
    const QString folder = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    QVERIFY(dialog.grab().save(QDir(folder).filePath(russian ? "series-ru.png" : "series-en.png")));
}

QStringList Column(QTableWidget *table, int column)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << table->item(row, column)->text();
    return cells;
}
} // namespace

class TestE2eSeries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init() { REQUIRE_VIRTUAL_READER(firstReader); }
    void seriesFromTheWindow();
};

void TestE2eSeries::seriesFromTheWindow()
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    FakeDialogs dialogs;
    MainWindow window;
    ShowVolumes(window, {});
    window.resize(1100, 900);
    window.show();
    LoggerSession *session = window.Workspace()->Session();

    auto sim = std::make_unique<SimulatorProcess>(firstReader);
    START_SIMULATOR(*sim, Logger(204701, "memory-ok sensor-ok"));
    auto *seriesButton = window.findChild<QPushButton *>("seriesButton");
    QVERIFY(QTest::qWaitFor([&] { return seriesButton->isVisible() && !session->Busy(); }, timeoutMs));
    seriesButton->click();
    auto *dialog = window.findChild<SeriesDialog *>();
    QVERIFY(dialog);
    auto *startButton = dialog->findChild<QPushButton *>("startButton");
    // A new logger's editor has no owner texts: the series cannot start from them.
    QVERIFY(!startButton->isEnabled());
    QVERIFY(dialog->findChild<QLabel *>("problemsLabel")->text().contains("COMPANY"));

    const QString templatePath = home.filePath("vaccines.tpl");
    QFile file(templatePath);
    QVERIFY(file.open(QIODevice::WriteOnly) &&
            file.write(SeriesFixtures::AlarmTemplate) == SeriesFixtures::AlarmTemplate.size());
    file.close();
    dialogs.openNames << templatePath;
    dialog->findChild<QPushButton *>("templateButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return startButton->isEnabled(); }, timeoutMs));
    startButton->click();

    // The logger on the reader first, then a configured one: each gets its line.
    auto *table = dialog->findChild<QTableWidget *>("seriesTable");
    QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 1; }, timeoutMs));
    sim.reset();
    sim = std::make_unique<SimulatorProcess>(firstReader);
    START_SIMULATOR(*sim, Logger(204702, "configured clock-set memory-ok sensor-ok"));
    QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 2; }, timeoutMs));
    QCOMPARE(Column(table, 1), QStringList({"fa204701", "fa204702"}));
    QCOMPARE(Column(table, 3), QStringList({SeriesLine::ResultText(SeriesLine::Result::Configured),
                                            SeriesLine::ResultText(SeriesLine::Result::Refused)}));
    // The window held back: no box of its own for the write.
    QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.Texts().join('\n')));

    dialog->findChild<QPushButton *>("finishButton")->click();
    auto *csvButton = dialog->findChild<QPushButton *>("csvButton");
    QVERIFY(QTest::qWaitFor([&] { return csvButton->isEnabled(); }, timeoutMs));
    QVERIFY(dialog->findChild<QLabel *>("statusLabel")->text().contains(": 1"));
    SaveScreenshot(*dialog);

    QSignalSpy saved(dialog, &SeriesDialog::Saved);
    const QString csvPath = home.filePath("series.csv");
    dialogs.saveNames << csvPath;
    csvButton->click();
    QVERIFY(saved.wait(timeoutMs));
    const QString pdfPath = home.filePath("series.pdf");
    dialogs.saveNames << pdfPath;
    dialog->findChild<QPushButton *>("pdfButton")->click();
    QVERIFY(saved.wait(timeoutMs));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> csvLines = csv.readAll().trimmed().split('\n');
    QCOMPARE(csvLines.size(), 3);
    QVERIFY(csvLines[1].contains("fa204701") && csvLines[1].contains("configured"));
    QVERIFY(csvLines[2].contains("fa204702") && csvLines[2].contains("refused"));
    const QString pdfText = PdfTools::PageText(pdfPath, 1) + PdfTools::PageText(pdfPath, 2);
    QVERIFY2(pdfText.contains("fa204701") && pdfText.contains("fa204702"), qPrintable(pdfText));

    // The library holds the two rows of the series and the two exports, and no single write's row.
    const QString uri = window.Recorder()->Uri();
    window.Recorder()->Worker().Call([](const Library::OpenedLibrary &) {});
    QString error;
    const auto library = Library::LoggerLibrary::Open(uri, error, Library::OpenMode::ExistingOnly);
    QVERIFY2(library, qPrintable(error));
    QStringList trail;
    for (const Library::AuditRow &row : library->AuditRows({}, error)) {
        if (row.kind != "settings-write" && row.kind != "export")
            continue;
        const QJsonObject details = QJsonDocument::fromJson(row.details.toUtf8()).object();
        trail << row.kind + " " + details.value("result").toString() + details.value("format").toString();
    }
    QCOMPARE(trail, QStringList({"settings-write configured", "settings-write refused", "export series-csv",
                                 "export series-pdf"}));

    // Closed, the window shows the logger on the reader again.
    dialog->findChild<QPushButton *>("closeButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return session->State().serial == 204702 && seriesButton->isVisible(); },
                            timeoutMs));
}

QTEST_MAIN(TestE2eSeries)
#include "tst_e2e_series.moc"
