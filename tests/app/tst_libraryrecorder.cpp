// What the recorder writes into the library for the window's actions: a
// settings write names each value it changed with its old and new value, a
// factory write and a storage command are recorded, and an NFC download is
// stored as the bytes "SAVE DATA" writes.

#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"

#include "app/LibraryRecorder.h"
#include "library/LoggerLibrary.h"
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
        QObject::connect(&session, &LoggerSession::SettingsWritten, &recorder, &LibraryRecorder::RecordWrite);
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
    void Write(const std::function<bool()> &ask)
    {
        QSignalSpy written(&session, &LoggerSession::SettingsWritten);
        QVERIFY(ask());
        QVERIFY(written.size() == 1 || written.wait(5000));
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

    void settingsWriteNamesWhatChanged()
    {
        RecorderFixture f;
        QVERIFY(f.recorder.Store());
        SettingsStruct::TSettings edited = f.session.Settings();
        const qint32 before = edited.period;
        edited.period = before + 5;
        f.Write([&] { return f.session.WriteSettings(edited); });
        const QPair<QString, QJsonObject> audit = f.LastAudit();
        QCOMPARE(audit.first, QStringLiteral("settings-write"));
        const QJsonObject changes = audit.second.value("changes").toObject();
        QCOMPARE(changes.keys(), QStringList{"PERIOD"});
        QCOMPARE(changes.value("PERIOD").toArray(),
                 (QJsonArray{QString::number(before), QString::number(before + 5)}));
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
        QString error;
        const std::optional<QByteArray> stored =
            f.recorder.Store()->DownloadBytes(f.recorder.ShownDownload(), error);
        QVERIFY(stored);
        QCOMPARE(*stored, EncodeSavedNfcDownload(f.session.Settings(), f.session.State(),
                                                 f.session.Image(LoggerSession::Archive),
                                                 f.session.Image(LoggerSession::Statistics)));
        QCOMPARE(f.LastAudit().first, QStringLiteral("download"));
    }
};

QTEST_MAIN(TestLibraryRecorder)
#include "tst_libraryrecorder.moc"
