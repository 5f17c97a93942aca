// tevrok-vialto-report --verify against hostile reports: a stranger's
// signature on the site's report or on one forged from scratch, a second
// signature, the site's trust by NSS trust flags or by a listed certificate,
// the library's audit head printed on the report, FIFOs and control
// characters in names, and the order of the exit codes. The signatures are
// added with pdfsig, the libraries tampered with with sqlite3.

#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"
#include "library/LoggerLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using namespace ToolProgram;
using namespace SigningFixture;

// The list is shorter than a full check of signed reports needs: certutil makes the databases,
// pdfsig adds signatures and sqlite3 changes the library copies.
bool ToolsAvailable()
{
    return SigningFixture::ToolsAvailable({"certutil", "pdfsig", "sqlite3"});
}

// The reason that each case gives to REQUIRE_REAL_COMPONENT; keep it in step with the list above.
constexpr char Missing[] = "certutil, pdfsig or sqlite3 is not installed";

// A one-page PDF written from scratch, with Helvetica text lines (ASCII).
QByteArray PlainPdf(const QStringList &lines)
{
    // Nine-point text starting at x 40, y 800, near the top of the 842-point page, with a line
    // spacing of 12 that each T* below moves down by. The lines go into PDF strings unescaped, so
    // they must not hold backslashes or unbalanced parentheses.
    QByteArray content = "BT /F1 9 Tf 40 800 Td 12 TL";
    for (const QString &line : lines)
        content += " (" + line.toLatin1() + ") Tj T*";
    content += " ET";
    // The position in this list sets the object number: the first entry is object 1, and
    // references such as "2 0 R" and "5 0 R" rely on it. Inserting an entry means renumbering
    // them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    // One entry more than there are objects, because the table starts with the free object 0: five
    // objects give "0 6".
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is appended. The header is 9 bytes long, so
        // the first entry reads 0000000009. Each entry must be exactly 20 bytes, which is why a
        // blank stands before the newline.
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table begins where the objects end, so the size at this point is the value for
    // startxref.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

QString Sha256Hex(const QString &path)
{
    // toHex() gives 64 lowercase digits, the form in which the forged report prints the digests.
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
}

// Runs one SQL statement through the sqlite3 program, bypassing the library's own code. A
// statement that matches no row still counts as success; only an error of sqlite3 gives false.
bool Sqlite(const QString &database, const QString &statement)
{
    const Outcome outcome = Run("sqlite3", {database, statement});
    if (outcome.exitCode != 0)
        qWarning("sqlite3: %s", qPrintable(outcome.err));
    return outcome.exitCode == 0;
}
} // namespace

// initTestCase() prepares one signed and one unsigned report, a library with a report that prints
// its head, and four NSS databases: the site's, the stranger's, an empty one and one that merely
// trusts the site's authority. The cases copy these originals into folders of their own and change
// the copies, so rows do not depend on each other. Config() supplies the deployment file for a
// run, AddSignature() and Make() the hostile PDFs.
class TestReportVerify : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hostileReports_data();
    void hostileReports();
    void trust_data();
    void trust();
    void libraryHead_data();
    void libraryHead();
    void notRegularFiles_data();
    void notRegularFiles();
    void controlCharactersInNames();

private:
    // Makes a path below the test's folder; the name may contain subfolders, which the caller has
    // to create.
    QString Path(const QString &name) const { return work.filePath(name); }
    // A configuration folder whose deployment file holds the site's [signing] and more.
    QString Config(const QString &name, const QString &more = {});
    // pdfsig -add-signature with a key of the database ("stranger" has no
    // password), in a field named as the program names the issuing one, or
    // (field empty) as pdfsig names its own.
    bool AddSignature(const QString &in, const QString &out, const QString &database, const QString &nickname,
                      const QString &field = "signature-authored");
    // Writes the case's PDF from its recipe; its text report beside it.
    bool Make(const QString &recipe, const QString &pdf, const QString &text);
    // The last step of initTestCase(), as it needs the logger file, the site's database and its
    // configuration.
    bool MakeLibrary();

    QTemporaryDir work;
    // Set by initTestCase() from the paths that the program printed; the cases copy these files
    // and leave them as they are.
    QString signedPdf, signedText, unsignedPdf, unsignedText;
    // The library's plain path, without the "sqlite:" that the program's option needs, and the
    // head as the PDF prints it, with the sequence number before the first colon.
    QString library, printedHead;
    // True only when the whole setup has succeeded, including MakeLibrary().
    bool ready = false;
};

