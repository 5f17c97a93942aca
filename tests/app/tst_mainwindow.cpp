/*
 * Drives a MainWindow against a fake smart-card service, a fake sleep and volume lists supplied by
 * the tests, and checks what a user sees: title, tabs, buttons, labels and size. Tests that bring
 * a logger in or take it away make the window with callerThread and step it by hand.
 * Detector()->Poll() notices the arrival or loss and switches the exit button; OnVialtoStatePoll()
 * then brings the title and the workspace up to date, so the two are called in that order. Saved
 * files take another path, through OpenFileAndWait or a drop. Expected texts follow the system
 * locale, as the window starts in its language.
 */
#include "FakeDialogs.h"
#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ArcView.h"
#include "data/TGetDataWidgets.h"
#include "model/ModelCodes.h"
#include "nfc/tagHandler.h"
#include "panels/VialtoState.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {
// The detector lives on the link's thread: tests that poll it or hand it volumes keep that thread their own.
constexpr LoggerLink::Threading callerThread = LoggerLink::Threading::CallerThread;

// The titles in tab order for a source with both values and settings. A settings-only source shows
// just the second one.
const QStringList russianTabs{"ДАННЫЕ", "НАСТРОЙКИ"};
const QStringList englishTabs{"DATA", "SETTINGS"};

// Reads the titles in the order shown, so one comparison with a list checks the number of tabs,
// their order and their language.
QStringList tabTitles(MainWindow &w)
{
    auto *tabs = w.findChild<QTabWidget *>("tabs");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

// Tells the language a window starts in, not the one it shows now. After one click on the language
// button the expectations have to be swapped, as nfcLoggerComesAndGoes does.
bool russianSystem()
{
    return MainWindow::IsRussianLocale(QLocale::system().name());
}
} // namespace

// Each test function makes its window as a local variable, so the window is gone before cleanup()
// takes away the fakes it was using.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    // Every window talks to a fake smart-card service without readers unless a test says otherwise.
    void init()
    {
        // The fakes must be in place before a test makes its window, which looks for readers from
        // the start.
        pcsc = std::make_unique<FakePcsc>();
        pcsc->readers.clear();
        sleep = std::make_unique<FakeSleep>();
    }
    void cleanup()
    {
        // The translator belongs to the class, not to a window, and works for the whole
        // application. Left installed, it could carry one test's language into the next.
        QApplication::removeTranslator(&MainWindow::Translator());
        sleep.reset();
        pcsc.reset();
    }

    void russianLocale_data();
    void russianLocale();
    void startsWithNoConnection();
    void languageButtonTogglesAndReturns();
    void qtTextsFollowTheWindow();
    void forcedDisconnectRestoresGeometry();
    void connectedHidesExit();
    void geometryRules();
    void nfcLoggerComesAndGoes();
    void lostReaderDisconnects();
    void usbLoggerComesAndGoes();
    void refusedAccessIsExplained_data();
    void refusedAccessIsExplained();
    void savedFileOpensReadOnlyAndCloses();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void droppedFileOpens();

private:
    std::unique_ptr<FakePcsc> pcsc;
    std::unique_ptr<FakeSleep> sleep;

    // The name is the object name given to the button in the window. findChild returns null for an
    // unknown name and the callers use the result directly, so both sides must be renamed
    // together.
    static QPushButton *button(MainWindow &w, const char *name) { return w.findChild<QPushButton *>(name); }
};

void TestMainWindow::russianLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("russian");
    QTest::newRow("ru_RU") << "ru_RU" << true;
    QTest::newRow("upper RU") << "RU" << true;
    // This row holds two rules: the case of the letters does not matter, and the match is not tied
    // to the start of the name. The rows below it show that other locales count as not Russian.
    QTest::newRow("mixed case") << "xx_Ru" << true;
    QTest::newRow("en_US") << "en_US" << false;
    QTest::newRow("de_DE") << "de_DE" << false;
    QTest::newRow("C") << "C" << false;
}

