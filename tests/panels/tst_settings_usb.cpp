/*
 * Tests how the settings of a USB logger are saved as SETTINGS.TXT on a mounted FAT volume. A test
 * prepares the volume, opens the editor on it through UsbFixture, presses a button, and then
 * compares the file in the volume's image with a golden file or a short command. Press returns
 * once the session's worker has finished, so messages and file contents may be checked right after
 * it. The failure tests make the volume full, read-only or absent, and expect a critical message
 * and the earlier file left whole.
 */
#include "EditorFixture.h"
#include "FatVolume.h"
#include "SessionTestPeer.h"
#include "model/ModelCodes.h"
#include "resources/Resources.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QtTest>

namespace {
// Gives an empty array when the file cannot be opened, so a comparison proves something only if
// the result is known not to be empty.
QByteArray Golden(const QString &name)
{
    // GOLDEN_DIR has to be a string literal, as it is joined to the slash at compile time.
    QFile file(QStringLiteral(GOLDEN_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The computer that configures these loggers is at UTC+03:00, as the golden files say.
const QDateTime moscowNow(QDate(2025, 6, 15), QTime(10, 30), Qt::OffsetFromUTC, 3 * 3600);
} // namespace

// The editor of a USB logger whose volume, a real FAT file system, offers SETTINGS.BIN.
class UsbFixture : public EditorFixture
{
public:
    // The clock and the volume are set before OpenUsb, so the editor opens with the time the
    // golden files were made for. The volume must already be mounted, because its mount point is
    // looked up here.
    UsbFixture(quint32 model, FatVolume &volume) : EditorFixture(model)
    {
        SystemClock::Install([] { return moscowNow; });
        storage.Volume = QStorageInfo(volume.MountPoint());
        // The argument says that the volume offers only settings, the case in which the save and
        // storage buttons are enabled.
        OpenUsb(true);
    }

    // The file is written on the session's worker: the buttons wait for its answer.
    void Press(const char *button)
    {
        QTest::mouseClick(Button(button), Qt::LeftButton);
        // When the click returns the write must still be pending: both buttons off and no message
        // shown yet. QTRY_VERIFY then runs the event loop, which lets the worker's answer arrive.
        QVERIFY(session.WritingSettingsFile());
        QVERIFY(!Button("saveButton")->isEnabled());
        QVERIFY(!Button("storageButton")->isEnabled());
        QVERIFY(dialogs.messages.isEmpty());
        QTRY_VERIFY(!session.WritingSettingsFile());
    }

    QString SettingsPath() const
    {
        // Built from the root path of the volume the editor uses, with native separators, because
        // the expected messages quote the path in that form.
        return QDir::toNativeSeparators(QDir(storage.Volume.rootPath()).filePath("SETTINGS.TXT"));
    }
};

class TestSettingsUsb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void settingsFileOnTheVolume_data();
    void settingsFileOnTheVolume();
    void storageCommandIsFiveBytes();
    void serviceModeWritesTheFactoryLines();
    void fullVolumeKeepsThePreviousFile();
    void unwritableVolumeKeepsThePreviousFile_data();
    void unwritableVolumeKeepsThePreviousFile();
};

void TestSettingsUsb::settingsFileOnTheVolume_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<QString>("golden");
    QTest::newRow("USB") << quint32(ModelUsb) << "SETTINGS-1.TXT";
    QTest::newRow("USB-A") << quint32(ModelUsbAlarm) << "SETTINGS-2.TXT";
    QTest::newRow("USB-I") << quint32(ModelUsbProfile) << "SETTINGS-3.TXT";
}

void TestSettingsUsb::settingsFileOnTheVolume()
{
    QFETCH(quint32, model);
    QFETCH(QString, golden);
    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    // A longer file from an earlier save is replaced whole.
    QVERIFY(volume.Write("SETTINGS.TXT", QByteArray(2000, 'x')));
    UsbFixture f(model, volume);
    QVERIFY(f.Button("saveButton")->isEnabled());
    f.Press("saveButton");
    QCOMPARE(f.dialogs.Texts(), QStringList{QStringLiteral("Файла настроек '%1' сохранён.\nЧтобы применить "
                                                           "настройки, необходимо отключить прибор от ПК.")
                                                .arg(f.SettingsPath())});
    // After a successful save both buttons stay off, as the settings take effect only when the
    // logger is unplugged. A failed save turns the save button on again.
    QVERIFY(!f.Button("saveButton")->isEnabled());
    QVERIFY(!f.Button("storageButton")->isEnabled());

    // Read from the volume's image and not through the mounted path, so the check covers what
    // reached the file system itself.
    const std::optional<QByteArray> written = volume.ReadFromImage("SETTINGS.TXT");
    QVERIFY2(written, qPrintable(volume.Problem()));
    const QByteArray expected = Golden(golden);
    // Rules out a missing golden file, which Golden returns as an empty array.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(*written, expected);
}

void TestSettingsUsb::storageCommandIsFiveBytes()
{
    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    UsbFixture f(ModelUsbAlarm, volume);
    f.Press("storageButton");
    const std::optional<QByteArray> written = volume.ReadFromImage("SETTINGS.TXT");
    QVERIFY2(written, qPrintable(volume.Problem()));
    // The whole file is the command: no line break follows it, and nothing of the settings is
    // written.
    QCOMPARE(*written, QByteArray("CMD=1"));
}

void TestSettingsUsb::serviceModeWritesTheFactoryLines()
{
    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    UsbFixture f(ModelUsbProfile, volume);
    // Service mode is switched on after the editor has opened, so ShowSettings is called to build
    // the pages again. The factory data goes into the session before that, ready for the page to
    // show.
    f.state.extStatus = ExtStatusService;
    SessionTestPeer::Factory(f.session) = LoggerFixtures::Factory(123);
    f.editor.ShowSettings();
    QCOMPARE(f.Pages(), QStringList{"ЗАВОДСКИЕ"});
    f.Press("saveButton");
    const std::optional<QByteArray> written = volume.ReadFromImage("SETTINGS.TXT");
    QVERIFY2(written, qPrintable(volume.Problem()));
    QCOMPARE(*written, Golden("SETTINGS-SERVICE.TXT"));
}

void TestSettingsUsb::fullVolumeKeepsThePreviousFile()
{
    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(volume.Write("SETTINGS.TXT", "CMD=1"));
    // Fill every free cluster.
    QFile filler(QDir(volume.MountPoint()).filePath("FILLER.BIN"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray cluster(512, '\xAA');
    // Each cluster is flushed because write alone may only fill QFile's buffer; a full volume then
    // shows up as a failed flush, which ends the loop.
    while (filler.write(cluster) == cluster.size() && filler.flush()) {
    }
    filler.close();

    UsbFixture f(ModelUsbProfile, volume);
    // The editor opened normally on the full volume, so the lack of space comes to light only
    // during the write.
    f.Press("saveButton");
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, Dialogs::Kind::Critical);
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Ошибка"));
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Ошибка при открытии файла '%1'").arg(f.SettingsPath()));
    const std::optional<QByteArray> kept = volume.ReadFromImage("SETTINGS.TXT");
    QVERIFY2(kept, qPrintable(volume.Problem()));
    QCOMPARE(*kept, QByteArray("CMD=1"));
    // The settings were not saved, so the user must be able to try again.
    QVERIFY(f.Button("saveButton")->isEnabled());
}

void TestSettingsUsb::unwritableVolumeKeepsThePreviousFile_data()
{
    QTest::addColumn<bool>("pulledOut");
    QTest::newRow("write-protected") << false;
    // Its mount point stays behind as an empty folder of the computer's disk.
    QTest::newRow("pulled out before the write") << true;
}

// Nothing is reported saved that the logger will not find.
void TestSettingsUsb::unwritableVolumeKeepsThePreviousFile()
{
    QFETCH(bool, pulledOut);
    FatVolume volume{FatVolume::SettingsVolume()};
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(volume.Write("SETTINGS.TXT", "CMD=1"));
    UsbFixture f(ModelUsbAlarm, volume);
    // The volume changes only after the editor has opened on it, so the save button is still
    // enabled and the failure meets the write itself.
    QVERIFY2(pulledOut ? volume.Unmount() : volume.RemountReadOnly(), qPrintable(volume.Problem()));

    f.Press("saveButton");
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].kind, Dialogs::Kind::Critical);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Ошибка при открытии файла '%1'").arg(f.SettingsPath()));
    // A write by path could succeed in the folder left behind, and the file would land on the
    // computer's disk. The folder must therefore hold no file.
    if (pulledOut)
        QVERIFY(QDir(volume.MountPoint()).entryList(QDir::Files).isEmpty());
    // The image can be read even when the volume is no longer mounted.
    const std::optional<QByteArray> kept = volume.ReadFromImage("SETTINGS.TXT");
    QVERIFY2(kept, qPrintable(volume.Problem()));
    QCOMPARE(*kept, QByteArray("CMD=1"));
}

QTEST_MAIN(TestSettingsUsb)
#include "tst_settings_usb.moc"
