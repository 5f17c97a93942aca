// The window on a laptop's screen: at 1366 x 768 less a panel, maximised or
// at its start-up size, the action buttons of the settings and data pages and
// the archive table are in view without scrolling, and the table, the chart
// and the statistics tree take the room a larger window gives them. With
// TEVROK_SCREENSHOTS set to a directory each checked page is also saved there
// as layout-<case>-<page>-<ru|en>.png.

#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "LoggerFixtures.h"
#include "WindowVolumes.h"
#include "app/MainWindow.h"
#include "nfc/tagHandler.h"
#include "app/VialtoWidgets.h"
#include "data/ArcChart.h"
#include "data/ArcView.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "data/TStatViewTree.h"
#include "model/ModelCodes.h"
#include "panels/TSettings.h"
#include "resources/Resources.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace VialtoDataStruct;

namespace {
// A 1366 x 768 screen less a 40-pixel panel: a maximised window.
const QSize laptop(1366, 728);
// The window as it starts on that screen: the default width and a fifth, 95 % of the free height.
const QSize startUp(768, 691);
// A large screen's window, for the growth checks.
const QSize large(1600, 1100);

const char *const settingsButtons[] = {"readButton", "saveButton", "storageButton", "loadTemplateButton",
                                       "saveTemplateButton"};

void screenshot(MainWindow &w, const QString &page)
{
    const QString directory = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (directory.isEmpty())
        return;
    const bool ru = MainWindow::IsRussianLocale(QLocale::system().name());
    const QString file = QDir(directory).filePath(
        QString("layout-%1-%2-%3.png").arg(QTest::currentDataTag(), page, ru ? "ru" : "en"));
    QVERIFY2(w.grab().save(file), qPrintable(file));
}

// Shown whole, inside the window, and not hidden below a scroll area's edge.
void checkInView(QWidget *window, QWidget *widget)
{
    QVERIFY(widget);
    const QString name = widget->objectName();
    QVERIFY2(widget->isVisible(), qPrintable(name + " is hidden"));
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QVERIFY2(window->rect().contains(inWindow),
             qPrintable(QString("%1 at %2,%3 %4x%5 is outside the window %6x%7")
                            .arg(name)
                            .arg(inWindow.x())
                            .arg(inWindow.y())
                            .arg(inWindow.width())
                            .arg(inWindow.height())
                            .arg(window->width())
                            .arg(window->height())));
    QVERIFY2(!widget->visibleRegion().isEmpty(), qPrintable(name + " is covered"));
    QVERIFY2(widget->visibleRegion().boundingRect() == widget->rect(), qPrintable(name + " is cut"));
}

// The workspace as a whole never scrolls at these sizes: that would hide the buttons.
void checkWorkspaceDoesNotScroll(MainWindow &w)
{
    auto *scroll = w.Workspace()->findChild<QScrollArea *>("scroll");
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

QPushButton *downloadButton(TGetArc *download)
{
    return download->findChild<QPushButton *>("downloadButton");
}

// A USB alarm logger's ARCHIVE.BIN as a saved file: two sessions with their statistics.
QByteArray SavedArchive()
{
    using namespace LoggerFixtures;
    const DeviceTime start = 1709294400;
    Statistics first;
    first.session = 1;
    first.valuesCount = 100;
    first.lastBlock = 1;
    Statistics second = first;
    second.session = 2;
    second.valuesCount = 60;
    return ArchiveBin(HeaderFor(ModelUsbAlarm),
                      {DataBlock(ModelUsbAlarm, 1, start, 10, 100), StatisticsBlock(first),
                       DataBlock(ModelUsbAlarm, 2, start + 86400, 10, 60), StatisticsBlock(second)});
}

// Lets the layouts settle after a resize or a page change, as an event loop would.
void settle(QWidget &w, const QSize &size)
{
    w.resize(size);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init()
    {
        pcsc = std::make_unique<FakePcsc>();
        pcsc->readers.clear();
        sleep = std::make_unique<FakeSleep>();
    }
    void cleanup()
    {
        window.reset();
        logger.reset();
        tag.reset();
        sleep.reset();
        pcsc.reset();
    }

    void nfcLoggerButtonsInView_data();
    void nfcLoggerButtonsInView();
    void savedFileInView_data();
    void savedFileInView();
    void viewsGrowWithTheWindow();
    void pictureGivesWayOnShortWindow();

private:
    // The window with a configured logger of the model on the reader, its pages built.
    MainWindow &windowWithLogger(quint32 model);
    // The window showing a saved ARCHIVE.BIN; empty when the file could not be written.
    MainWindow *windowWithSavedFile();

    std::unique_ptr<FakePcsc> pcsc;
    std::unique_ptr<FakeSleep> sleep;
    std::unique_ptr<FakeNtagTag> tag;
    std::unique_ptr<FakeLoggerFirmware> logger;
    QTemporaryDir directory;
    std::unique_ptr<MainWindow> window;
};

MainWindow &TestLayout::windowWithLogger(quint32 model)
{
    pcsc->readers = QStringList{"Virtual PCD 00 00"};
    tag = std::make_unique<FakeNtagTag>(*pcsc);
    tag->SetPage(0, QByteArray::fromHex("04A1B2C3"));
    logger = std::make_unique<FakeLoggerFirmware>(*tag);
    logger->state = LoggerFixtures::State(model);
    logger->settings = LoggerFixtures::Settings(model);
    // The detector lives on the link's thread: this window keeps it on the test's.
    window = std::make_unique<MainWindow>(nullptr, LoggerLink::Threading::CallerThread);
    window->Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    window->show();
    window->Detector()->Poll();
    window->OnVialtoStatePoll();
    return *window;
}

MainWindow *TestLayout::windowWithSavedFile()
{
    QFile file(directory.filePath("ARCHIVE.BIN"));
    if (!file.open(QIODevice::WriteOnly) || file.write(SavedArchive()) <= 0)
        return nullptr;
    file.close();
    window = std::make_unique<MainWindow>(nullptr, LoggerLink::Threading::CallerThread);
    window->Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    window->show();
    return OpenFileAndWait(*window, file.fileName()) ? window.get() : nullptr;
}

void TestLayout::nfcLoggerButtonsInView_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<QSize>("size");
    QTest::newRow("alarm-laptop") << quint32(ModelNfcAlarm) << laptop;
    QTest::newRow("alarm-start-up") << quint32(ModelNfcAlarm) << startUp;
    QTest::newRow("profile-start-up") << quint32(ModelNfcProfile) << startUp;
    QTest::newRow("base-start-up") << quint32(ModelNfc) << startUp;
    QTest::newRow("thermometer-start-up") << quint32(ModelThermometer) << startUp;
}

// A configured logger on the reader: both download buttons and every settings button.
void TestLayout::nfcLoggerButtonsInView()
{
    QFETCH(quint32, model);
    QFETCH(QSize, size);
    MainWindow &w = windowWithLogger(model);
    settle(w, size);
    // The pages' least size leaves the window as it was asked to be.
    QCOMPARE(w.size(), size);

    auto *tabs = w.findChild<QTabWidget *>("tabs");
    TSettings *settings = w.Workspace()->Settings();
    tabs->setCurrentWidget(settings);
    settle(w, size);
    screenshot(w, "settings");
    checkWorkspaceDoesNotScroll(w);
    for (const char *name : settingsButtons)
        checkInView(&w, settings->findChild<QPushButton *>(name));
    if (model == ModelThermometer)
        return; // no data page

    TGetDataWidgets *data = w.Workspace()->Data();
    tabs->setCurrentWidget(data);
    auto *dataTabs = data->findChild<QTabWidget *>("dataTabs");
    for (TGetArc *download : {data->StatisticsDownload(), data->ArchiveDownload()}) {
        dataTabs->setCurrentWidget(download);
        settle(w, size);
        screenshot(w, download->objectName());
        checkWorkspaceDoesNotScroll(w);
        checkInView(&w, downloadButton(download));
    }
}

void TestLayout::savedFileInView_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("laptop") << laptop;
    QTest::newRow("start-up") << startUp;
}