// Returns the folder to hand to Run. The signing settings are the site's in each configuration, so
// a case changes the outcome only through the text in more, such as a [verify] group. Asking for
// the same name again writes the file anew.
QString TestReportVerify::Config(const QString &name, const QString &more)
{
    const QString home = Path("config/" + name);
    QDir().mkpath(home + "/tevrok-vialto");
    WriteFile(home + "/tevrok-vialto/tevrok-vialto-report.ini",
              (Signing(Path("nssdb"), "signer", Path("pw.txt")) + more).toUtf8());
    return home;
}

// Leaves the input file as it is and writes the signed PDF to out. The default field name makes
// even a stranger's signature look like the issuing one, which leaves the certificate as the
// telling difference.
bool TestReportVerify::AddSignature(const QString &in, const QString &out, const QString &database,
                                    const QString &nickname, const QString &field)
{
    QStringList arguments{"-nssdir", "sql:" + Path(database), "-add-signature", "-nick", nickname};
    if (!field.isEmpty())
        arguments << "-new-signature-field-name" << field;
    // The site's database is the one with a password here: -nss-pwd gives it for the database and
    // -kpw for the key.
    if (database == "nssdb")
        arguments << "-nss-pwd" << Password << "-kpw" << Password;
    // pdfsig takes the input and then the output file as its last arguments.
    const Outcome outcome = Run("pdfsig", arguments << in << out);
    if (outcome.exitCode != 0)
        qWarning("pdfsig: %s", qPrintable(outcome.err));
    return outcome.exitCode == 0;
}

// Builds everything the cases share, in order of need: databases and certificates, then the logger
// file, the two reports and the library. Each step is checked, so ready means that all of them
// worked.
void TestReportVerify::initTestCase()
{
    // No failure here; ready stays false and the cases report the missing programs.
    if (!ToolsAvailable())
        return;
    QVERIFY(WriteFile(Path("pw.txt"), QByteArray(Password) + "\n"));
    QVERIFY(WriteFile(Path("noise"), Noise()));
    QVERIFY(MakeSiteDatabase(Path("nssdb"), Path("pw.txt"), Path("noise")));
    // A stranger's self-signed certificate that names itself as our signer does.
    QVERIFY(MakeDatabase(Path("stranger")));
    // With -x the certificate signs itself, and the trust ",," sets no flags, so nothing but the
    // copied name links it to the site. The empty second argument stands where the site's password
    // file goes, as this database has no password.
    QVERIFY(MakeCertificate(Path("stranger"), {}, Path("noise"),
                            {"-n", "mallory", "-s", QString("CN=%1,O=Test Lab").arg(Signer), "-x", "-t", ",,",
                             "-v", "12", "-m", "7", "--keyUsage", "digitalSignature,nonRepudiation"}));
    // Knows no authority at all, so that in the trust rows a listed certificate can be the only
    // ground for trust.
    QVERIFY(MakeDatabase(Path("empty")));
    // Another desk's database that trusts the site's CA.
    QVERIFY(MakeDatabase(Path("verifydb")));
    // -a exports the authority's certificate as text. Just the certificate is passed on, so the
    // other database can check the site's signatures but cannot make them.
    QVERIFY(WriteFile(
        Path("ca.pem"),
        Run("certutil", {"-L", "-d", "sql:" + Path("nssdb"), "-n", "Test CA", "-a"}).out.toLatin1()));
    // The nickname differs from the site's on purpose; the flags "CT,C,C" are what mark it as a
    // trusted authority.
    QCOMPARE(Run("certutil", {"-A", "-d", "sql:" + Path("verifydb"), "-n", "Site CA", "-t", "CT,C,C", "-a",
                              "-i", Path("ca.pem")})
                 .exitCode,
             0);

    const QString archive = Path("ARCHIVE.BIN");
    QVERIFY(WriteFile(archive, ArchiveBin()));
    QDir().mkpath(Path("signed"));
    QDir().mkpath(Path("unsigned"));
    const Outcome report = Run(REPORT_PROGRAM, {archive, "--out", Path("signed")}, Config("site"));
    QVERIFY2(report.exitCode == 0, qPrintable(report.err));
    const QStringList written = report.out.split('\n', Qt::SkipEmptyParts);
    // value() gives an empty string when the output has fewer lines, where an index would be out
    // of range.
    signedPdf = written.value(0);
    signedText = written.value(1);
    // Written by hand because Config() always puts the site's signing settings in.
    const QString plainConfig = Path("config/unsigned");
    QDir().mkpath(plainConfig + "/tevrok-vialto");
    QVERIFY(WriteFile(plainConfig + "/tevrok-vialto/tevrok-vialto-report.ini", "[report]\ncompany=Test\n"));
    const Outcome plain = Run(REPORT_PROGRAM, {archive, "--out", Path("unsigned")}, plainConfig);
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    unsignedPdf = plain.out.split('\n', Qt::SkipEmptyParts).value(0);
    unsignedText = plain.out.split('\n', Qt::SkipEmptyParts).value(1);
    QVERIFY(MakeLibrary());
    ready = true;
}

