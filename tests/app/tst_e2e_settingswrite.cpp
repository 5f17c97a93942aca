// The window's writes against logger-sim through a real pcscd, with a logger
// library of the test's own: the audit row of a settings or factory write
// names each changed key, old -> new, and is in the library before the window
// shows its first box; what the editor holds unsaved, or a template loaded
// into it, never reaches a report of the data page.

#include "FakeDialogs.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "WindowVolumes.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ReportJobs.h"
#include "data/TGetArc.h"
#include "data/TGetDataWidgets.h"
#include "library/LoggerLibrary.h"
#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"
#include "panels/TViolationsProfileTree.h"
#include "resources/Resources.h"
#include "session/SettingsFile.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace VialtoDataStruct;

namespace {
constexpr int arrivalTimeoutMs = 15000;
// The application uses the first reader pcscd lists.
constexpr int firstReader = 0;
// In the loggers' own time zone: the editor offers no other zone.
const QDateTime computerNow(QDate(2025, 3, 10), QTime(9, 15, 0), Qt::OffsetFromUTC, 3 * 3600);

const QString loggerSettings = QStringLiteral(R"([settings]
company = ООО «Северфарм»
product = Вакцины, партия 2412-01
person = Смирнова Анна Петровна
period = 10
delay = 30
start = 2024-12-01 08:00
lines-per-page = 60
time-zone = +03:00
)");

// Unconfigured, its clock not set: the write sets the clock first.
const QString alarmLogger =
    QStringLiteral("[logger]\nmodel = 12\nserial = 204518\nclock = 2024-11-20 20:05\n"
                   "status = memory-ok sensor-ok\n") +
    loggerSettings + "alarm-high = 8.0\nalarm-low = 2.0\ntime-up = 30\ntime-down = 30\nstore-mode = all\n";

const QString loggerInServiceMode = QStringLiteral("[logger]\nmodel = 13\nserial = 0\next-status = service\n"
                                                   "[factory]\npoint0 = 0.0 0.4\npoint1 = 40.0 39.2\n");

// Configured but its clock lost: the data page is shown and the settings may still be edited.
const QString profileLoggerWithData =
    QStringLiteral("[logger]\nmodel = 13\nserial = 204519\nclock = 2024-11-20 20:05\n"
                   "status = configured memory-ok sensor-ok\n") +
    loggerSettings +
    "range1 = above once 8.0 60\nrange2 = below summary 2.0 120\nstore-mode = all\n"
    "[session]\nstart = 2024-11-04 08:00\ninterval = 10\nvalues = 5.2..4.1*30 4.4..9.1v1*12\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject detailsOf(const Library::AuditRow &row)
{
    return QJsonDocument::fromJson(row.details.toUtf8()).object();
}

// Answers the window's boxes, and at each box reads the audit trail afresh
// from the library's file, as it stands while the box waits for the user once
// the library thread has done what the window gave it before the box.
class TrailAtEachBox final : public Dialogs
{
public:
    explicit TrailAtEachBox(Library::LibraryWorker &worker) : uri(worker.Uri()), worker(worker) {}

    void Message(QWidget *, Kind, const QString &, const QString &text) override
    {
        texts << text;
        worker.Call([](const Library::OpenedLibrary &) {});
        QString error;
        const std::unique_ptr<Library::LoggerLibrary> library =
            Library::LoggerLibrary::Open(uri, error, Library::OpenMode::ExistingOnly);
        trails << (library ? library->AuditRows({}, error) : QVector<Library::AuditRow>{});
    }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &,
                         const QString &) override
    {
        return {};
    }
    bool Question(QWidget *, const QString &, const QString &) override { return false; }
    bool OpenWithDesktop(const QString &) override { return false; }

    // The rows of this kind the trail held at the first box.
    QVector<Library::AuditRow> AtFirstBox(const QString &kind) const
    {
        QVector<Library::AuditRow> rows;
        for (const Library::AuditRow &row : trails.value(0))
            if (row.kind == kind)
                rows << row;
        return rows;
    }

    QStringList texts;
    QList<QVector<Library::AuditRow>> trails;

private:
    QString uri;
    Library::LibraryWorker &worker;
    ScopedInstall installed{this};
};