// A saved archive: the statistics tree, the chart and table, the report buttons, the settings.
void TestLayout::savedFileInView()
{
    QFETCH(QSize, size);
    QVERIFY(windowWithSavedFile());
    MainWindow &w = *window;
    settle(w, size);
    QCOMPARE(w.size(), size);

    TGetDataWidgets *data = w.Workspace()->Data();
    auto *dataTabs = data->findChild<QTabWidget *>("dataTabs");
    QCOMPARE(dataTabs->count(), 3);
    dataTabs->setCurrentIndex(0);
    settle(w, size);
    screenshot(w, "statistics");
    checkWorkspaceDoesNotScroll(w);
    checkInView(&w, data->StatisticsTree()->Tree()->viewport());

    dataTabs->setCurrentIndex(1);
    settle(w, size);
    screenshot(w, "archive");
    checkWorkspaceDoesNotScroll(w);
    ArcView *archive = data->ArchiveView();
    QCOMPARE(archive->ShownValuesCount(), 160);
    checkInView(&w, archive->Chart());
    checkInView(&w, archive->Table()->viewport());
    // Room for some rows, not a sliver.
    QVERIFY2(archive->Table()->viewport()->height() >=
                 2 * archive->Table()->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(archive->Table()->viewport()->height())));

    dataTabs->setCurrentIndex(2);
    settle(w, size);
    screenshot(w, "report");
    checkWorkspaceDoesNotScroll(w);
    checkInView(&w, data->findChild<QPushButton *>("reportButton"));
    // SAVE DATA, which only an NFC download shows, stands beside it.
    auto *saveData = data->findChild<QPushButton *>("saveDataButton");
    saveData->show();
    settle(w, size);
    checkInView(&w, saveData);

    w.findChild<QTabWidget *>("tabs")->setCurrentWidget(w.Workspace()->Settings());
    settle(w, size);
    checkWorkspaceDoesNotScroll(w);
    checkInView(&w, w.Workspace()->Settings()->findChild<QPushButton *>("saveButton"));
}

