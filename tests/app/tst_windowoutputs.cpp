// The window's writes the user names: the data page's report and SAVE DATA,
// the history page's report and a series' list and record, each against every hostile target (refused
// with a message, nothing written, the target and the library as they were);
// and a report is recorded in the library before its files appear, with the
// library's head printed, or not written at all when the library refuses it.

#include "FakeDialogs.h"
#include "FakeLoggerLink.h"
#include "HostileTargets.h"
#include "LoggerFixtures.h"
#include "PdfTools.h"
#include "SeriesFixtures.h"
#include "SessionTestPeer.h"
#include "TestSupport.h"

#include "app/HistoryPage.h"
#include "app/LibraryRecorder.h"
#include "app/SeriesDialog.h"
#include "base/Sha256.h"
#include "data/ReportJobs.h"
#include "data/TGetDataWidgets.h"
#include "library/LibraryWorker.h"
#include "model/LoggerFileIo.h"
#include "reports/ReportSigning.h"
#include "ui/PlatformWindow.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using HostileTargets::Kind;
using namespace LoggerFixtures;
using namespace VialtoDataStruct;

namespace {
constexpr DeviceTime T = 1709294400;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The logger file shown and a library, made before the hostile target moves either.
struct Files
{
    Files()
    {
        run = {dir.filePath("ARCHIVE.BIN"), dir.filePath("library.sqlite"), QString()};
        QString error;
        if (!Put(run.input, archive) || !Library::LoggerLibrary::Open("sqlite:" + run.library, error))
            qFatal("cannot make the window's files: %s", qPrintable(error));
    }
    QVector<Library::AuditRow> AuditRows() const
    {
        QString error;
        const auto library = Library::LoggerLibrary::Open("sqlite:" + run.library, error);
        return library ? library->AuditRows({}, error) : QVector<Library::AuditRow>();
    }

    const QByteArray archive = ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, T, 10, 5)});
    QTemporaryDir dir;
    HostileTargets::Run run;
};

// The data page of an NFC download, with the logger file of the run shown
// beside it, and the library recorder the window gives it.
struct Window : FakeLoggerLink
{
    explicit Window(const HostileTargets::Run &run)
        : FakeLoggerLink(true), recorder(&session, "sqlite:" + run.library)
    {
        SessionTestPeer::State(session) = State(ModelNfcAlarm);
        SessionTestPeer::Settings(session) = Settings(ModelNfcAlarm);
        QString reason;
        const LoggerFileLoad shown = OpenSavedLoggerFile(run.input, reason);
        if (!shown.Good())
            qFatal("the file shown: %s", qPrintable(reason));
        SessionTestPeer::Storage(session) = shown.record;
        ArcStruct &archive = SessionTestPeer::Image(session, LoggerSession::Archive);
        ArcStruct &statistics = SessionTestPeer::Image(session, LoggerSession::Statistics);
        archive.blocks[0] = DataBlock(ModelNfcAlarm, 1, T, 10, 5);
        archive.count = 1;
        statistics.blocks[0] = StatisticsBlock(1);
        statistics.count = 1;
        data.SetLibrary(&recorder);
        data.OnShow(true);
        history.SetRecorder(&recorder);
    }
    // A report or save is written on the data page's worker: wait for its end.
    void Click(const char *button)
    {
        data.findChild<QPushButton *>(button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!data.Jobs()->Running(), 30000);
    }
    // The history page's report is written on its own worker.
    void ClickHistoryReport()
    {
        history.findChild<QPushButton *>("historyReportButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!history.findChild<ReportJobs *>()->Running(), 30000);
    }
    // The history page of the logger of the run's file, stored in the library.
    bool ShowHistory(const QByteArray &archive)
    {
        const auto download = recorder.Worker().Call([&](const Library::OpenedLibrary &opened) {
            QString error;
            const std::optional<qint64> id =
                opened.library ? opened.library->StoreDownload(archive, Library::AuditKind::Import, error)
                               : std::nullopt;
            return id ? opened.library->Download(*id, error) : std::nullopt;
        });
        if (!download)
            return false;
        QSignalSpy shown(&history, &HistoryPage::Shown);
        history.Load(recorder.Worker(), download->serialText);
        return shown.wait(5000);
    }
    // Why the library did not open; empty when it did.
    QString LibraryProblem()
    {
        return recorder.Worker().Call([](const Library::OpenedLibrary &opened) { return opened.problem; });
    }

    LibraryRecorder recorder;
    TaskbarProgress progress;
    TGetDataWidgets data{&session, &progress, nullptr};
    HistoryPage history;
};

enum class Writer
{
    Report,
    SaveData,
    HistoryReport,
};
} // namespace

Q_DECLARE_METATYPE(Writer)