// The window on the simulator's logger, its library in a fresh data folder.
struct WindowOnLogger
{
    explicit WindowOnLogger(const QString &scenario)
    {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        SystemClock::Install([] { return computerNow; });
        window = std::make_unique<MainWindow>();
        ShowVolumes(*window, {});
        window->resize(900, 1100);
        window->show();
        started = sim.Start(scenario, startError);
    }
    ~WindowOnLogger()
    {
        window.reset();
        SystemClock::Install(nullptr);
    }

    LoggerSession *Session() const { return window->Workspace()->Session(); }
    template <class T> T *Find(const char *name) const { return window->findChild<T *>(name); }
    QStringList TabTitles() const
    {
        auto *tabs = Find<QTabWidget>("tabs");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }
    // The settings page shows the logger of this model as read, the link free.
    bool SettingsShown(quint32 model, int tabs)
    {
        return QTest::qWaitFor(
            [&] {
                return Session()->LastStateError() == 0 && Session()->State().model == model &&
                       TabTitles().size() == tabs && Find<QPushButton>("saveButton")->isEnabled() &&
                       !Session()->Busy();
            },
            arrivalTimeoutMs);
    }
    // Saves, and waits for the logger's restart and the read-back after it.
    bool Save()
    {
        Find<QPushButton>("saveButton")->click();
        return QTest::qWaitFor([&] { return !Session()->Busy() && Find<QLabel>("statusText")->isHidden(); },
                               arrivalTimeoutMs);
    }
    Library::LibraryWorker &LibraryThread() const { return window->Recorder()->Worker(); }

    QTemporaryDir home;
    // Boxes no test step looks at (a download's "data received").
    FakeDialogs dialogs;
    SimulatorProcess sim{firstReader};
    QString startError;
    bool started = false;
    std::unique_ptr<MainWindow> window;
};

// Edits a value row of the profile tree through its delegate, as the user does.
void editThreshold(TViolationsProfileTree *tree, int range, double threshold)
{
    const QModelIndex index =
        tree->model()->index(TViolationsTreeWidgetItems::ThresholdRow, 1, tree->model()->index(range, 0));
    QAbstractItemDelegate *delegate = tree->itemDelegate();
    std::unique_ptr<QWidget> editor(delegate->createEditor(tree->viewport(), QStyleOptionViewItem(), index));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get());
    QVERIFY(spin);
    delegate->setEditorData(spin, index);
    spin->setValue(threshold);
    delegate->setModelData(spin, tree->model(), index);
}

// The report button of the data page, into a text file (and its PDF beside it).
QByteArray textReport(TGetDataWidgets *data, const QString &path)
{
    FakeDialogs dialogs;
    dialogs.saveNames << path;
    data->findChild<QPushButton *>("reportButton")->click();
    if (!QTest::qWaitFor([data] { return !data->Jobs()->Running(); }, 30000))
        return QByteArray();
    return readAll(path);
}
} // namespace

class TestE2eSettingsWrite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init() { REQUIRE_VIRTUAL_READER(firstReader); }
    void settingsWriteIsAuditedBeforeItsBox();
    void factoryWriteIsAuditedBeforeItsBox();
    void unsavedEditsAndTemplatesLeaveReportsAlone();
};

void TestE2eSettingsWrite::settingsWriteIsAuditedBeforeItsBox()
{
    WindowOnLogger f(alarmLogger);
    QVERIFY2(f.started, qPrintable(f.startError));
    QVERIFY(f.SettingsShown(ModelNfcAlarm, 1));
    f.Find<QLineEdit>("companyEdit")->setText("ООО «Южфарм»");

    TrailAtEachBox boxes(f.LibraryThread());
    QVERIFY(f.Save());
    QCOMPARE(boxes.texts.size(), 1); // "Настройки успешно записаны"
    const QVector<Library::AuditRow> rows = boxes.AtFirstBox("settings-write");
    QCOMPARE(rows.size(), 1);
    const QJsonObject details = detailsOf(rows.first());
    QCOMPARE(details.value("changes").toObject(),
             (QJsonObject{{"COMPANY", QJsonArray{"ООО «Северфарм»", "ООО «Южфарм»"}}}));
    QCOMPARE(details.value("written").toBool(), true);
    QCOMPARE(details.value("error").toInt(-1), 0);
    QCOMPARE(rows.first().serialText, QStringLiteral("fa204518"));
    // The logger holds the written settings now, and so does the session.
    QCOMPARE(FromDeviceText(f.Session()->Settings().company), QStringLiteral("ООО «Южфарм»"));
}

