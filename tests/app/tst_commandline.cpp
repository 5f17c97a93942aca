/*
 * Each data row gives a list of arguments and the stage at which they are read, and answer()
 * compares the exit code and the file with what is expected. CommandLine::Answer() is tried in two
 * ways: before the window system has taken its own options, and after. Only the second refuses
 * unknown options and takes a file, so several rows put the same arguments through both.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QTest>

// The window program's command line: what is answered on the terminal, what is
// refused, and what leaves the window to open (-1), with which file.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CommandLine::Identify(); }

    void answer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // False stands for the early reading, when an unknown option may still belong to the
        // window system.
        QTest::addColumn<bool>("refuseUnknown");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("file");
        const QString here = QDir::currentPath();
        QTest::newRow("nothing") << QStringList() << true << -1 << QString();
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << QString();
        QTest::newRow("-h") << QStringList{"-h"} << true << 0 << QString();
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << QString();
        QTest::newRow("-v") << QStringList{"-v"} << true << 0 << QString();
        // Help is answered although -platform is not the program's own option.
        QTest::newRow("help beside a window-system option")
            << QStringList{"-platform", "offscreen", "--help"} << false << 0 << QString();
        QTest::newRow("help beside a file") << QStringList{"ARCHIVE.BIN", "--help"} << true << 0 << QString();
        QTest::newRow("unknown option before the window system")
            << QStringList{"--frob"} << false << -1 << QString();
        QTest::newRow("unknown option after it") << QStringList{"--frob"} << true << 2 << QString();
        QTest::newRow("unknown option beside a file")
            << QStringList{"--frob", "ARCHIVE.BIN"} << true << 2 << QString();
        QTest::newRow("a file before the window system is not taken yet")
            << QStringList{"ARCHIVE.BIN"} << false << -1 << QString();
        QTest::newRow("an absolute path")
            << QStringList{"/media/logger/ARCHIVE.BIN"} << true << -1 << "/media/logger/ARCHIVE.BIN";
        // Relative paths are resolved against the current folder and cleaned, so "saved/.."
        // disappears.
        QTest::newRow("a relative path")
            << QStringList{"saved/../SETTINGS.BIN"} << true << -1 << here + "/SETTINGS.BIN";
        QTest::newRow("a file named like an option, after --")
            << QStringList{"--", "-v"} << true << -1 << here + "/-v";
        // Percent codes are decoded as UTF-8, and %20 becomes a space.
        QTest::newRow("a local file URL")
            << QStringList{"file:///home/user/%D0%90%D1%80%D1%85%D0%B8%D0%B2%201/4410_ARCHIVE.BIN"} << true
            << -1 << QString::fromUtf8("/home/user/Архив 1/4410_ARCHIVE.BIN");
        // Read as a URL, this would lose everything from the # on.
        QTest::newRow("a path that only looks like a URL")
            << QStringList{"/tmp/a#b:c/ARCHIVE.BIN"} << true << -1 << "/tmp/a#b:c/ARCHIVE.BIN";
        QTest::newRow("two files") << QStringList{"ARCHIVE.BIN", "SETTINGS.BIN"} << true << 2 << QString();
    }

    void answer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, refuseUnknown);
        QFETCH(int, exitCode);
        QFETCH(QString, file);
        // The first entry is the program's name, as in argv.
        const CommandLine::Request request =
            CommandLine::Answer(QStringList{"tevrok-vialto"} + arguments, refuseUnknown);
        // No exit code means the window should open; the table writes that as -1.
        QCOMPARE(request.exitCode.value_or(-1), exitCode);
        QCOMPARE(request.file, file);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