void TestMainWindow::russianLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, russian);
    QCOMPARE(MainWindow::IsRussianLocale(locale), russian);
}

void TestMainWindow::startsWithNoConnection()
{
    MainWindow w(nullptr, callerThread);
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    QCOMPARE(w.windowTitle(), russian ? QStringLiteral("Tevrok Vialto - Нет подключения")
                                      : QStringLiteral("Tevrok Vialto - No connection"));
    // The button names the language it switches to, not the current one: a Russian window shows
    // EN.
    QCOMPARE(button(w, "languageButton")->text(), russian ? QStringLiteral("EN") : QStringLiteral("RU"));
    QVERIFY(!button(w, "exitButton")->isHidden());
    QVERIFY(button(w, "exitButton")->isEnabled());
    // The window follows arrivals by itself from the start.
    QVERIFY(w.Detector()->IsStarted());
}

void TestMainWindow::languageButtonTogglesAndReturns()
{
    MainWindow w;
    QPushButton *language = button(w, "languageButton");
    // The starting texts are remembered instead of written out, since the system locale decides
    // them. The second click must bring back exactly these.
    const QString startTitle = w.windowTitle();
    const QString startLabel = language->text();
    const QString otherLabel = startLabel == "EN" ? "RU" : "EN";

    QTest::mouseClick(language, Qt::LeftButton);
    QCOMPARE(language->text(), otherLabel);
    const QString english = "Tevrok Vialto - No connection";
    const QString russian = "Tevrok Vialto - Нет подключения";
    QCOMPARE(w.windowTitle(), startTitle == russian ? english : russian);
    QCOMPARE(button(w, "exitButton")->text(),
             startTitle == russian ? QStringLiteral("EXIT") : QStringLiteral("ВЫХОД"));

    QTest::mouseClick(language, Qt::LeftButton);
    QCOMPARE(language->text(), startLabel);
    QCOMPARE(w.windowTitle(), startTitle);
}

// Qt's own dialogs (file dialogs, Yes/No) speak the window's language too.
void TestMainWindow::qtTextsFollowTheWindow()
{
    // Half of the checks expect Russian texts from Qt's own catalogue, which is installed
    // separately from this program, so its presence is settled first.
    REQUIRE_REAL_COMPONENT(!MainWindow::QtTranslator().isEmpty(),
                           "Qt's Russian catalogue is not installed (qttranslations5-l10n)");
    MainWindow w;
    QPushButton *language = button(w, "languageButton");
    // These are functions and not stored strings because the translation has to be looked up again
    // after each click.
    const auto qtCancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto fileDialog = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    // Two passes cover both languages whichever one the window starts in, and the click that ends
    // the second pass returns it to the first language.
    for (int click = 0; click < 2; ++click) {
        const bool russian = language->text() == "EN";
        QCOMPARE(qtCancel(), russian ? QStringLiteral("Отмена") : QStringLiteral("Cancel"));
        // Only whether the text differs from its English source is checked, so the exact Russian
        // wording of this label may vary between catalogues.
        QCOMPARE(fileDialog() == QStringLiteral("Look in:"), !russian);
        QTest::mouseClick(language, Qt::LeftButton);
    }
}

void TestMainWindow::forcedDisconnectRestoresGeometry()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect first = w.geometry();
    // The window is connected before it is resized, so the smaller size belongs to the connected
    // state and the size to come back to is the one from before.
    w.SetConnected(true, false);
    w.resize(first.width() - 100, first.height() - 100);
    QCOMPARE(w.width(), first.width() - 100);

    // Already disconnected: only a forced call re-applies the state.
    w.SetConnected(false, false);
    w.SetConnected(false, true);
    // The size may settle only after some turns of the event loop, hence the waiting comparison.
    // The position is left out of it.
    QTRY_COMPARE(w.size(), first.size());
    QVERIFY(!button(w, "exitButton")->isHidden());
}