// A library the report program made, and a report signed by the site that
// prints the library's head and is recorded there.
bool TestReportVerify::MakeLibrary()
{
    // Returns false with a warning at the first step that fails, which fails initTestCase(). On
    // success library, printedHead and library/head.pdf are ready for libraryHead().
    library = Path("library.sqlite");
    QDir().mkpath(Path("library"));
    // This run creates the library and records a report there, which gives the audit trail a first
    // row to take the head from.
    const Outcome report =
        Run(REPORT_PROGRAM, {Path("ARCHIVE.BIN"), "--out", Path("library"), "--library", "sqlite:" + library},
            Config("site"));
    if (report.exitCode != 0) {
        qWarning("report: %s", qPrintable(report.err));
        return false;
    }
    QString error;
    std::unique_ptr<Library::LoggerLibrary> opened = Library::LoggerLibrary::Open("sqlite:" + library, error);
    // The head is read before the second report is recorded: the PDF has to print a row that
    // already exists when it is issued.
    const std::optional<Library::ChainHead> head = opened ? opened->Head(error) : std::nullopt;
    // A sequence number of 0 is refused as well, since the case needs a real row that it can later
    // delete.
    if (!head || head->seq == 0) {
        qWarning("library: %s", qPrintable(error));
        return false;
    }
    printedHead = head->Text();
    const QString pdf = Path("library/head.pdf");
    // The order matters and || keeps it: the PDF is written, then signed, and only then are the
    // signed bytes read and recorded. Recording the unsigned file would store a report that
    // differs from the one checked.
    if (!WriteFile(Path("library/head-unsigned.pdf"),
                   PlainPdf({"Report of logger fa204517", "Library audit head: " + printedHead})) ||
        !AddSignature(Path("library/head-unsigned.pdf"), pdf, "nssdb", "signer") ||
        !opened->RecordReport(0, QByteArray(), ReadFile(pdf), {}, QString(), pdf, error)) {
        qWarning("head report: %s", qPrintable(error));
        return false;
    }
    return true;
}

// The recipes double as row tags of hostileReports_data(), so renaming one means changing both.
// QFile::copy() does not overwrite, so the target folder has to be fresh.
bool TestReportVerify::Make(const QString &recipe, const QString &pdf, const QString &text)
{
    // An intermediate PDF beside the final one, used by the recipes that take two steps.
    const QString step = pdf + ".step";
    if (recipe == "the site's report")
        return QFile::copy(signedPdf, pdf) && QFile::copy(signedText, text);
    // The text copied is that of the unsigned report, so it belongs to the PDF that gets signed.
    if (recipe == "a stranger signs an unsigned report")
        return QFile::copy(unsignedText, text) && AddSignature(unsignedPdf, pdf, "stranger", "mallory");
    if (recipe == "a stranger adds a signature")
        return QFile::copy(signedText, text) && AddSignature(signedPdf, pdf, "stranger", "mallory");
    // The key is trusted and the field is named like the issuing one; what is wrong is that the
    // site's report had already been issued.
    if (recipe == "the site signs twice")
        return QFile::copy(signedText, text) && AddSignature(signedPdf, pdf, "nssdb", "signer");
    // The empty field name lets pdfsig choose its own, so a trusted key signs in a field that the
    // program does not know.
    if (recipe == "the site's key signs in a field of another program")
        return QFile::copy(signedText, text) && AddSignature(signedPdf, pdf, "nssdb", "signer", QString());
    // Nothing of the site's PDF is used: the page is built by PlainPdf() and signed by the
    // stranger.
    if (recipe == "forged from scratch") {
        // It prints the digests of the site's real text report and logger file.
        const QString textDigest = Sha256Hex(signedText);
        // The real digests make the comparison with the text report succeed, so trust in the
        // signer is the only thing left to refuse the forgery.
        const QString dataDigest = Sha256Hex(Path("ARCHIVE.BIN"));
        return QFile::copy(signedText, text) &&
               WriteFile(step,
                         PlainPdf({"Report of logger fa204517", "SHA-256 of the text report: " + textDigest,
                                   "SHA-256 of the logger data: " + dataDigest})) &&
               AddSignature(step, pdf, "stranger", "mallory");
    }
    if (recipe == "a stranger adds a signature, a signed byte changed" ||
        recipe == "a stranger adds a signature, bytes appended") {
        // Calls itself with the step file as the target, then damages that result. The change thus
        // comes after both signatures.
        if (!Make("a stranger adds a signature", step, text))
            return false;
        QByteArray bytes = ReadFile(step);
        // Appending leaves the signed bytes intact and only spoils the coverage; the other branch
        // flips a bit inside the signed range and spoils the digest.
        if (recipe.endsWith("appended"))
            bytes += "\n% appended after signing\n";
        else
            bytes[10] = char(bytes[10] ^ 0x01); // the binary comment: the file still parses
        return WriteFile(pdf, bytes);
    }
    // Reached when a row's tag has no recipe: the case fails with the name instead of checking a
    // file that was never made.
    qWarning("no recipe %s", qPrintable(recipe));
    return false;
}

