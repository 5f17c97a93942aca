// A series on USB loggers: each settings volume that arrives gets SETTINGS.TXT
// with the template's values and the computer's zone, read back from the
// volume; the same logger again, and a logger whose volume offers its
// archive (configured and recording), are refused and their volumes left as
// they were.

#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "link/LoggerLink.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "nfc/tagHandler.h"
#include "session/LoggerSession.h"
#include "session/SettingsSeries.h"

#include <QSignalSpy>
#include <QStorageInfo>
#include <QtTest>

namespace {
const QByteArray usbAlarmTemplate =
    R"(<Tevrok-Vialto-USB-A STOREMODE="0" TUP="8" TIMEUP="30" TDOWN="2" TIMEDOWN="30" COMPANY="ООО «Северфарм»" )"
    R"(PRODUCT="Вакцины" PERSON="Смирнова А. П." PERIOD="10" DELAY="0" BUTTON="1" DATE="1" MONTH="1" YEAR="25" )"
    R"(HOURS="0" MINUTES="0" LINESPERPAGE="60"/>)";

// As the detector lists a logger's volume (a settings volume: "FAT" of the logger's own size).
std::optional<LoggerStorageInfo> Detected(const FatVolume &volume, const QString &fileSystem)
{
    MountedVolume logger;
    logger.rootPath = volume.MountPoint() + "/";
    logger.name = "TEVROK";
    logger.fileSystemType = fileSystem;
    logger.bytesTotal = 0x13E00;
    logger.valid = logger.ready = true;
    return tagHandler::CheckVolume(logger);
}

struct Series
{
    Series() : session(&link), series(&session, SeriesTemplate::Check(usbAlarmTemplate), "usb.tpl")
    {
        SystemClock::Install(
            [] { return QDateTime(QDate(2025, 6, 15), QTime(10, 30), Qt::OffsetFromUTC, 3 * 3600); });
    }
    ~Series() { SystemClock::Install(nullptr); }
    // The volume arrives as the detector announces it; the line that follows.
    SeriesLine Present(const LoggerStorageInfo &volume)
    {
        QSignalSpy handled(&series, &SettingsSeries::LoggerHandled);
        emit link.Worker()->VolumeArrived(volume, false);
        if (!handled.wait(10000))
            return SeriesLine{};
        const SeriesLine line = handled.at(0).at(0).value<SeriesLine>();
        emit link.Worker()->VolumeLeft(volume);
        return line;
    }
    LoggerLink link{LoggerLink::Threading::CallerThread};
    LoggerSession session;
    SettingsSeries series;
};
} // namespace

Q_DECLARE_METATYPE(SeriesLine)

class TestSettingsSeriesUsb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<SeriesLine>(); }
    void settingsVolumesInTurn();
};

void TestSettingsSeriesUsb::settingsVolumesInTurn()
{
    FatVolume fresh{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(fresh);
    LoggerFixtures::FileHeader unconfigured = LoggerFixtures::HeaderFor(ModelUsbAlarm);
    unconfigured.status = VialtoDataStruct::StatusMemoryOk | VialtoDataStruct::StatusSensorOk;
    QVERIFY(fresh.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(unconfigured)) &&
            fresh.Write("FA000123", QByteArray()));
    FatVolume recording;
    REQUIRE_FAT_VOLUME(recording);
    QVERIFY(recording.Write("ARCHIVE.BIN",
                            LoggerFixtures::ArchiveBin(
                                LoggerFixtures::HeaderFor(ModelUsbAlarm),
                                {LoggerFixtures::DataBlock(ModelUsbAlarm, 1, 1709294400, 1, 50)})) &&
            recording.Write("FA000124", QByteArray()));
    const std::optional<LoggerStorageInfo> freshVolume = Detected(fresh, "FAT");
    const std::optional<LoggerStorageInfo> recordingVolume = Detected(recording, "FAT32");
    QVERIFY(freshVolume && freshVolume->SettingsOnly);
    QVERIFY(recordingVolume && !recordingVolume->SettingsOnly);

    Series f;
    f.series.Start(false, LoggerStorageInfo{});
    const SeriesLine first = f.Present(*freshVolume);
    QVERIFY2(first.ResultName() == "configured", qPrintable(first.reason));
    QVERIFY(first.usb);
    QCOMPARE(first.serialText, QString("fa000123"));
    SettingsRecord expected = SeriesTemplate::Check(usbAlarmTemplate).settings;
    expected.utcHours = 3;
    const QByteArray written =
        SettingsFile::FileBytes(SettingsFile::SettingsEntries(expected, ModelUsbAlarm));
    QCOMPARE(fresh.ReadFromImage("SETTINGS.TXT").value_or(QByteArray()), written);
    QVERIFY(written.contains("UTCH=3\r\n"));

    // Refused, and nothing written: the same logger again, then one that records.
    QVERIFY(fresh.Remove("SETTINGS.TXT"));
    const SeriesLine again = f.Present(*freshVolume);
    QCOMPARE(again.ResultName(), QString("refused"));
    QVERIFY(!fresh.ReadFromImage("SETTINGS.TXT"));
    const SeriesLine recorded = f.Present(*recordingVolume);
    QVERIFY2(recorded.ResultName() == "refused", qPrintable(recorded.reason));
    QVERIFY(!recording.ReadFromImage("SETTINGS.TXT"));
    QCOMPARE(f.series.Record().lines.size(), 3);
}

QTEST_GUILESS_MAIN(TestSettingsSeriesUsb)
#include "tst_settingsseries_usb.moc"
