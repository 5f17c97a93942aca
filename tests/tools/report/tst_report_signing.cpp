// Signed reports through tevrok-vialto-report, with a throwaway certificate
// authority and signing keys made in a temporary NSS database: what pdfsig
// and qpdf read in the signed file, what --verify says after tampering, and
// the identities that cannot sign. One program run per case, as NSS opens one
// database per process.

#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace ToolProgram;
using namespace SigningFixture;

// Takes no arguments, so it can stand beside the fixture's function of the same name, which takes
// the list of programs; initTestCase() calls this one.
bool ToolsAvailable()
{
    // The qualified name is needed: inside this namespace an unqualified call would find only the
    // function being defined.
    return SigningFixture::ToolsAvailable({"certutil", "pdfsig", "qpdf", "pdfinfo", "pdftoppm"});
}

// The signing line speaks the user's language (the program's locale is this test's).
QString UsersLanguage(const char *russian, const char *english)
{
    // fromUtf8 because the Russian literals are not ASCII. A locale of any language but Russian
    // expects the English line.
    return QString::fromUtf8(QLocale::system().language() == QLocale::Russian ? russian : english);
}
} // namespace

// initTestCase() builds the NSS database and the logger file once, and the cases only read them.
// Each case, and each data row, picks its own name; Report() keeps configuration and output under
// that name, so one case's tampering cannot reach another. A case runs Report() first, takes the
// written paths from its standard output, changes the files or not, and then asks Verify() with
// the same name.
class TestReportSigning : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signedReportReadsValid();
    void tampering_data();
    void tampering();
    void unsignedReportFailsTheCheck();
    void libraryAnswersForItsReports();
    void identityThatCannotSign_data();
    void identityThatCannotSign();
    void signingAddsKilobytes();

private:
    // Writes the deployment file of a case and runs the report into out/.
    Outcome Report(const QString &name, const QString &signing, const QStringList &more = {});
    // --verify with the deployment file of that case: its [signing] database's trust counts.
    Outcome Verify(const QString &name, const QStringList &arguments);
    // Holds the database, password files, configurations and reports, and is removed with the test
    // object. The page picture of signedReportReadsValid() is written outside it.
    QTemporaryDir work;
    // Path of the logger file that Report() passes to the program; empty until initTestCase() has
    // made the database and certificates.
    QString archive;
    // Becomes true at the very end of initTestCase(), so it also means that the database, the
    // password files and the logger file exist. The cases that need them test it first.
    bool ready = false;
};

// Qt Test runs this before the first case, and a failed QVERIFY here keeps the cases from running.
void TestReportSigning::initTestCase()
{
    // Returns without a failure and leaves ready false, so each case answers for the missing
    // programs itself.
    if (!ToolsAvailable())
        return;
    const QString database = work.filePath("nssdb");
    QVERIFY(QDir().mkpath(database));
    QVERIFY(WriteFile(work.filePath("pw.txt"), QByteArray(Password) + "\n"));
    QVERIFY(WriteFile(work.filePath("wrong-pw.txt"), "not-the-password\n"));
    QVERIFY(WriteFile(work.filePath("noise"), Noise()));
    const QString z = work.filePath("noise");
    // Has to come before the two certificates below, which name "Test CA" as their issuer with -c.
    // Their validity is counted in months: -w -13 with -v 12 starts thirteen months ago and ends
    // one month ago, while -w 1 starts a month from now. The serial numbers given with -m differ,
    // as certificates of one issuer must.
    QVERIFY(MakeSiteDatabase(database, work.filePath("pw.txt"), z));
    // Valid for a year that ended a month ago.
    QVERIFY(MakeCertificate(database, work.filePath("pw.txt"), z,
                            {"-n", "expired", "-s", "CN=Old Signer", "-c", "Test CA", "-t", ",,", "-w", "-13",
                             "-v", "12", "-m", "102", "--keyUsage", "digitalSignature"}));
    // Valid from next month on.
    QVERIFY(MakeCertificate(database, work.filePath("pw.txt"), z,
                            {"-n", "future", "-s", "CN=Future Signer", "-c", "Test CA", "-t", ",,", "-w", "1",
                             "-v", "12", "-m", "103", "--keyUsage", "digitalSignature"}));
    // The program's input in each Report() call; the reports differ by configuration and options,
    // not by logger data.
    archive = work.filePath("ARCHIVE.BIN");
    QVERIFY(WriteFile(archive, ArchiveBin()));
    ready = true;
}

