// What the recorder writes into the library for the window's actions: a
// settings or factory write names each value it changed with its old and new
// value and whether the logger took it, a storage command is recorded, and an NFC download is
// stored as the bytes "SAVE DATA" writes.

#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "SessionTestPeer.h"

#include "app/LibraryRecorder.h"
#include "reports/ReportFiles.h"
#include "library/LibraryWorker.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace LoggerFixtures;
using namespace VialtoDataStruct;

namespace {
struct RecorderFixture : FakeLoggerLink
{
    RecorderFixture() : FakeLoggerLink(true), recorder(&session, "sqlite:" + home.filePath("library.sqlite"))
    {
        logger.state = State(ModelNfcAlarm);
        logger.settings = Settings(ModelNfcAlarm);
        session.PollState(false);
        QObject::connect(&session, &LoggerSession::WriteFinished, &recorder, &LibraryRecorder::RecordWrite);
    }
    // The newest audit row's kind and details.
    QPair<QString, QJsonObject> LastAudit()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "audit");
        db.setDatabaseName(home.filePath("library.sqlite"));
        QPair<QString, QJsonObject> row;
        if (db.open()) {
            QSqlQuery query("SELECT kind, details FROM audit ORDER BY seq DESC LIMIT 1", db);
            if (query.next())
                row = {query.value(0).toString(),
                       QJsonDocument::fromJson(query.value(1).toByteArray()).object()};
        }
        db.close();
        return row;
    }
    // Returns once the write's audit row is in the library.
    void Write(const std::function<bool()> &ask)
    {
        QSignalSpy written(&session, &LoggerSession::WriteFinished);
        QVERIFY(ask());
        QVERIFY(written.size() == 1 || written.wait(5000));
        recorder.Worker().Call([](const Library::OpenedLibrary &) {});
    }

    QTemporaryDir home;
    LibraryRecorder recorder;
};
} // namespace

class TestLibraryRecorder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QSqlDatabase::removeDatabase("audit"); }

    void writeNamesWhatChanged_data()
    {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<quint8>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("written");
        const quint8 unconfigured = StatusClockSet;
        QTest::newRow("settings") << false << unconfigured << "settings-write"
                                  << "PERIOD"
                                  << "10"
                                  << "15" << true;
        // Refused without an error code: the row says the change was asked, not made.
        QTest::newRow("settings of a configured logger")
            << false << quint8(unconfigured | StatusConfigured) << "settings-write"
            << "PERIOD"
            << "10"
            << "15" << false;
        QTest::newRow("factory") << true << unconfigured << "factory-write"
                                 << "CALIB_P0_TRUE"
                                 << "0"
                                 << "1.5" << true;
    }

    // Each changed key with its value as read and as written, whatever the
    // session holds by the time the row is made.
    void writeNamesWhatChanged()
    {
        QFETCH(bool, factory);
        QFETCH(quint8, status);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, written);
        RecorderFixture f;
        QVERIFY(f.recorder.Worker().Call(
            [](const Library::OpenedLibrary &opened) { return opened.library != nullptr; }));
        f.logger.state.status = status;
        f.session.PollState(false);
        SessionTestPeer::Settings(f.session) = Settings(ModelNfcAlarm);
        SessionTestPeer::Factory(f.session) = Factory();
        SettingsStruct::TSettings edited = SessionTestPeer::Settings(f.session);
        edited.period = 15;
        TManufactureSettings editedFactory = SessionTestPeer::Factory(f.session);
        editedFactory.p0True = 1.5f;
        f.Write([&] {
            return factory ? f.session.WriteFactory(editedFactory) : f.session.WriteSettings(edited);
        });
        const QPair<QString, QJsonObject> audit = f.LastAudit();
        QCOMPARE(audit.first, kind);
        const QJsonObject changes = audit.second.value("changes").toObject();
        QCOMPARE(changes.keys(), QStringList{key});
        QCOMPARE(changes.value(key).toArray(), (QJsonArray{before, after}));
        QCOMPARE(audit.second.value("written").toBool(!written), written);
    }

    void storageCommandIsRecorded()
    {
        RecorderFixture f;
        f.Write([&] { return f.session.SendStorageCommand(); });
        QCOMPARE(f.LastAudit().first, QStringLiteral("storage-command"));
    }

    void nfcDownloadIsStoredAsSaved()
    {
        RecorderFixture f;
        f.recorder.StoreNfcDownload();
        QVERIFY(f.recorder.ShownDownload() != 0);
        const std::optional<QByteArray> stored =
            f.recorder.Worker().Call([id = f.recorder.ShownDownload()](const Library::OpenedLibrary &opened) {
                QString error;
                return opened.library->DownloadBytes(id, error);
            });
        QVERIFY(stored);
        QCOMPARE(*stored, EncodeSavedNfcDownload(f.session.Settings(), f.session.State(),
                                                 f.session.Image(LoggerSession::Archive),
                                                 f.session.Image(LoggerSession::Statistics)));
        QCOMPARE(f.LastAudit().first, QStringLiteral("download"));
    }

    // A report's worker thread asks for the head and records the report and
    // its failed write without the GUI thread's help: this thread only waits.
    void ledgerFromAReportThread()
    {
        RecorderFixture f;
        f.recorder.StoreNfcDownload();
        const qint64 shown = f.recorder.ShownDownload();
        QVERIFY(shown != 0);
        std::unique_ptr<TReportLedger> ledger = f.recorder.ReportLedger(TGetDataWidgets::ModeValues);
        QString head, error;
        bool issued = false;
        const TReportPaths paths{f.home.filePath("r.txt"), f.home.filePath("r.pdf")};
        std::unique_ptr<QThread> reportThread(QThread::create([&] {
            head = f.recorder.Head();
            issued = ledger->Issue(paths, TReportBytes{"text", "%PDF-1.4", QString()}, error);
            ledger->WriteFailed(paths, paths.pdf, "No space left on device");
        }));
        reportThread->start();
        QVERIFY(reportThread->wait(10000));
        QVERIFY(head.startsWith("1:")); // the download's row
        QVERIFY2(issued, qPrintable(error));
        QCOMPARE(f.LastAudit().first, QStringLiteral("output-failed"));
        QCOMPARE(qint64(f.LastAudit().second.value("download").toDouble()), shown);
    }
};

QTEST_MAIN(TestLibraryRecorder)
#include "tst_libraryrecorder.moc"