class TestWindowOutputs : public QObject
{
    Q_OBJECT
private slots:
    void hostileTargetsAreRefused_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Kind>("kind");
        const QVector<QPair<QByteArray, Writer>> writers{{"report", Writer::Report},
                                                         {"SAVE DATA", Writer::SaveData},
                                                         {"history report", Writer::HistoryReport}};
        for (const auto &[writerName, writer] : writers) {
            for (const auto &[kindName, kind] : HostileTargets::Kinds()) {
                // SAVE DATA writes one file; the history page shows no file, only the library.
                const bool input =
                    kind == Kind::Input || kind == Kind::LinkToInput || kind == Kind::HardLinkToInput;
                if ((writer == Writer::SaveData && kind == Kind::OtherOutput) ||
                    (writer == Writer::HistoryReport && input))
                    continue;
                QTest::newRow(writerName + ": " + kindName) << writer << kind;
            }
        }
    }
    // A critical message names the target; nothing is written and the library has no new row.
    void hostileTargetsAreRefused()
    {
        QFETCH(Writer, writer);
        QFETCH(Kind, kind);
        Files f;
        const QString target = f.dir.filePath(writer == Writer::SaveData ? "saved.BIN" : "report.pdf");
        f.run.otherOutput = f.dir.filePath("report.txt");
        QVERIFY(HostileTargets::Make(kind, target, f.run));
        Window window(f.run);
        const QString problem = window.LibraryProblem();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (writer == Writer::HistoryReport)
            QVERIFY(window.ShowHistory(f.archive));
        const QByteArray before = HostileTargets::Snapshot(target);
        const QStringList entries =
            QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const int rows = f.AuditRows().size();

        FakeDialogs dialogs;
        dialogs.saveNames << target;
        dialogs.answers << true << false; // replace it, and do not open the files
        if (writer == Writer::HistoryReport)
            window.ClickHistoryReport();
        else
            window.Click(writer == Writer::Report ? "reportButton" : "saveDataButton");

        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
        QVERIFY2(dialogs.messages[0].text.contains(QDir::toNativeSeparators(target)) ||
                     dialogs.messages[0].text.contains(f.run.otherOutput),
                 qPrintable(dialogs.messages[0].text));
        QCOMPARE(HostileTargets::Snapshot(target), before);
        QCOMPARE(ReadAll(f.run.input), f.archive);
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 entries);
        QCOMPARE(f.AuditRows().size(), rows);
    }

    void seriesListTargetsAreRefused_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<Kind>("kind");
        for (const bool pdf : {false, true})
            for (const auto &[kindName, kind] : HostileTargets::Kinds())
                if (kind != Kind::OtherOutput) // one file each
                    QTest::newRow((pdf ? "record PDF: " : "CSV: ") + kindName) << pdf << kind;
    }
    // The series' input is its template: neither it nor the library nor the
    // logger file shown is replaced, nothing is written, no export row.
    void seriesListTargetsAreRefused()
    {
        QFETCH(bool, pdf);
        QFETCH(Kind, kind);
        Files f;
        HostileTargets::Run series{f.dir.filePath("series.tpl"), f.run.library, QString()};
        QVERIFY(Put(series.input, SeriesFixtures::AlarmTemplate));
        const QString target = f.dir.filePath(pdf ? "series.pdf" : "series.csv");
        QVERIFY(HostileTargets::Make(kind, target, series));
        f.run.library = series.library;
        Window window(f.run);
        SeriesDialog dialog(&window.session, &window.recorder, SettingsRecord{}, ModelNfcAlarm,
                            [] { return std::make_pair(false, LoggerStorageInfo{}); });
        dialog.SetProtectedFiles([&window] { return window.data.ProtectedFiles(); });

        // A series of one line: the logger of the fake link, whatever it answers.
        FakeDialogs dialogs;
        dialogs.openNames << series.input;
        dialog.findChild<QPushButton *>("templateButton")->click();
        QTRY_VERIFY(dialog.findChild<QPushButton *>("startButton")->isEnabled());
        dialog.findChild<QPushButton *>("startButton")->click();
        emit window.session.Link()->Worker()->TagArrived(false);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.findChild<QTableWidget *>("seriesTable")->rowCount(), 1, 10000);
        dialog.findChild<QPushButton *>("finishButton")->click();
        auto *save = dialog.findChild<QPushButton *>(pdf ? "pdfButton" : "csvButton");
        QTRY_VERIFY(save->isEnabled());

        const QByteArray before = HostileTargets::Snapshot(target);
        const QByteArray templateBytes = ReadAll(series.input);
        const QStringList entries =
            QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QSignalSpy saved(&dialog, &SeriesDialog::Saved);
        dialogs.saveNames << target;
        save->click();
        QTRY_COMPARE(saved.size(), 1);
        QVERIFY2(saved.at(0).at(0).toString().contains(QDir::toNativeSeparators(target)),
                 qPrintable(saved.at(0).at(0).toString()));
        QCOMPARE(HostileTargets::Snapshot(target), before);
        QCOMPARE(ReadAll(series.input), templateBytes);
        QCOMPARE(ReadAll(f.run.input), f.archive);
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 entries);
        for (const Library::AuditRow &row : f.AuditRows())
            QVERIFY2(row.kind != "export", qPrintable(row.details));
    }

    // The row before the files: absolute paths and the digests of what was
    // written; the PDF prints the head the library had then.
    void reportIsRecordedFirst_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("data page") << Writer::Report;
        QTest::newRow("history page") << Writer::HistoryReport;
    }
    void reportIsRecordedFirst()
    {
        QFETCH(Writer, writer);
        REQUIRE_REAL_COMPONENT(PdfTools::Available(), "pdftotext, qpdf and pdfinfo are needed");
        Files f;
        Window window(f.run);
        // The data page's download is stored as it arrives.
        if (writer == Writer::HistoryReport)
            QVERIFY(window.ShowHistory(f.archive));
        else
            window.recorder.StoreNfcDownload();
        QVERIFY(writer == Writer::HistoryReport || window.recorder.ShownDownload() != 0);
        const QVector<Library::AuditRow> before = f.AuditRows();
        QVERIFY(!before.isEmpty());
        FakeDialogs dialogs;
        dialogs.saveNames << f.dir.filePath("r.txt");
        if (writer == Writer::HistoryReport)
            window.ClickHistoryReport();
        else
            window.Click("reportButton");
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Information);

        const QVector<Library::AuditRow> rows = f.AuditRows();
        QCOMPARE(rows.size(), before.size() + 1);
        QCOMPARE(rows.last().kind, QString("report-issued"));
        const QJsonObject details = QJsonDocument::fromJson(rows.last().details.toUtf8()).object();
        QCOMPARE(qint64(details["download"].toDouble()),
                 writer == Writer::Report ? window.recorder.ShownDownload() : 0);
        QCOMPARE(details["pdf_path"].toString(), f.dir.filePath("r.pdf"));
        QCOMPARE(details["text_path"].toString(), f.dir.filePath("r.txt"));
        QCOMPARE(details["pdf_sha256"].toString(), Sha256Hex(ReadAll(f.dir.filePath("r.pdf"))));
        QCOMPARE(details["text_sha256"].toString(), Sha256Hex(ReadAll(f.dir.filePath("r.txt"))));
        const QString printed =
            TReportDigests::PrintedLibraryHead(PdfTools::PageText(f.dir.filePath("r.pdf"), 1));
        QCOMPARE(printed, QString("%1:%2").arg(before.last().seq).arg(before.last().hash));
    }

    // A write that fails names the system's reason and leaves no file behind.
    void saveDataBeyondTheFileSizeLimit()
    {
        Files f;
        Window window(f.run);
        FakeDialogs dialogs;
        dialogs.saveNames << f.dir.filePath("saved.BIN");
        const QStringList before = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        {
            // Ignored, the signal leaves the write to fail with EFBIG; only the soft limit is lowered.
            const auto restore = qScopeGuard([&] {
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, SIG_DFL);
            });
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lowered{4096, limit.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
            window.Click("saveDataButton");
        }
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
        // The system's text for EFBIG, "File too large" under an English locale.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QVERIFY2(dialogs.messages[0].text.contains(": " + reason + '.'),
                 qPrintable(dialogs.messages[0].text));
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    }

    // An open library that refuses the report's row stops the report.
    void reportTheLibraryRefusesIsNotWritten()
    {
        Files f;
        Window window(f.run);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refuse");
            db.setDatabaseName(f.run.library);
            QVERIFY(db.open());
            QSqlQuery refuse(db);
            QVERIFY(refuse.exec("CREATE TRIGGER refuse BEFORE INSERT ON reports "
                                "BEGIN SELECT RAISE(ABORT, 'no reports today'); END"));
            db.close();
        }
        QSqlDatabase::removeDatabase("refuse");
        const int rows = f.AuditRows().size();
        FakeDialogs dialogs;
        dialogs.saveNames << f.dir.filePath("r.txt");
        window.Click("reportButton");
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
        QVERIFY2(dialogs.messages[0].text.contains("no reports today"), qPrintable(dialogs.messages[0].text));
        QVERIFY(!QFileInfo::exists(f.dir.filePath("r.txt")));
        QVERIFY(!QFileInfo::exists(f.dir.filePath("r.pdf")));
        QCOMPARE(f.AuditRows().size(), rows);
    }
};

QTEST_MAIN(TestWindowOutputs)
#include "tst_windowoutputs.moc"