Outcome TestReportSigning::Report(const QString &name, const QString &signing, const QStringList &more)
{
    const QString config = work.filePath(name + "/config");
    const QString out = work.filePath(name + "/out");
    QDir().mkpath(config + "/tevrok-vialto");
    QDir().mkpath(out);
    WriteFile(config + "/tevrok-vialto/tevrok-vialto-report.ini", signing.toUtf8());
    // The extra options follow the fixed ones. The config folder is handed to Run separately, not
    // as a program argument.
    return Run(REPORT_PROGRAM, QStringList{archive, "--out", out} + more, config);
}

// Reads the configuration that Report() wrote under the same name, so that call must come first.
// The arguments are the PDF, optionally its text report, and options such as --library.
Outcome TestReportSigning::Verify(const QString &name, const QStringList &arguments)
{
    return Run(REPORT_PROGRAM, QStringList{"--verify"} + arguments, work.filePath(name + "/config"));
}

// Puts one signed report before independent readers first and the program's own --verify last, so
// a mistake shared by its signing and its checking code would still show.
void TestReportSigning::signedReportReadsValid()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    const Outcome report =
        Report("valid", Signing(work.filePath("nssdb"), "signer", work.filePath("pw.txt")));
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    const QStringList lines = report.out.split('\n', Qt::SkipEmptyParts);
    // Standard output is a small protocol: the path of the PDF, the path of the text report, then
    // the line about signing. The other cases pick their paths by the same positions.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], UsersLanguage("Отчёт подписан: %1", "The report is signed: %1").arg(Signer));
    // The password comes from a file and must not turn up in messages, even when signing succeeds.
    QVERIFY(!report.err.contains(Password));
    const QString pdf = lines[0];

    // Only the text is judged here; pdfsig's exit code is not looked at.
    const QString signature = Run("pdfsig", {pdf}).out;
    for (const QString &expected : {QString("Signer Certificate Common Name: %1").arg(Signer),
                                    QString("Signing Hash Algorithm: SHA-256"),
                                    QString("Total document signed"), QString("Signature is Valid.")})
        QVERIFY2(signature.contains(expected), qPrintable(expected + "\n" + signature));
    // The print-only protection with its owner password stays.
    const QString encryption = Run("qpdf", {"--show-encryption", pdf}).out;
    QVERIFY2(encryption.contains("R = 2") && encryption.contains("P = 4"), qPrintable(encryption));
    // qpdf is given no password, so this line shows that the report opens without one.
    QVERIFY2(encryption.contains("Supplied password is user password"), qPrintable(encryption));
    QVERIFY(Run("pdfinfo", {pdf}).out.contains("print:yes copy:no change:no addNotes:no"));

    // A SHA-256 digest is 32 bytes, hence 64 hex digits. The length is checked before the digest
    // goes into an expected line: with an empty one, contains() would be satisfied by the label
    // alone.
    const QString certificate = CertificateSha256(work.filePath("nssdb"), "signer");
    QCOMPARE(certificate.size(), 64);
    // Only the PDF is named, yet the text report is expected to match below: the program finds it
    // beside the PDF.
    const Outcome verify = Verify("valid", {pdf});
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.out + verify.err));
    for (const QString &expected :
         {QString("signature:             valid"), QString("signer:                %1").arg(Signer),
          QString("whole document signed: yes"), QString("reason:                Составил"),
          QString("meaning:               authored"), QString("Test lab"),
          QString("text report SHA-256:   matches"), QString("certificate SHA-256:   %1").arg(certificate),
          QString("signer trusted:        yes: the NSS database trusts its certificate authority"),
          QString("trust database:        sql:%1").arg(work.filePath("nssdb"))})
        QVERIFY2(verify.out.contains(expected), qPrintable(expected + "\n" + verify.out));

    // A picture of the first page to look at: the digests under the results.
    const QString picture = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                .filePath("tevrok-signed-report-page1");
    // With -singlefile pdftoppm adds just the extension and no page number, which makes the path
    // printed below the right one. The fixed name lies in the system's temporary folder, so the
    // picture outlives the test and the next run replaces it.
    QCOMPARE(
        Run("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, picture}).exitCode, 0);
    qInfo("first page: %s.png", qPrintable(picture));
}

// The change column is the key that tampering() branches on. The exit codes tell the kinds of
// damage apart: 5 for a broken digest, 6 for bytes outside the signature, 7 for the text report.
void TestReportSigning::tampering_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("pdfsig"); // what pdfsig reads, empty: not asked
    QTest::addColumn<QString>("verdict");
    // The control row: the file is read and written back like the others, so a failure elsewhere
    // comes from the change and not from the rewriting.
    QTest::newRow("untouched") << "none" << 0 << "Signature is Valid."
                               << "whole document signed: yes";
    QTest::newRow("a byte in the signed range") << "byte" << 5 << "Digest Mismatch."
                                                << "digest mismatch";
    QTest::newRow("bytes appended") << "append" << 6 << "Not total document signed"
                                    << "no: bytes were added after signing";
    // The text report is a separate file, so pdfsig still finds the PDF's signature valid; only
    // the digest comparison in --verify can notice.
    QTest::newRow("text report changed") << "text" << 7 << "Signature is Valid."
                                         << "differs";
    QTest::newRow("text report missing") << "no text" << 7 << ""
                                         << "the text report is missing";
}

