#include "app/CommandLine.h"

#include <QTest>

// The window program's command line: what is answered on the terminal, what is
// refused, and what leaves the window to open (-1).
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CommandLine::Identify(); }

    void answer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("refuseUnknown");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing") << QStringList() << true << -1;
        QTest::newRow("--help") << QStringList{"--help"} << false << 0;
        QTest::newRow("-h") << QStringList{"-h"} << true << 0;
        QTest::newRow("--version") << QStringList{"--version"} << false << 0;
        QTest::newRow("-v") << QStringList{"-v"} << true << 0;
        QTest::newRow("help beside a window-system option")
            << QStringList{"-platform", "offscreen", "--help"} << false << 0;
        QTest::newRow("unknown option before the window system") << QStringList{"--frob"} << false << -1;
        QTest::newRow("unknown option after it") << QStringList{"--frob"} << true << 2;
        QTest::newRow("an argument before the window system") << QStringList{"report.txt"} << false << -1;
        QTest::newRow("an argument after it") << QStringList{"report.txt"} << true << 2;
    }

    void answer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, refuseUnknown);
        QFETCH(int, exitCode);
        const std::optional<int> answered =
            CommandLine::Answer(QStringList{"tevrok-vialto"} + arguments, refuseUnknown);
        QCOMPARE(answered.value_or(-1), exitCode);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