// Every report but the site's own, signed once, fails; a stranger's code
// unless a signature is broken or does not cover the file.
void TestReportVerify::hostileReports_data()
{
    // A row passes when the exit code is equal and each string in expected occurs somewhere in the
    // output; their order is not compared.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the site's report")
        << 0
        << QStringList{"signer trusted:        yes: the NSS database trusts its certificate authority",
                       "text report SHA-256:   matches"};
    // The signature is sound in itself, so "valid" and exit code 10 go together: validity and
    // trust are separate answers.
    QTest::newRow("a stranger signs an unsigned report")
        << 10 << QStringList{"signature:             valid", "signer trusted:        no: a stranger"};
    // Both verdicts are printed, one per signature, and the trusted one does not make up for the
    // other.
    QTest::newRow("a stranger adds a signature")
        << 10
        << QStringList{"signatures:            2",
                       "signer trusted:        yes: the NSS database trusts its certificate authority",
                       "signer trusted:        no: a stranger"};
    // Issued twice: the second is out of the sequence.
    QTest::newRow("the site signs twice")
        << 11 << QStringList{"signatures:            2", "meaning:               authored"};
    // The same key and certificate as the site's; the 10 comes from the field name alone.
    QTest::newRow("the site's key signs in a field of another program")
        << 10
        << QStringList{"signatures:            2", "meaning:               none: not named by this program"};
    // Everything else holds: the digests printed are those of the real files.
    QTest::newRow("forged from scratch")
        << 10 << QStringList{"signer trusted:        no: a stranger", "text report SHA-256:   matches"};
    // The stranger's signature alone would give 10. The broken digest is reported first, hence 5,
    // and in the next row the missing coverage, hence 6.
    QTest::newRow("a stranger adds a signature, a signed byte changed")
        << 5 << QStringList{"signature:             digest mismatch"};
    QTest::newRow("a stranger adds a signature, bytes appended")
        << 6 << QStringList{"whole document signed: no: bytes were added after signing"};
}