void TestMainWindow::connectedHidesExit()
{
    MainWindow w;
    w.show();
    // Not forced, yet it takes effect, because the state really changes from disconnected to
    // connected.
    w.SetConnected(true, false);
    QVERIFY(button(w, "exitButton")->isHidden());
    QVERIFY(!button(w, "exitButton")->isEnabled());
    w.SetConnected(false, false);
    QVERIFY(!button(w, "exitButton")->isHidden());
}

void TestMainWindow::geometryRules()
{
    MainWindow w;
    const QRect available = w.screen()->availableGeometry();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(w.width(), 768);
    // The height is 95 percent of the available height, rounded down: 1050 pixels give 997.5 and
    // so 997.
    QCOMPARE(w.height(), int(available.height() * 0.95));
    // Centred on the primary screen. With a screen 1920 wide starting at 0, center().x() is 959,
    // and 959 - 384 puts the left edge at 575.
    QCOMPARE(w.frameGeometry().x(), primary.center().x() - 768 / 2);
    QVERIFY(available.contains(w.frameGeometry()));
    // Placed at the top; restoring the saved geometry may push it down by the
    // title bar so that the title stays on the screen.
    QVERIFY(w.frameGeometry().top() <= 30);
}

void TestMainWindow::nfcLoggerComesAndGoes()
{
    pcsc->readers = QStringList{"Virtual PCD 00 00", "Virtual PCD 00 01"};
    // The firmware works through the tag and the tag through the service. They are all declared
    // before the window, so they are destroyed after it and outlast any use it makes of them.
    FakeNtagTag tag(*pcsc);
    tag.SetPage(0, QByteArray::fromHex("04A1B2C3"));
    FakeLoggerFirmware logger(tag);
    logger.state = LoggerFixtures::State(ModelNfcAlarm);
    logger.settings = LoggerFixtures::Settings(ModelNfcAlarm);
    MainWindow w(nullptr, callerThread);
    // An empty volume list keeps drives mounted on the test machine from being taken for a logger.
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QPushButton *exit = button(w, "exitButton");
    const QString prefix = "Tevrok Vialto ";

    w.Detector()->Poll();
    QVERIFY(w.Detector()->TagPresent);
    // The exit button is hidden by the detector's poll alone, before the window has polled the
    // state. The title is checked only after that second poll.
    QVERIFY(exit->isHidden());
    w.OnVialtoStatePoll();
    QCOMPARE(w.windowTitle(),
             prefix + (russianSystem() ? "- NFC считыватель " : "- NFC reader ") + "Virtual PCD 00 00");
    QCOMPARE(tabTitles(w), russianSystem() ? russianTabs : englishTabs);
    QCOMPARE(w.findChild<QLabel *>("temperatureLabel")->text(), QString("21.5°"));
    QVERIFY(w.findChild<QLabel *>("title")->text().contains("fa000123"));

    // The language switch re-runs a forced poll with the logger in place.
    QTest::mouseClick(button(w, "languageButton"), Qt::LeftButton);
    QCOMPARE(w.windowTitle(),
             prefix + (russianSystem() ? "- NFC reader " : "- NFC считыватель ") + "Virtual PCD 00 00");
    QCOMPARE(tabTitles(w), russianSystem() ? englishTabs : russianTabs);
    QVERIFY(exit->isHidden());

    pcsc->RemoveCard();
    w.Detector()->Poll();
    QVERIFY(!exit->isHidden());
    w.OnVialtoStatePoll();
    // The window is still in the language chosen by the click above, so the expected text is the
    // opposite of the system's, unlike in the other tests.
    QVERIFY(w.windowTitle().endsWith(russianSystem() ? "- No connection" : "- Нет подключения"));
    QVERIFY(!w.Workspace()->isEnabled());
}

