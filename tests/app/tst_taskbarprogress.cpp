#include "TestSupport.h"
#include "ui/PlatformWindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {
// What a dock reads from one LauncherEntry Update signal.
struct LauncherUpdate
{
    QString uri;
    QVariant progress;
    QVariant visible;
    QString path;

    bool operator==(const LauncherUpdate &other) const
    {
        return uri == other.uri && progress == other.progress && visible == other.visible &&
               path == other.path;
    }
};

LauncherUpdate Expected(double progress, bool visible)
{
    return {TaskbarProgress::ApplicationUri, progress, visible, TaskbarProgress::LauncherObjectPath};
}
} // namespace

namespace QTest {
template <> char *toString(const LauncherUpdate &update)
{
    return qstrdup(QString("%1 %2 progress=%3 visible=%4")
                       .arg(update.path, update.uri, update.progress.toString(), update.visible.toString())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Records every LauncherEntry Update on the bus, as a dock does.
class LauncherListener : public QObject
{
    Q_OBJECT
public:
    explicit LauncherListener(const QDBusConnection &bus) : bus(bus)
    {
        connected = this->bus.connect(QString(), QString(), TaskbarProgress::LauncherInterface, "Update",
                                      this, SLOT(OnUpdate(QDBusMessage)));
        // A round trip to the daemon, so that the match rule is in place before anyone sends.
        this->bus.interface()->call("GetId");
    }

    QDBusConnection bus;
    bool connected = false;
    QList<LauncherUpdate> updates;

public slots:
    void OnUpdate(const QDBusMessage &message)
    {
        const QList<QVariant> arguments = message.arguments();
        QVariantMap properties;
        if (arguments.size() == 2)
            properties = qdbus_cast<QVariantMap>(arguments.at(1));
        updates << LauncherUpdate{arguments.value(0).toString(), properties.value("progress"),
                                  properties.value("progress-visible"), message.path()};
    }
};

class TestTaskbarProgress : public QObject
{
    Q_OBJECT

    QProcess daemon;
    QString address;

    QDBusConnection connect(const QString &name) { return QDBusConnection::connectToBus(address, name); }

private slots:
    // A private session bus of our own, so that no desktop's dock sees the test.
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        REQUIRE_REAL_COMPONENT(!program.isEmpty(), "dbus-daemon is not installed (package dbus-daemon)");
        daemon.start(program, {"--session", "--nofork", "--nopidfile", "--print-address"});
        QVERIFY(daemon.waitForStarted());
        QTRY_VERIFY(daemon.canReadLine());
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
    }

    void cleanupTestCase()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished();
        }
    }

    // A download: shown, advancing, repeated values, an out-of-range value, hidden.
    void downloadIsAnnounced()
    {
        LauncherListener dock(connect("dock-download"));
        QVERIFY(dock.connected);
        TaskbarProgress progress(connect("app-download"));
        progress.setRange(0, 100);
        progress.setValue(0);
        progress.show();
        progress.setValue(37);
        progress.setValue(37);
        progress.show();
        progress.setValue(150);
        progress.setValue(100);
        progress.hide();

        const QList<LauncherUpdate> expected{Expected(0.0, true), Expected(0.37, true), Expected(1.0, true),
                                             Expected(1.0, false)};
        QTRY_COMPARE(dock.updates.size(), expected.size());
        QCOMPARE(dock.updates, expected);
        QCOMPARE(progress.value(), 100);
    }

    // The views reset and move the indicator while it is hidden; the dock hears
    // only the next showing, with the value of that moment, on any range.
    void hiddenChangesStayQuiet()
    {
        LauncherListener dock(connect("dock-hidden"));
        TaskbarProgress progress(connect("app-hidden"));
        progress.setRange(0, 200);
        progress.setValue(120);
        progress.reset();
        progress.setValue(50);
        progress.show();
        progress.setMaximum(100);
        progress.hide();

        const QList<LauncherUpdate> expected{Expected(0.25, true), Expected(0.5, true), Expected(0.5, false)};
        QTRY_COMPARE(dock.updates.size(), expected.size());
        QCOMPARE(dock.updates, expected);
    }

    // Without a session bus the indicator still keeps its values and sends nothing.
    void noBusDoesNothing()
    {
        LauncherListener dock(connect("dock-nobus"));
        TaskbarProgress progress(
            QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "nobus"));
        progress.show();
        progress.setValue(42);
        progress.hide();
        QCOMPARE(progress.value(), 42);
        QVERIFY(!progress.isVisible());

        // A progress on the real bus afterwards is the only one the dock hears.
        TaskbarProgress marker(connect("app-marker"));
        marker.show();
        QTRY_COMPARE(dock.updates.size(), 1);
        QCOMPARE(dock.updates.first(), Expected(0.0, true));
    }
};

QTEST_GUILESS_MAIN(TestTaskbarProgress)
#include "tst_taskbarprogress.moc"