// Issues a fresh report for each row, applies one change, lets pdfsig read the result where the
// row asks for it, and then compares the exit code and verdict of --verify.
void TestReportSigning::tampering()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    QFETCH(QString, change);
    QFETCH(int, exitCode);
    QFETCH(QString, pdfsig);
    QFETCH(QString, verdict);
    // The row's tag becomes part of a folder name, so "bytes appended" works in
    // tamper-bytes-appended.
    const QString name = QString("tamper-%1").arg(QTest::currentDataTag()).replace(' ', '-');
    const Outcome report = Report(name, Signing(work.filePath("nssdb"), "signer", work.filePath("pw.txt")));
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    const QStringList lines = report.out.split('\n', Qt::SkipEmptyParts);
    const QString pdf = lines[0], text = lines[1];
    QByteArray bytes = ReadFile(pdf);
    if (change == "byte") {
        // The binary comment on the second line: the file still parses.
        QCOMPARE(bytes.at(10) & 0x80, 0x80);
        // Flipping the lowest bit keeps the high bit that was just checked; 0xE2, for instance,
        // would become 0xE3. Length and offsets stay the same, so nothing but the digest can fail.
        bytes[10] = char(bytes[10] ^ 0x01);
    } else if (change == "append") {
        // A line starting with % is a PDF comment. The signed bytes are untouched, so the digest
        // still matches and only the coverage falls short of the file's end.
        bytes += "\n% appended after signing\n";
    } else if (change == "text") {
        QByteArray changed = ReadFile(text);
        // The replacement has the same length. If the number were not in the text, nothing would
        // change and the expected exit code 7 would not come.
        changed.replace("fa204517", "fa204518");
        QVERIFY(WriteFile(text, changed));
    } else if (change == "no text") {
        QVERIFY(QFile::remove(text));
    }
    QVERIFY(WriteFile(pdf, bytes));
    if (!pdfsig.isEmpty()) {
        const QString signature = Run("pdfsig", {pdf}).out;
        QVERIFY2(signature.contains(pdfsig), qPrintable(signature));
    }
    // The text path is passed in every row, also after the file was removed, so the missing report
    // is one that was asked for by name.
    const Outcome verify = Verify(name, {pdf, text});
    QVERIFY2(verify.exitCode == exitCode, qPrintable(verify.out + verify.err));
    QVERIFY2(verify.out.contains(verdict), qPrintable(verify.out));
}

// A deployment file without a [signing] group still gives a report and exit code 0; it is --verify
// that answers with 4.
void TestReportSigning::unsignedReportFailsTheCheck()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    const Outcome report = Report("unsigned", "[report]\ncompany=Test\n");
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    const QStringList lines = report.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.last(), UsersLanguage("Отчёт не подписан", "The report is not signed"));
    QVERIFY(Run("pdfsig", {lines[0]}).out.contains("does not contain any signatures"));
    const Outcome verify = Verify("unsigned", {lines[0]});
    QCOMPARE(verify.exitCode, 4);
    QVERIFY2(verify.out.contains("not signed"), qPrintable(verify.out));
}

// A report written with --library is recorded there; the check asks that library.
void TestReportSigning::libraryAnswersForItsReports()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    // No such file exists yet; the report run below has to create the library.
    const QString library = "sqlite:" + work.filePath("library.sqlite");
    const Outcome report =
        Report("library", Signing(work.filePath("nssdb"), "signer", work.filePath("pw.txt")),
               {"--library", library});
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    const QString pdf = report.out.split('\n', Qt::SkipEmptyParts).first();

    const Outcome recorded = Verify("library", {pdf, "--library", library});
    QVERIFY2(recorded.exitCode == 0, qPrintable(recorded.out + recorded.err));
    QVERIFY2(recorded.out.contains("issued from library:   yes"), qPrintable(recorded.out));
    // A library of the same site that recorded another report.
    const QString other = "sqlite:" + work.filePath("other.sqlite");
    // Issues a second report into a library of its own. The first PDF is then checked against it.
    QCOMPARE(Report("other", Signing(work.filePath("nssdb"), "signer", work.filePath("pw.txt")),
                    {"--library", other})
                 .exitCode,
             0);
    // Uses the configuration of the first report again, so signature and trust are the same as in
    // the passing check and only the library can account for the 8.
    const Outcome notIssued = Verify("library", {pdf, "--library", other});
    QCOMPARE(notIssued.exitCode, 8);
    QVERIFY2(notIssued.out.contains("issued from library:   no"), qPrintable(notIssued.out));
    // The archive is a regular file, so a path below it can neither exist nor be created. That
    // gives 9, a library that cannot be asked, as distinct from 8, one that answers no.
    const Outcome unusable = Verify("library", {pdf, "--library", "sqlite:" + archive + "/library.sqlite"});
    QCOMPARE(unusable.exitCode, 9);
}