void TestMainWindow::lostReaderDisconnects()
{
    pcsc->readers = QStringList{"Virtual PCD 00 00"};
    FakeNtagTag tag(*pcsc);
    tag.SetPage(0, QByteArray::fromHex("04A1B2C3"));
    FakeLoggerFirmware logger(tag);
    logger.state = LoggerFixtures::State(ModelNfc);
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    QVERIFY(w.Workspace()->isEnabled());

    // The service stops: the logger is gone at once, and back when the service is.
    pcsc->StopService();
    // A single detector poll has to clear the tag and disable the workspace; the window's own poll
    // further down only brings the title.
    w.Detector()->Poll();
    QVERIFY(!w.Detector()->TagPresent);
    QVERIFY(!w.Workspace()->isEnabled());
    QVERIFY(!button(w, "exitButton")->isHidden());
    w.OnVialtoStatePoll();
    QVERIFY(w.windowTitle().endsWith(russianSystem() ? "- Нет подключения" : "- No connection"));

    // The tag was never removed, so the same detector must reach the service again and find the
    // logger without a new window.
    pcsc->StartService();
    w.Detector()->Poll();
    QVERIFY(w.Workspace()->isEnabled());
    w.OnVialtoStatePoll();
    QVERIFY(w.windowTitle().contains("Virtual PCD 00 00"));
}

void TestMainWindow::usbLoggerComesAndGoes()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(volume.Write("SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbAlarm)));
    QVERIFY(volume.Write("FA000123", QByteArray()));
    // The file is empty, so its name alone carries the reading: "4.5" comes back below as 4.5° in
    // the temperature label.
    QVERIFY(volume.Write("4.5", QByteArray()));
    MountedVolume logger;
    // The root path ends in a slash, but the window title is expected to show the mount point
    // without it.
    logger.rootPath = volume.MountPoint() + "/";
    logger.name = "TEVROK";
    logger.fileSystemType = "FAT";
    logger.bytesTotal = 81408;
    logger.valid = logger.ready = true;
    QList<MountedVolume> volumes{logger};

    MainWindow w(nullptr, callerThread);
    // The list is captured by reference, so changing it in the test changes what the next Poll()
    // sees: clearing it is the same as unplugging the logger.
    w.Detector()->SetVolumeSource([&] { return volumes; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize first = w.size();

    w.Detector()->Poll();
    QVERIFY(button(w, "exitButton")->isHidden());
    w.OnVialtoStatePoll();
    const QString storage = russianSystem() ? "- Накопитель \"" : "- Mass storage \"";
    QCOMPARE(w.windowTitle(), "Tevrok Vialto " + storage + volume.MountPoint() + "\"");
    // The volume's file is read on a worker; the workspace shows it when it is read.
    QTRY_COMPARE(tabTitles(w), QStringList{russianSystem() ? "НАСТРОЙКИ" : "SETTINGS"});
    QCOMPARE(w.findChild<QLabel *>("temperatureLabel")->text(), QString("4.5°"));

    // Shrunk while connected, so that the return to the first size after the logger leaves can be
    // told from a window that was never resized.
    w.resize(first.width() - 100, first.height() - 100);
    volumes.clear();
    w.Detector()->Poll();
    QVERIFY(!button(w, "exitButton")->isHidden());
    QTRY_COMPARE(w.size(), first);
    w.OnVialtoStatePoll();
    QVERIFY(w.windowTitle().endsWith(russianSystem() ? "- Нет подключения" : "- No connection"));
}

void TestMainWindow::refusedAccessIsExplained_data()
{
    QTest::addColumn<long>("establishStatus");
    QTest::addColumn<long>("connectStatus");
    // Access can be refused at two stages, when the service context is made or when the card is
    // connected. Each row lets the other stage succeed, so the window must explain either one by
    // itself.
    QTest::newRow("pcscd refuses the context") << long(SCARD_W_SECURITY_VIOLATION) << long(SCARD_S_SUCCESS);
    QTest::newRow("a service without access") << long(SCARD_E_NO_ACCESS) << long(SCARD_S_SUCCESS);
    QTest::newRow("pcscd refuses the card") << long(SCARD_S_SUCCESS) << long(SCARD_W_SECURITY_VIOLATION);
}

void TestMainWindow::refusedAccessIsExplained()
{
    QFETCH(long, establishStatus);
    QFETCH(long, connectStatus);
    FakeDialogs dialogs;
    pcsc->readers = QStringList{"Virtual PCD 00 00"};
    pcsc->establishStatus = establishStatus;
    // In the rows where the context is refused, connectStatus is SCARD_S_SUCCESS and the loop ends
    // before its first pass. In the card row it queues four refusals, more than the three polls
    // below.
    for (int i = 0; i < 4 && connectStatus != SCARD_S_SUCCESS; ++i)
        pcsc->connectStatuses << connectStatus;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });

    const QString refused = russianSystem() ? QStringLiteral("Tevrok Vialto - Нет доступа к считывателю")
                                            : QStringLiteral("Tevrok Vialto - No access to the reader");
    // The detector meets the refusal; the window hears of it without a poll of its own, and later polls
    // do not warn again.
    for (int poll = 0; poll < 3; ++poll) {
        w.Detector()->Poll();
        QTRY_COMPARE(w.windowTitle(), refused);
        w.OnVialtoStatePoll();
        // The state poll finds no logger here, and must not replace the refusal with the plain "No
        // connection" title.
        QCOMPARE(w.windowTitle(), refused);
    }
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().kind, Dialogs::Kind::Warning);
    // This is the polkit action that guards pcscd. The warning has to name it so that an
    // administrator knows which rule to change.
    QVERIFY(dialogs.messages.first().text.contains("org.debian.pcsc-lite.access_pcsc"));
    QVERIFY(!w.Workspace()->isEnabled());
    QVERIFY(!button(w, "exitButton")->isHidden());

    // An administrator lets the user in: the window searches as usual.
    pcsc->Change([&] {
        pcsc->establishStatus = SCARD_S_SUCCESS;
        pcsc->connectStatuses.clear();
        // The card is taken out together with the refusal, so the search that follows ends in "No
        // connection" and not in a logger arriving.
        pcsc->cardPresent = false;
    });
    const QString noConnection = russianSystem() ? QStringLiteral("Tevrok Vialto - Нет подключения")
                                                 : QStringLiteral("Tevrok Vialto - No connection");
    w.Detector()->Poll();
    QTRY_COMPARE(w.windowTitle(), noConnection);
    QCOMPARE(w.windowTitle(), noConnection);
    QCOMPARE(dialogs.messages.size(), 1);
}