void TestE2eSettingsWrite::factoryWriteIsAuditedBeforeItsBox()
{
    WindowOnLogger f(loggerInServiceMode);
    QVERIFY2(f.started, qPrintable(f.startError));
    QVERIFY(f.SettingsShown(ModelNfcProfile, 1));
    f.Find<QSpinBox>("serialSpin")->setValue(4321);
    f.Find<QDoubleSpinBox>("p0MeasuredSpin")->setValue(0.6);

    TrailAtEachBox boxes(f.LibraryThread());
    QVERIFY(f.Save());
    QCOMPARE(boxes.texts.size(), 1);
    const QVector<Library::AuditRow> rows = boxes.AtFirstBox("factory-write");
    QCOMPARE(rows.size(), 1);
    const QJsonObject details = detailsOf(rows.first());
    QCOMPARE(details.value("changes").toObject(), (QJsonObject{{"CALIB_P0_MEAS", QJsonArray{"0.4", "0.6"}},
                                                               {"SERIAL_NUM", QJsonArray{"0", "4321"}}}));
    QCOMPARE(details.value("written").toBool(), true);
    QCOMPARE(f.Session()->Factory().serial, 4321);
}

// The report made after an edit left unsaved, a template loaded and a
// template saved (which takes the editors' values) is the report made before.
void TestE2eSettingsWrite::unsavedEditsAndTemplatesLeaveReportsAlone()
{
    WindowOnLogger f(profileLoggerWithData);
    QVERIFY2(f.started, qPrintable(f.startError));
    QVERIFY(f.SettingsShown(ModelNfcProfile, 2));
    TGetDataWidgets *data = f.window->Workspace()->Data();
    f.Find<QTabWidget>("tabs")->setCurrentWidget(data);
    f.Find<QTabWidget>("dataTabs")->setCurrentIndex(LoggerSession::Statistics);
    data->StatisticsDownload()->findChild<QPushButton *>("downloadButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.Session()->Busy() && f.Session()->Image(LoggerSession::Statistics).count > 0,
                             arrivalTimeoutMs);
    QTemporaryDir files;
    const QByteArray before = textReport(data, files.filePath("before.txt"));
    QVERIFY(!before.isEmpty());

    SettingsRecord fromTemplate = f.Session()->Settings();
    ToDeviceText(QStringLiteral("ООО «Южфарм»"), fromTemplate.company);
    fromTemplate.profile.range[1].threshold = -3.0f;
    const QString loaded = files.filePath("loaded.tpl");
    QFile tpl(loaded);
    QVERIFY(tpl.open(QIODevice::WriteOnly));
    tpl.write(SettingsFile::TemplateBytes(ModelName(ModelNfcProfile),
                                          SettingsFile::SettingsEntries(fromTemplate, ModelNfcProfile)));
    tpl.close();
    const QString saved = files.filePath("saved.tpl");
    {
        FakeDialogs dialogs;
        dialogs.openNames << loaded;
        dialogs.saveNames << saved;
        f.Find<QPushButton>("loadTemplateButton")->click();
        editThreshold(f.Find<TViolationsProfileTree>("profileTree"), 0, 12.5);
        f.Find<QPushButton>("saveTemplateButton")->click();
        QCOMPARE(dialogs.Texts(), QStringList{});
    }
    // The editor holds all three changes...
    const std::optional<SettingsFile::ParsedTemplate> edited = SettingsFile::ParseTemplate(readAll(saved));
    QVERIFY(edited);
    QCOMPARE(edited->values.value("COMPANY"), QStringLiteral("ООО «Южфарм»"));
    QCOMPARE(edited->values.value("T1"), QStringLiteral("12.5"));
    QCOMPARE(edited->values.value("T2"), QStringLiteral("-3"));

    // ...and the report still shows the logger as read.
    const QByteArray after = textReport(data, files.filePath("after.txt"));
    QCOMPARE(after, before);
    QCOMPARE(FromDeviceText(f.Session()->Settings().company), QStringLiteral("ООО «Северфарм»"));
    QCOMPARE(f.Session()->Settings().profile.range[0].threshold, 8.0f);
}

QTEST_MAIN(TestE2eSettingsWrite)
#include "tst_e2e_settingswrite.moc"
