// Signed checkpoints of the audit trail's head with the site's keys in a
// throwaway NSS database: written, checked, and refused when the trail was cut
// since, when a stranger signed, or when the bytes were changed.

#include "LibraryFixtures.h"
#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using ToolProgram::Outcome;

// initTestCase makes the keys once. A test then writes the deployment file with Deploy, makes a
// library of its own with NewLibrary and runs the tool on it. The deployment file is shared and
// overwritten, so a test must call Deploy before its first run of the tool.
class TestLibraryCheckpoint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void checkpointHoldsUntilTheTrailIsCut();
    void checkpointsRefused_data();
    void checkpointsRefused();
    void checkpointNeedsASigner();

private:
    // Runs the tool on the given library. config goes with each call, so that the tool finds the
    // deployment file that Deploy wrote below it.
    Outcome Library(const QStringList &arguments, const QString &library)
    {
        return ToolProgram::Run(LIBRARY_PROGRAM, QStringList{"--library", "sqlite:" + library} + arguments,
                                config);
    }
    // The site's deployment file with these groups.
    void Deploy(const QString &groups)
    {
        QVERIFY(QDir().mkpath(config + "/tevrok-vialto"));
        QVERIFY(ToolProgram::WriteFile(config + "/tevrok-vialto/tevrok-vialto-report.ini", groups.toUtf8()));
    }
    QString NewLibrary(const QString &name);
    // A checkpoint of head signed by the stranger's self-signed key.
    QByteArray StrangersCheckpoint(const QString &head);

    QTemporaryDir dir;
    // config, site and stranger are paths below dir. signing is text: the groups of the deployment
    // file that name the site's signer.
    QString config, site, stranger, signing;
    bool ready = false;
};

void TestLibraryCheckpoint::initTestCase()
{
    QVERIFY(dir.isValid());
    config = dir.filePath("config");
    site = dir.filePath("site-nssdb");
    stranger = dir.filePath("stranger-nssdb");
    const QString password = dir.filePath("nssdb.pw"), noise = dir.filePath("noise");
    QVERIFY(ToolProgram::WriteFile(password, QByteArray(SigningFixture::Password) + "\n"));
    QVERIFY(ToolProgram::WriteFile(noise, SigningFixture::Noise()));
    // The chain stops at the first failure, so no database is tried without the tools. The
    // stranger's certificate is self-signed (-x) and gets no trust flags (",,"), so its trust can
    // come from the deployment file alone.
    ready =
        SigningFixture::ToolsAvailable({"certutil", "cmsutil", "sqlite3"}) &&
        SigningFixture::MakeSiteDatabase(site, password, noise) && SigningFixture::MakeDatabase(stranger) &&
        SigningFixture::MakeCertificate(
            stranger, {}, noise, {"-n", "stranger", "-s", "CN=Someone Else", "-x", "-t", ",,", "-v", "12"});
    signing = SigningFixture::Signing(site, "signer", password);
}

// ready also covers the making of the databases and of the stranger's certificate, so it can be
// false with the three tools installed. Use this before touching a key.
#define NEEDS_NSS_TOOLS()                                                                                    \
    REQUIRE_REAL_COMPONENT(ready, "certutil, cmsutil or sqlite3 missing (libnss3-tools)")

// Makes a library by importing an archive and a settings file with the tool itself. That gives
// downloads 1 and 2 and audit rows 1 and 2, on which the expected heads "2:" rest. name must be
// new within the run, or the rows would be added to an older library.
QString TestLibraryCheckpoint::NewLibrary(const QString &name)
{
    const QString path = dir.filePath(name + ".sqlite");
    const QString archive = dir.filePath(name + "_ARCHIVE.BIN"),
                  settings = dir.filePath(name + "_SETTINGS.BIN");
    ToolProgram::WriteFile(archive, LibraryFixtures::AlarmArchive(11, LibraryFixtures::Morning()));
    ToolProgram::WriteFile(settings, LibraryFixtures::BasicSettings(12));
    if (Library({"import", archive, settings}, path).exitCode != 0)
        qFatal("import failed");
    return path;
}

QByteArray TestLibraryCheckpoint::StrangersCheckpoint(const QString &head)
{
    // Signs (-S) the text from standard input with the stranger's key; the message carries its
    // content. The caller passes the library's real head, so a refusal comes from the signer and
    // not from the head.
    QProcess cmsutil;
    cmsutil.start("cmsutil", {"-S", "-G", "-Y", "NONE", "-N", "stranger", "-d", "sql:" + stranger});
    cmsutil.write("tevrok-vialto-library checkpoint\nlibrary: forged\nhead: " + head.toLatin1() +
                  "\nat: now\n");
    // Ends the input. Without it cmsutil would wait for more text until the time limit.
    cmsutil.closeWriteChannel();
    if (!cmsutil.waitForFinished(60000) || cmsutil.exitCode() != 0)
        qFatal("cmsutil: %s", cmsutil.readAllStandardError().constData());
    return cmsutil.readAllStandardOutput();
}

namespace {
// Takes the line "head ROW:HASH" out of the tool's output. MultilineOption lets ^ and $ match at
// line ends inside the text. Without such a line the result is an empty string.
QString HeadOf(const QString &output)
{
    return QRegularExpression("^head ([0-9]+:[0-9a-f]{64})$", QRegularExpression::MultilineOption)
        .match(output)
        .captured(1);
}
} // namespace