void TestReportVerify::hostileReports()
{
    REQUIRE_REAL_COMPONENT(ready, Missing);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);
    // Each row gets a fresh folder named after its tag, with blanks turned into hyphens.
    const QString folder = Path(QString("hostile/%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = folder + "/report.pdf", text = folder + "/report.txt";
    // The tag itself is the recipe.
    QVERIFY(Make(QTest::currentDataTag(), pdf, text));
    // The site's ordinary configuration without a [verify] group, so trust comes from the database
    // in [signing].
    const Outcome verify = Run(REPORT_PROGRAM, {"--verify", pdf, text}, Config("site"));
    QVERIFY2(verify.exitCode == exitCode, qPrintable(verify.out + verify.err));
    for (const QString &line : expected)
        QVERIFY2(verify.out.contains(line), qPrintable(line + "\n" + verify.out));
}

// Whom the check trusts: a certificate authority by the verifying
// database's trust flags, or a certificate by its SHA-256 listed in
// [verify] trusted_certificates.
void TestReportVerify::trust_data()
{
    QTest::addColumn<QString>("verify"); // the [verify] group; @ stands for the test's folder
    QTest::addColumn<bool>("stranger");  // the report a stranger signed instead of the site's
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    // The three possible answers about the signer, kept together so that the rows show which
    // ground for trust they expect.
    const QString flags = "signer trusted:        yes: the NSS database trusts its certificate authority";
    const QString listed = "signer trusted:        yes: its certificate is listed in trusted_certificates";
    const QString stranger = "signer trusted:        no: a stranger";
    // Without a [verify] group the signing database also decides whom to trust.
    QTest::newRow("the [signing] database") << "" << false << 0 << flags;
    QTest::newRow("another database that trusts the site's CA") << "[verify]\nnss_database=sql:@/verifydb\n"
                                                                << false << 0 << flags;
    // The database knows no authority, so the listed digest alone has to carry the trust.
    QTest::newRow("listed, in a database that trusts nobody")
        << "[verify]\nnss_database=sql:@/empty\ntrusted_certificates=%SITE%\n"
        << false << 0 << listed;
    // Also leaves out the "sql:" before the database's path. The site's digest stands between two
    // foreign ones, once after a comma and blank and once before a blank alone.
    QTest::newRow("listed in capitals among others, with commas and blanks")
        << "[verify]\nnss_database=@/empty\ntrusted_certificates=%OTHER%, %SITE_CAPITALS% %OTHER%\n"
        << false << 0 << listed;
    QTest::newRow("neither trusted nor listed") << "[verify]\nnss_database=sql:@/empty\n"
                                                << false << 10 << stranger;
    QTest::newRow("only the stranger's certificate listed")
        << "[verify]\nnss_database=sql:@/empty\ntrusted_certificates=%STRANGER%\n"
        << false << 10 << stranger;
    // Only 63 of the 64 digits: a prefix must not count as a match.
    QTest::newRow("a digest cut short is no listing")
        << "[verify]\nnss_database=sql:@/empty\ntrusted_certificates=%SITE_SHORT%\n"
        << false << 10 << stranger;
    // A missing database is not an error of its own; trust then rests on the list, which is empty
    // here, so the signer counts as a stranger with 10.
    QTest::newRow("the verifying database missing")
        << "[verify]\nnss_database=sql:@/no-such-db\n"
        << false << 10 << "not found: only trusted_certificates count";
    QTest::newRow("the stranger signs, the site's database") << "" << true << 10 << stranger;
    // The [signing] database does not know the stranger, so a listing is enough even for a
    // self-signed certificate.
    QTest::newRow("the stranger signs and is listed") << "[verify]\ntrusted_certificates=%STRANGER%\n"
                                                      << true << 0 << listed;
}

void TestReportVerify::trust()
{
    REQUIRE_REAL_COMPONENT(ready, Missing);
    QFETCH(QString, verify);
    QFETCH(bool, stranger);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    const QString site = CertificateSha256(Path("nssdb"), "signer");
    const QString strangers = CertificateSha256(Path("stranger"), "mallory");
    // An empty digest would leave the list blank and let the certificate check at the end pass on
    // its label alone, so both lengths are verified first.
    QCOMPARE(site.size(), 64);
    QCOMPARE(strangers.size(), 64);
    // The closing % keeps %SITE% from matching the start of %SITE_SHORT%. The digests hold only
    // hex digits, so no replacement can create a new placeholder. The 64 letters "a" have the
    // length of a digest but belong to neither certificate.
    verify.replace('@', work.path())
        .replace("%SITE%", site)
        .replace("%SITE_CAPITALS%", site.toUpper())
        .replace("%SITE_SHORT%", site.left(63))
        .replace("%STRANGER%", strangers)
        .replace("%OTHER%", QString(64, 'a'));
    // The slash in the name puts the rows in a common trust folder, and in config/trust for their
    // deployment files.
    const QString name = QString("trust/%1").arg(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(QDir().mkpath(Path(name)));
    const QString pdf = Path(name + "/report.pdf"), text = Path(name + "/report.txt");
    QVERIFY(Make(stranger ? "a stranger signs an unsigned report" : "the site's report", pdf, text));
    const Outcome outcome = Run(REPORT_PROGRAM, {"--verify", pdf, text}, Config(name, verify));
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.out + outcome.err));
    QVERIFY2(outcome.out.contains(expected), qPrintable(expected + "\n" + outcome.out));
    // The digest shown must be the signer's own in each row, trusted or not, because it is what a
    // site would copy into trusted_certificates.
    QVERIFY2(outcome.out.contains("certificate SHA-256:   " + (stranger ? strangers : site)),
             qPrintable(outcome.out));
}