// Wider and taller windows give the chart, the table and the tree their room.
void TestLayout::viewsGrowWithTheWindow()
{
    QVERIFY(windowWithSavedFile());
    MainWindow &w = *window;
    TGetDataWidgets *data = w.Workspace()->Data();
    auto *dataTabs = data->findChild<QTabWidget *>("dataTabs");
    ArcView *archive = data->ArchiveView();
    QTreeWidget *tree = data->StatisticsTree()->Tree();

    auto *picture = w.findChild<QLabel *>("productLabel");

    struct Sizes
    {
        QSize table, chart, tree;
        int picture;
    };
    auto measure = [&](const QSize &size) {
        dataTabs->setCurrentIndex(0);
        settle(w, size);
        const QSize treeSize = tree->size();
        dataTabs->setCurrentIndex(1);
        settle(w, size);
        return Sizes{archive->Table()->size(), archive->Chart()->size(), treeSize, picture->height()};
    };
    const Sizes small = measure(startUp);
    const Sizes wide = measure(laptop);
    const Sizes tall = measure(large);
    // Nearly all of the added width goes to the views (less the workspace's frames).
    const int addedWidth = laptop.width() - startUp.width();
    QVERIFY2(wide.table.width() - small.table.width() >= addedWidth - 10,
             qPrintable(QString("%1 -> %2").arg(small.table.width()).arg(wide.table.width())));
    QVERIFY(wide.chart.width() - small.chart.width() >= addedWidth - 10);
    QVERIFY(wide.tree.width() - small.tree.width() >= addedWidth - 10);
    // The chart and the table share the added height, the tree takes all of
    // it; only the product picture takes some back for itself.
    const int addedHeight = large.height() - laptop.height() - (tall.picture - wide.picture);
    QVERIFY(tall.table.height() > wide.table.height());
    QVERIFY(tall.chart.height() > wide.chart.height());
    QVERIFY2(tall.table.height() + tall.chart.height() - wide.table.height() - wide.chart.height() >=
                 addedHeight - 10,
             qPrintable(QString("%1+%2 -> %3+%4 of %5")
                            .arg(wide.table.height())
                            .arg(wide.chart.height())
                            .arg(tall.table.height())
                            .arg(tall.chart.height())
                            .arg(addedHeight)));
    QVERIFY(tall.tree.height() - wide.tree.height() >= addedHeight - 10);
}

// The product picture keeps its full size on a tall window and shrinks, in
// proportion, on a laptop's.
void TestLayout::pictureGivesWayOnShortWindow()
{
    MainWindow &w = windowWithLogger(ModelNfcAlarm);
    auto *picture = w.findChild<QLabel *>("productLabel");
    QVERIFY(picture);
    settle(w, large);
    const int full = picture->pixmap(Qt::ReturnByValue).height();
    QCOMPARE(picture->height(), full);
    settle(w, startUp);
    QVERIFY2(picture->height() < full / 2, qPrintable(QString::number(picture->height())));
    QVERIFY(picture->height() >= full / 3);
    // Back to full size in a tall window.
    settle(w, large);
    QCOMPARE(picture->height(), full);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