namespace {
// Returns the full path, or an empty string when the file cannot be opened or not all bytes are
// written. The file is closed on return, so the window reads complete contents.
QString WriteFile(const QTemporaryDir &directory, const QString &name, const QByteArray &bytes)
{
    QFile file(directory.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

// The title in the system's language, so it fits only a window whose language button has not been
// clicked.
QString FileTitle(const QString &path)
{
    return "Tevrok Vialto " + QString(russianSystem() ? "- Файл \"" : "- File \"") +
           QDir::toNativeSeparators(path) + "\"";
}
} // namespace

void TestMainWindow::savedFileOpensReadOnlyAndCloses()
{
    QTemporaryDir directory;
    const QString path = WriteFile(directory, "copy.bin", AlarmArchive());
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QVERIFY(OpenFileAndWait(w, path));
    QCOMPARE(w.windowTitle(), FileTitle(path));
    QCOMPARE(tabTitles(w), russianSystem() ? russianTabs : englishTabs);
    QVERIFY(button(w, "exitButton")->isHidden());
    QVERIFY(!button(w, "closeFileButton")->isHidden());
    QVERIFY(w.Workspace()->isEnabled());
    QVERIFY(w.findChild<QLabel *>("title")->text().startsWith("Tevrok-Vialto-USB-A"));
    QCOMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);
    // Read-only: the settings cannot go back to a logger.
    QVERIFY(!button(w, "saveButton")->isEnabled());
    QVERIFY(!button(w, "storageButton")->isEnabled());
    // The regular polls keep it, and so does a logger leaving.
    w.OnVialtoStatePoll();
    tagHandler::StorageInfoStruct gone;
    // The handler is called directly with an empty description, as if the detector had reported a
    // removal. An opened file does not depend on a logger, so it must survive this.
    w.tag_OnTagRemovedEvent(gone);
    QCOMPARE(w.windowTitle(), FileTitle(path));
    QVERIFY(w.Workspace()->isEnabled());

    button(w, "closeFileButton")->click();
    QVERIFY(w.OpenedFile().isEmpty());
    QVERIFY(w.windowTitle().endsWith(russianSystem() ? "- Нет подключения" : "- No connection"));
    QVERIFY(button(w, "closeFileButton")->isHidden());
    QVERIFY(!button(w, "exitButton")->isHidden());
    // Closing the file empties the archive view too: the 80 values shown before must be gone.
    QCOMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 0);