// The report prints the library's audit head at issuing; the library must
// still hold that row, and its chain be intact. A library is only read.
void TestReportVerify::libraryHead_data()
{
    // A list of steps separated by a comma and a blank: the words missing, byte and stranger are
    // handled by the test, anything else runs as SQL. A statement must therefore not contain that
    // separator itself.
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("head held") << "" << 0 << "library head:          %HEAD% held";
    // %SEQ% is the number of the printed head, so the row that the report names goes and with it
    // all later ones.
    QTest::newRow("audit tail cut") << "DELETE FROM audit WHERE seq >= %SEQ%" << 8
                                    << "%HEAD% not held: the audit trail was cut or rebuilt";
    // The head's own row is not deleted here; the edit has to be found by checking the chain from
    // its start.
    QTest::newRow("an earlier audit row changed")
        << "UPDATE audit SET os_user = 'mallory' WHERE seq = 1" << 8 << "library audit trail:   broken";
    QTest::newRow("missing library") << "missing" << 9 << "no library at";
    // The signature is checked first: its code comes before the library's.
    QTest::newRow("missing library, a signed byte changed") << "missing, byte" << 5 << "no library at";
    // Two faults at once: the cut trail alone gives 8, but the stranger's signature decides the
    // exit code. The output still has to mention the library's fault.
    QTest::newRow("audit tail cut, a stranger's signature added")
        << "DELETE FROM audit WHERE seq >= %SEQ%, stranger" << 10 << "not held";
}

void TestReportVerify::libraryHead()
{
    REQUIRE_REAL_COMPONENT(ready, Missing);
    QFETCH(QString, tamper);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    const QString name = QString("head/%1").arg(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(QDir().mkpath(Path(name)));
    // Each row damages its own copy; the original library stays whole for the next one.
    const QString copy = Path(name + "/library.sqlite");
    QVERIFY(QFile::copy(library, copy));
    // The original is only read; the steps that change the PDF point this to a new file in the
    // row's folder.
    QString pdf = Path("library/head.pdf");
    QStringList steps = tamper.split(", ", Qt::SkipEmptyParts);
    // The part before the first colon: a head that reads "2:" followed by a digest would give 2.
    const QString seq = printedHead.section(':', 0, 0);
    // removeAll() returns how many entries it took out, so it tests for the word and removes it in
    // one go. After the three words are gone only SQL remains in steps.
    if (steps.removeAll("stranger")) {
        pdf = Path(name + "/head.pdf");
        QVERIFY(AddSignature(Path("library/head.pdf"), pdf, "stranger", "mallory"));
    }
    if (steps.removeAll("byte")) {
        QByteArray bytes = ReadFile(Path("library/head.pdf"));
        // PlainPdf() writes the page uncompressed, so the number can be found in the raw bytes.
        const int at = bytes.indexOf("fa204517");
        QVERIFY(at > 0);
        // One letter changes its case and the length stays the same, so the PDF still parses and
        // only the digest is wrong.
        bytes[at] = 'F';
        pdf = Path(name + "/head.pdf");
        QVERIFY(WriteFile(pdf, bytes));
    }
    if (steps.removeAll("missing"))
        QVERIFY(QFile::remove(copy));
    // The statements run on the copy, before the program opens it.
    for (const QString &statement : steps)
        QVERIFY(Sqlite(copy, QString(statement).replace("%SEQ%", seq)));

    const Outcome outcome =
        Run(REPORT_PROGRAM, {"--verify", pdf, "--library", "sqlite:" + copy}, Config("site"));
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.out + outcome.err));
    expected.replace("%HEAD%", printedHead);
    // Both streams are searched, as the rows expect verdicts as well as messages about a library
    // that is not there.
    QVERIFY2((outcome.out + outcome.err).contains(expected),
             qPrintable(expected + "\n" + outcome.out + outcome.err));
    // SQLite can create a database when it opens one; a check that did so would leave an empty
    // library behind.
    if (tamper.startsWith("missing"))
        QVERIFY2(!QFileInfo::exists(copy), "the check created a library");
}