void TestLibraryCheckpoint::checkpointHoldsUntilTheTrailIsCut()
{
    NEEDS_NSS_TOOLS();
    Deploy(signing);
    const QString library = NewLibrary("kept");
    const QString checkpoint = dir.filePath("kept.p7m");
    const Outcome written = Library({"checkpoint", "--out", checkpoint}, library);
    QCOMPARE(written.exitCode, 0);
    // section(':', 1) is the hash behind the first colon. That verify, run afterwards, still gives
    // the same hash shows that writing a checkpoint adds no audit row.
    QCOMPARE(HeadOf(written.out),
             QStringLiteral("2:") + HeadOf(Library({"verify"}, library).out).section(':', 1));
    QCOMPARE(Library({"verify", "--checkpoint", checkpoint}, library).exitCode, 0);
    // Later rows do not matter; a trail cut below the checkpoint does, even with its rows gone too.
    QCOMPARE(Library({"import", dir.filePath("kept_SETTINGS.BIN")}, library).exitCode, 0);
    QCOMPARE(Library({"verify", "--checkpoint", checkpoint}, library).exitCode, 0);
    QProcess sqlite;
    // Takes away row 2 and the later ones, together with download 2, which row 2 recorded. What is
    // left is a consistent shorter library.
    sqlite.start("sqlite3",
                 {library, "DELETE FROM audit WHERE seq >= 2; DELETE FROM downloads WHERE id = 2"});
    QVERIFY(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    QCOMPARE(Library({"verify"}, library).exitCode, 0); // no chain can see its own missing tail
    const Outcome cut = Library({"verify", "--checkpoint", checkpoint}, library);
    QCOMPARE(cut.exitCode, 1);
    QVERIFY2(cut.out.startsWith("the trail ends at row 1 before the expected head 2:"), qPrintable(cut.out));
}

// problem is a wildcard pattern for the first line of output, where * stands for a hash or a path.
// It is empty where the checkpoint is accepted.
void TestLibraryCheckpoint::checkpointsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listStranger"); // [verify] trusted_certificates= names the stranger
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a stranger's") << "stranger" << false << 1
                                  << "the checkpoint's signer (certificate SHA-256 *) is not trusted here";
    QTest::newRow("a stranger listed by the site") << "stranger" << true << 0 << QString();
    QTest::newRow("changed after signing")
        << "changed" << false << 1 << "the checkpoint's signature is not valid: it was changed or forged";
    QTest::newRow("no CMS at all") << "garbage" << false << 1 << "the checkpoint is no CMS message";
    QTest::newRow("a FIFO") << "fifo" << false << 1 << "*: a FIFO (named pipe), not a file";
}

void TestLibraryCheckpoint::checkpointsRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, listStranger);
    QFETCH(int, exitCode);
    QFETCH(QString, problem);
    NEEDS_NSS_TOOLS();
    const QString strangerSha = SigningFixture::CertificateSha256(stranger, "stranger");
    Deploy(signing + (listStranger ? "[verify]\ntrusted_certificates=" + strangerSha + "\n" : QString()));
    // Library and checkpoint are named after the row, with spaces turned to hyphens, so no row
    // meets the files of another. mkfifo needs this too, as it fails on an existing name.
    const QString library =
        NewLibrary(QStringLiteral("refused-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QString head = HeadOf(Library({"verify"}, library).out);
    const QString checkpoint =
        dir.filePath(QStringLiteral("%1.p7m").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(checkpoint).constData(), 0600) == 0);
    } else if (kind == "garbage") {
        QVERIFY(ToolProgram::WriteFile(checkpoint, "head: " + head.toLatin1()));
    } else if (kind == "changed") {
        QCOMPARE(Library({"checkpoint", "--out", checkpoint}, library).exitCode, 0);
        QByteArray message = ToolProgram::ReadFile(checkpoint);
        // The content lies readable inside the signed message. Were the text missing, indexOf
        // would give -1 and at would be 8, which the next check catches.
        const int at = message.indexOf("library: ") + 9;
        QVERIFY(at > 9);
        // Swaps one character for a different one. The length stays the same, so the message can
        // still be parsed and just its signature fails.
        message[at] = message[at] == 'x' ? 'y' : 'x';
        QVERIFY(ToolProgram::WriteFile(checkpoint, message));
    } else {
        QVERIFY(ToolProgram::WriteFile(checkpoint, StrangersCheckpoint(head)));
    }
    const Outcome outcome = Library({"verify", "--checkpoint", checkpoint}, library);
    QCOMPARE(outcome.exitCode, exitCode);
    if (!problem.isEmpty())
        QVERIFY2(QRegExp(problem, Qt::CaseSensitive, QRegExp::Wildcard)
                     .exactMatch(outcome.out.section('\n', 0, 0)),
                 qPrintable(outcome.out));
    // The library's own head is printed even when the checkpoint is refused.
    QVERIFY(outcome.out.contains("head " + head + "\n"));
}

void TestLibraryCheckpoint::checkpointNeedsASigner()
{
    NEEDS_NSS_TOOLS();
    // A deployment file is there, but without a [signing] group, so the refusal comes from the
    // missing signer. The tool must then leave no unsigned checkpoint behind.
    Deploy("[report]\n");
    const QString library = NewLibrary("unsigned");
    const QString checkpoint = dir.filePath("unsigned.p7m");
    const Outcome outcome = Library({"checkpoint", "--out", checkpoint}, library);
    QCOMPARE(outcome.exitCode, 3);
    QCOMPARE(outcome.err,
             QString("tevrok-vialto-library: no [signing] identity in tevrok-vialto-report.ini: a "
                     "checkpoint must be signed\n"));
    QVERIFY(!QFileInfo::exists(checkpoint));
}

QTEST_GUILESS_MAIN(TestLibraryCheckpoint)
#include "tst_library_checkpoint.moc"
