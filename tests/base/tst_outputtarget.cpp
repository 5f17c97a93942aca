// Which paths may take an output: every hostile target is refused, by device
// and inode or by where a new file would land, and a plain new or unrelated
// file is not; inputs that are no regular file are refused unopened.

#include "HostileTargets.h"

#include "base/OutputTarget.h"

#include <QTemporaryDir>
#include <QTest>

using HostileTargets::Kind;
using OutputTarget::Refused;

// Lets Refused be a column of test data. It has to stand at global scope, before the first
// addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(Refused)

namespace {
bool Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, as write() returns the bytes taken or -1. The QFile
    // closes on return, so the content is out before the caller goes on.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestOutputTarget : public QObject
{
    Q_OBJECT
private slots:
    void hostileTargetsAreRefused_data() { HostileTargets::AddRows(); }
    void hostileTargetsAreRefused()
    {
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        HostileTargets::Run run{dir.filePath("ARCHIVE.BIN"), dir.filePath("library.sqlite"),
                                dir.filePath("report.txt")};
        QVERIFY(Put(run.input, "logger") && Put(run.library, "library"));
        const QString target = dir.filePath("report.pdf");
        QVERIFY(HostileTargets::Make(kind, target, run));
        // The target is checked against the input, the other output and each path SqliteFiles
        // lists for the library.
        const QStringList protectedFiles =
            QStringList{run.input, run.otherOutput} + OutputTarget::SqliteFiles(run.library);

        const OutputTarget::Verdict verdict = OutputTarget::Check(target, protectedFiles);
        const QMap<Kind, Refused> expected{{Kind::Folder, Refused::Folder},
                                           {Kind::Device, Refused::Device},
                                           {Kind::Fifo, Refused::Fifo},
                                           {Kind::Socket, Refused::Socket}};
        // A kind missing from the map has to clash with a protected file, so Input is the default.
        QCOMPARE(verdict.why, expected.value(kind, Refused::Input));
        const QString text = OutputTarget::Text(target, verdict);
        // The message has to name the target first and stay on one line.
        QVERIFY2(text.startsWith(target + " is ") && !text.contains('\n'), qPrintable(text));
    }

    void plainTargetsMayBeWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a new file") << "new.pdf";
        QTest::newRow("an earlier report") << "old.pdf";
        // Expects protection to stop at the files SqliteFiles lists: this name shares the
        // library's prefix but may be written.
        QTest::newRow("a new file beside the library's -wal") << "library.sqlite-journal";
        QTest::newRow("a link to an earlier report") << "link.pdf";
    }
    void plainTargetsMayBeWritten()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(Put(dir.filePath("ARCHIVE.BIN"), "logger") && Put(dir.filePath("old.pdf"), "report"));
        // The link is made for every row, though only the last one aims at it.
        QVERIFY(HostileTargets::Link(dir.filePath("old.pdf"), dir.filePath("link.pdf")));
        const QStringList protectedFiles =
            QStringList{dir.filePath("ARCHIVE.BIN"), dir.filePath("other.txt")} +
            OutputTarget::SqliteFiles(dir.filePath("library.sqlite"));
        // Of the protected files only ARCHIVE.BIN exists here, so absent ones must not cause a
        // refusal either.
        QCOMPARE(OutputTarget::Check(dir.filePath(name), protectedFiles).why, Refused::None);
        QVERIFY(OutputTarget::Refusal(dir.filePath(name), protectedFiles).isEmpty());
    }

    // Two outputs not written yet meet when one's folder is a link to the other's.
    void newFilesMeetThroughALinkedFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("out"));
        QVERIFY(HostileTargets::Link(dir.filePath("out"), dir.filePath("alias")));
        // Neither CSV exists, so there is no inode to compare: alias/values.csv can match
        // out/values.csv only once its folder is resolved.
        const OutputTarget::Verdict verdict =
            OutputTarget::Check(dir.filePath("alias/values.csv"), {dir.filePath("out/values.csv")});
        QCOMPARE(verdict.why, Refused::Input);
        // The verdict names the protected path as it was passed in, not the target's spelling of
        // it.
        QCOMPARE(verdict.input, dir.filePath("out/values.csv"));
    }

    // What an input is, found without opening it (links followed).
    void inputsThatAreNoRegularFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refused>("kind");
        QTest::newRow("regular") << "ARCHIVE.BIN" << Refused::None;
        QTest::newRow("missing") << "absent.bin" << Refused::None;
        QTest::newRow("FIFO") << "fifo" << Refused::Fifo;
        QTest::newRow("socket") << "socket" << Refused::Socket;
        QTest::newRow("folder") << "folder" << Refused::Folder;
        QTest::newRow("device behind a link") << "zero" << Refused::Device;
    }
    void inputsThatAreNoRegularFile()
    {
        QFETCH(QString, name);
        QFETCH(Refused, kind);
        QTemporaryDir dir;
        HostileTargets::Run run;
        QVERIFY(Put(dir.filePath("ARCHIVE.BIN"), "logger"));
        QVERIFY(HostileTargets::Make(Kind::Fifo, dir.filePath("fifo"), run));
        QVERIFY(HostileTargets::Make(Kind::Socket, dir.filePath("socket"), run));
        QVERIFY(HostileTargets::Make(Kind::Folder, dir.filePath("folder"), run));
        // Reads from this device never end, so its kind has to be told without reading it.
        QVERIFY(HostileTargets::Link("/dev/zero", dir.filePath("zero")));
        // Only the path is passed, and a missing file yields None just like a regular one.
        QCOMPARE(OutputTarget::KindOf(dir.filePath(name)), kind);
    }
};

QTEST_GUILESS_MAIN(TestOutputTarget)
#include "tst_outputtarget.moc"