// A FIFO would block the check for ever, a device or socket give what comes:
// refused before they are opened, also as the text report beside the PDF.
void TestReportVerify::notRegularFiles_data()
{
    // asText decides whether the special file takes the place of the text report or of the PDF.
    // The messages begin with the colon because the path comes before it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("message");
    QTest::newRow("FIFO as REPORT.pdf") << "fifo" << false << ": a FIFO (named pipe), not a file";
    QTest::newRow("FIFO as REPORT.txt") << "fifo" << true << ": a FIFO (named pipe), not a file";
    QTest::newRow("device as REPORT.pdf") << "device" << false << ": a device, not a file";
    QTest::newRow("socket as REPORT.txt") << "socket" << true << ": a socket, not a file";
    QTest::newRow("folder as REPORT.pdf") << "folder" << false << ": a folder, not a file";
}

void TestReportVerify::notRegularFiles()
{
    REQUIRE_REAL_COMPONENT(ready, Missing);
    QFETCH(QString, kind);
    QFETCH(bool, asText);
    QFETCH(QString, message);
    const QString folder = Path(QString("special/%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = folder + "/report.pdf";
    QString special = asText ? folder + "/report.txt" : pdf;
    // A genuine PDF is put beside the special file, so the refusal can only be about the text
    // report.
    if (asText)
        QVERIFY(QFile::copy(signedPdf, pdf));
    // Stays -1 for the kinds that need no socket, which is what the close below goes by.
    int socketHandle = -1;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    } else if (kind == "device") {
        // An existing device that never runs out of bytes. It does not lie in the row's folder, so
        // this kind can only be used as the PDF and not as a text report found beside it.
        special = "/dev/zero";
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(special));
    } else {
        // Binding a Unix socket is what creates its file; nobody needs to listen on it.
        socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(special);
        // sun_path is a small fixed array and qstrcpy() does not check its size, so a long
        // temporary path has to fail here, before the copy.
        QVERIFY(name.size() < int(sizeof(address.sun_path)));
        qstrcpy(address.sun_path, name.constData());
        QCOMPARE(::bind(socketHandle, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    }
    // The text report beside the PDF is the one read when none is named.
    const QStringList arguments = asText ? QStringList{"--verify", pdf} : QStringList{"--verify", special};
    const Outcome outcome = Run(REPORT_PROGRAM, arguments, Config("site"));
    // The socket stays open while the program runs. Closing it does not remove its file, which
    // goes with the test's folder.
    if (socketHandle >= 0)
        ::close(socketHandle);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    // Exactly one line of error text: the refusal ends the run and nothing further is tried.
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY(outcome.out.isEmpty());
}

// A name with a newline or ESC is printed with them escaped: no line of the
// verdict can be faked, no terminal driven.
void TestReportVerify::controlCharactersInNames()
{
    REQUIRE_REAL_COMPONENT(ready, Missing);
    const QString folder = Path("names");
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = folder + "/report.pdf";
    // The newline would start a line that reads like the program's own verdict, and ESC [2J would
    // clear a terminal. The hex escape ends at the bracket, as that is no hex digit.
    const QString text = folder + "/x\nsignature:             valid\x1b[2J.txt";
    QVERIFY(QFile::copy(signedPdf, pdf));
    QVERIFY(QFile::copy(signedText, text));
    // The file really exists under this name and its content is genuine, so the check has to
    // succeed and print the name.
    const Outcome outcome = Run(REPORT_PROGRAM, {"--verify", pdf, text}, Config("site"));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.out + outcome.err));
    QVERIFY2(outcome.out.contains("x\\x0asignature:             valid\\x1b[2J.txt"), qPrintable(outcome.out));
    QVERIFY(!outcome.out.contains(QChar(0x1b)));
    // Only the program's own verdict may begin a line with this label; the one in the file name
    // stays inside its line.
    QCOMPARE(outcome.out.count("\nsignature:"), 1);

    // The same for an error message. The file does not exist, and its name holds the sequence that
    // sets a terminal's title.
    const Outcome missing =
        Run(REPORT_PROGRAM, {"--verify", folder + "/\x1b]0;owned\x07.pdf"}, Config("site"));
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains("\\x1b]0;owned\\x07.pdf: cannot be read"), qPrintable(missing.err));
}

// No display is needed, as the program under test runs as a separate process.
QTEST_GUILESS_MAIN(TestReportVerify)
#include "tst_report_verify.moc"