    // A logger arriving closes the file as well.
    QVERIFY(OpenFileAndWait(w, path));
    tagHandler::StorageInfoStruct arrived;
    // An arrival has the opposite effect to the removal above: the logger takes over the window
    // and the file is let go.
    w.tag_OnTagEvent(arrived);
    QVERIFY(w.OpenedFile().isEmpty());
    QVERIFY(button(w, "closeFileButton")->isHidden());
}

void TestMainWindow::badFileChangesNothing_data()
{
    using namespace LoggerFixtures;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("bad CRC") << SettingsBin(ModelUsbAlarm, Crc::Broken) << "bad header CRC";
    QTest::newRow("short") << QByteArray("fa") << "too short: 2 bytes";
    // The letter x is byte 0x78, so two of them followed by zeros must be reported as 78 78 00.
    // The 400 zeros keep the file from being refused as too short first.
    QTest::newRow("unknown prefix") << QByteArray("xx").append(400, '\0')
                                    << "not a logger file (first bytes: 78 78 00";
    // A valid archive with a single extra byte, so the length is the only thing wrong with it.
    QTest::newRow("too long") << AlarmArchive().append('\0') << "too long";
}

void TestMainWindow::badFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir directory;
    const QString good = WriteFile(directory, "good.bin", AlarmArchive());
    const QString bad = WriteFile(directory, "bad.bin", bytes);
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    QVERIFY(OpenFileAndWait(w, good));
    // Made only after the good file is open, so the one message counted below comes from the bad
    // file.
    FakeDialogs dialogs;
    QVERIFY(!OpenFileAndWait(w, bad));
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, Dialogs::Kind::Critical);
    QVERIFY2(dialogs.messages[0].text.contains(QDir::toNativeSeparators(bad)) &&
                 dialogs.messages[0].text.contains(reason),
             qPrintable(dialogs.messages[0].text));
    // A refused file must leave the earlier one fully in place: its path, its title and its 80
    // values.
    QCOMPARE(w.OpenedFile(), good);
    QCOMPARE(w.windowTitle(), FileTitle(good));
    QCOMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);
    // A missing file is refused the same way.
    QVERIFY(!OpenFileAndWait(w, directory.filePath("missing.bin")));
    QCOMPARE(w.OpenedFile(), good);
}

void TestMainWindow::droppedFileOpens()
{
    QTemporaryDir directory;
    const QString path = WriteFile(directory, "SETTINGS.BIN", LoggerFixtures::SettingsBin(ModelUsbAlarm));
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window without a real drag. The enter event comes first,
    // since Qt delivers a drop only to a widget that accepted the drag.
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    // The drop only starts the opening, so the path is waited for; the title is compared once it
    // is there.
    QTRY_COMPARE(w.OpenedFile(), path);
    QCOMPARE(w.windowTitle(), FileTitle(path));
    // A settings-only file: the settings tab alone, and no writing of SETTINGS.TXT beside it.
    QCOMPARE(tabTitles(w), QStringList{russianSystem() ? "НАСТРОЙКИ" : "SETTINGS"});
    QVERIFY(!button(w, "storageButton")->isEnabled());

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event goes in as ignored, so it would come out accepted only if the window took plain
    // text.
    refused.ignore();
    QApplication::sendEvent(&w, &refused);
    QVERIFY(!refused.isAccepted());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