// The rows vary the three settings handed to Signing(). The messages are expected in Russian
// whatever the locale, unlike the signing line that goes through UsersLanguage().
void TestReportSigning::identityThatCannotSign_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("passwordFile");
    QTest::addColumn<QString>("message");
    QTest::newRow("expired certificate") << "nssdb"
                                         << "expired"
                                         << "pw.txt"
                                         << "срок действия сертификата \"expired\" истёк";
    QTest::newRow("certificate not valid yet") << "nssdb"
                                               << "future"
                                               << "pw.txt"
                                               << "сертификат \"future\" действует только с";
    QTest::newRow("wrong password") << "nssdb"
                                    << "signer"
                                    << "wrong-pw.txt"
                                    << "неверный пароль базы ключей NSS";
    QTest::newRow("no password file") << "nssdb"
                                      << "signer"
                                      << ""
                                      << "защищена паролем";
    QTest::newRow("unreadable password file") << "nssdb"
                                              << "signer"
                                              << "missing-pw.txt"
                                              << "не читается";
    QTest::newRow("missing database") << "no-such-db"
                                      << "signer"
                                      << "pw.txt"
                                      << "не найдена";
    QTest::newRow("missing nickname") << "nssdb"
                                      << "nobody"
                                      << "pw.txt"
                                      << "нет сертификата с ключом \"nobody\"";
}

// Each row must stop with exit code 3 and the row's reason in the error text, leaving neither a
// file nor a line of output.
void TestReportSigning::identityThatCannotSign()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    QFETCH(QString, database);
    QFETCH(QString, nickname);
    QFETCH(QString, passwordFile);
    QFETCH(QString, message);
    const QString name = QString("fail-%1").arg(QTest::currentDataTag()).replace(' ', '-');
    // An empty passwordFile is passed on as an empty string, because work.filePath() of an empty
    // name would give the test folder itself.
    const Outcome report =
        Report(name, Signing(work.filePath(database), nickname,
                             passwordFile.isEmpty() ? QString() : work.filePath(passwordFile)));
    QCOMPARE(report.exitCode, 3);
    QVERIFY2(report.err.contains("Отчёт нельзя подписать: ") && report.err.contains(message),
             qPrintable(report.err));
    QVERIFY(!report.err.contains(Password));
    // Nothing that could pass for a signed report.
    QCOMPARE(QDir(work.filePath(name + "/out")).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Standard output carries the paths of written reports, so a script that reads it gets none
    // here.
    QVERIFY(report.out.isEmpty());
}

// The signatures page, the font offered to the signatures' appearances and
// the issuing signature: kilobytes, where a signature that embeds a system
// font for its appearance adds half a megabyte.
void TestReportSigning::signingAddsKilobytes()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pdfsig, qpdf, pdfinfo or pdftoppm is not installed");
    // Both runs read the same logger file with --pdf-only and differ in the deployment file, so
    // the size difference is what the [signing] settings add.
    const Outcome plain = Report("small-unsigned", "[report]\n", {"--pdf-only"});
    const Outcome signedReport = Report(
        "small-signed", Signing(work.filePath("nssdb"), "signer", work.filePath("pw.txt")), {"--pdf-only"});
    QVERIFY2(plain.exitCode == 0 && signedReport.exitCode == 0, qPrintable(plain.err + signedReport.err));
    // section('\n', 0, 0) is the first line of output, the path of the PDF.
    const qint64 added = QFileInfo(signedReport.out.section('\n', 0, 0)).size() -
                         QFileInfo(plain.out.section('\n', 0, 0)).size();
    // The limit is 65536 bytes: room for the additions, yet far below an embedded system font. A
    // difference of zero or less would mean that nothing was added.
    QVERIFY2(added > 0 && added < 64 * 1024, qPrintable(QString::number(added)));
    // The size alone says nothing about the structure, so qpdf also has to accept the signed file.
    QCOMPARE(Run("qpdf", {"--check", signedReport.out.section('\n', 0, 0)}).exitCode, 0);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReportSigning)
#include "tst_report_signing.moc"
