// Review and approval through tevrok-vialto-report --sign: an issued report
// signed by other people, each with a key of their own NSS database and its
// password given at the signing, in the order of the sequence. What the
// refusals leave (the file as it was), what pdfsig and --verify read, and
// what the signatures page shows, in both report languages. With --library,
// each signature an audit row of its report inside the library's hash chain,
// and tevrok-vialto-library reports showing what each report waits for.

#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt5.h>

#include <memory>

namespace {
using namespace ToolProgram;
using namespace SigningFixture;

// The database of the expired certificate takes this password too, so the refusal tested there
// comes from the date and not from a wrong password.
constexpr char ReviewerPassword[] = "review-pw";
constexpr char ApproverPassword[] = "approve-pw";

// One --sign: the meaning, whose database ("site", "reviewer", "approver",
// "nokey"), the nickname (empty: the database's only one) and the password.
struct Step
{
    // Handed to --meaning unchanged, so a step may also name a meaning outside the sequence, such
    // as "checked".
    QString meaning;
    // A folder name below the test's work folder; Sign turns "reviewer" into "sql:" plus the full
    // path.
    QString database;
    QString nickname;
    QString password;
    // Zero means that the step signs and adds one signature; with any other code sequences()
    // expects one line on stderr and an unchanged file.
    int exitCode;
    QString said; // what the one line on stderr says, in either language; empty: it signed
};
} // namespace

// Lets QVector<Step> be a test data column that QFETCH can read back. The macro has to stand
// outside every namespace, which is why the unnamed one closes before it.
Q_DECLARE_METATYPE(Step)

class TestReportSequence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sequences_data();
    void sequences();
    void signaturesPage_data();
    void signaturesPage();
    void pageChangedBetweenReviewAndApproval();
    void signaturesRecorded_data();
    void signaturesRecorded();
    void unrecordedReportRefused_data();
    void unrecordedReportRefused();
    void reportsWaiting_data();
    void reportsWaiting();
    void reportsAsJson();

private:
    // All tests share one work folder, so each report, library and database needs a name of its
    // own in it.
    QString Path(const QString &name) const { return work.filePath(name); }
    // Issues a report in out/ of a folder of its own, in a language, with
    // more of [signing]; its path.
    QString Issue(const QString &name, const QString &lang, const QString &moreSigning = {},
                  const QStringList &more = {});
    // library: a URI for --library, or none.
    Outcome Sign(const QString &pdf, const Step &step, const QString &name, const QString &library = {});
    Outcome Verify(const QString &pdf, const QString &name);
    // Issue writes the program's ini file below this folder. Signing or verifying a report under
    // the name it was issued with therefore uses the same settings, such as allow_same_signer.
    QString Config(const QString &name) const { return Path(name + "/config"); }
    // The settings folder is the same for every library. In slot order signaturesRecorded calls
    // this before MakeWaitingReports has created that folder, so the calls here rest on the URI
    // and the arguments alone.
    Outcome Library(const QString &uri, const QStringList &arguments)
    {
        return Run(LIBRARY_PROGRAM, QStringList{"--library", uri} + arguments, Config("waiting0"));
    }
    // The exit code is dropped: a failed run or output that is no JSON array gives an empty array.
    // Callers therefore compare sizes before they index, and an empty result alone does not prove
    // that the library was read.
    QJsonArray LibraryJson(const QString &uri, const QStringList &arguments)
    {
        return QJsonDocument::fromJson(Library(uri, arguments + QStringList{"--json"}).out.toUtf8()).array();
    }
    // Three reports in one library: issued, reviewed, and reviewed and approved.
    bool MakeWaitingReports();

    // Removed with everything in it when the test object goes, so nothing in it may be needed
    // after the run.
    QTemporaryDir work;
    QString archive;
    // Set at the very end of initTestCase, so it also stays false when the setup stops halfway.
    // Each test asks for it before it touches a database.
    bool ready = false;
    QString waitingLibrary;
    // Empty means not made yet. It is filled once all three reports have their signatures, and the
    // index is the number of signatures added after issuing: 0, 1 and 2.
    QStringList waitingPdfs; // issued only, reviewed, approved
};

// Runs once before all tests. The site's database has to come first, because the people's
// certificates are issued from it, and the key-less database takes its certificate from there as
// well.
void TestReportSequence::initTestCase()
{
    // Returning without a failure leaves ready false, so it is each test that reports the absent
    // tools.
    if (!SigningFixture::ToolsAvailable({"certutil", "pdfsig", "pdftotext"}))
        return;
    const QString z = Path("noise");
    QVERIFY(WriteFile(Path("pw.txt"), QByteArray(Password) + "\n"));
    QVERIFY(WriteFile(z, Noise()));
    QVERIFY(MakeSiteDatabase(Path("site"), Path("pw.txt"), z));
    // Each person's own database, their certificate issued by the site's CA
    // (made in the site's database, then moved with its key as PKCS #12).
    const Person people[] = {
        {"reviewer", "petrov", "CN=Пётр Петров,O=ООО «Северфарм»", ReviewerPassword, "201", "0"},
        {"approver", "smirnova", "CN=Anna Smirnova,O=Quality", ApproverPassword, "202", "0"},
        {"expired", "old", "CN=Old Reviewer,O=Quality", ReviewerPassword, "203", "-13"}};
    for (const Person &person : people)
        QVERIFY(MakePersonDatabase(work.path(), Path("site"), Path("pw.txt"), z, person));
    // A database holding a certificate without its key.
    QVERIFY(MakeDatabase(Path("nokey")));
    // The -a export holds the certificate as text and no private key. Importing it below gives a
    // database where the certificate is found but cannot sign, which the "a certificate without
    // its key" row needs.
    QVERIFY(
        WriteFile(Path("petrov.pem"),
                  Run("certutil", {"-L", "-d", "sql:" + Path("site"), "-n", "petrov", "-a"}).out.toLatin1()));
    // The trust argument ",," gives the certificate no trust flags.
    QCOMPARE(Run("certutil", {"-A", "-d", "sql:" + Path("nokey"), "-n", "petrov", "-t", ",,", "-a", "-i",
                              Path("petrov.pem")})
                 .exitCode,
             0);
    // Every report is made from this one logger file, so two reports differ by their options and
    // settings, not by their data.
    archive = Path("ARCHIVE.BIN");
    QVERIFY(WriteFile(archive, ArchiveBin()));
    ready = true;
}

// Writes the settings first and then runs the program, which signs the report as it issues it. A
// failed run gives a warning and an empty or useless path instead of stopping the test, so callers
// check that the file exists.
QString TestReportSequence::Issue(const QString &name, const QString &lang, const QString &moreSigning,
                                  const QStringList &more)
{
    QDir().mkpath(Config(name) + "/tevrok-vialto");
    QDir().mkpath(Path(name + "/out"));
    // moreSigning is appended directly to the text from Signing, so it must consist of whole lines
    // of that same section, as "allow_same_signer=true\n" does.
    WriteFile(Config(name) + "/tevrok-vialto/tevrok-vialto-report.ini",
              (Signing(Path("site"), "signer", Path("pw.txt")) + moreSigning).toUtf8());
    // The extra arguments come last. With {"--lang", "en"} among them the program gets --lang
    // twice, first "ru" and then "en".
    const Outcome report =
        Run(REPORT_PROGRAM,
            QStringList{archive, "--out", Path(name + "/out"), "--pdf-only", "--lang", lang} + more,
            Config(name));
    if (report.exitCode != 0)
        qWarning("report: %s", qPrintable(report.err));
    // With --pdf-only the first line printed is the path of the PDF. value(0) gives an empty
    // string when nothing was printed, where an index would run past the list.
    return report.out.split('\n', Qt::SkipEmptyParts).value(0);
}

// Signs the file in place, so a caller that wants to compare must read it beforehand. The name
// picks the settings folder and should be the one the report was issued under.
Outcome TestReportSequence::Sign(const QString &pdf, const Step &step, const QString &name,
                                 const QString &library)
{
    QStringList arguments{
        "--sign",          pdf, "--meaning", step.meaning, "--nss-database", "sql:" + Path(step.database),
        "--password-stdin"};
    // Without a nickname the program has to find the certificate itself, which works for a
    // database with a single one and is refused for the site's, which holds several.
    if (!step.nickname.isEmpty())
        arguments << "--nickname" << step.nickname;
    if (!library.isEmpty())
        arguments << "--library" << library;
    // The password goes in as one line on stdin and so does not appear among the process's
    // arguments. An empty password still sends the newline.
    return Run(REPORT_PROGRAM, arguments, Config(name), step.password.toUtf8() + "\n");
}

Outcome TestReportSequence::Verify(const QString &pdf, const QString &name)
{
    return Run(REPORT_PROGRAM, {"--verify", pdf}, Config(name));
}

// Each row issues a fresh report, which already carries the issuer's signature, and then plays its
// steps. verifyCode is 0 in every row, because a refused step must leave a report that still
// verifies.
void TestReportSequence::sequences_data()
{
    QTest::addColumn<QString>("moreSigning");
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<int>("verifyCode");
    const Step reviewed{"reviewed", "reviewer", "", ReviewerPassword, 0, ""};
    const Step approved{"approved", "approver", "", ApproverPassword, 0, ""};
    QTest::newRow("authored, reviewed, approved") << QString() << QVector<Step>{reviewed, approved} << 0;
    QTest::newRow("approved first") << QString()
                                    << QVector<Step>{{"approved", "approver", "", ApproverPassword, 1,
                                                      "может следовать только за|can only follow"}}
                                    << 0;
    // The second step uses the approver's certificate, not the reviewer's again. Otherwise the
    // refusal could come from the rule against one certificate signing twice, and the repeated
    // meaning would go untested.
    QTest::newRow("reviewed twice") << QString()
                                    << QVector<Step>{reviewed,
                                                     {"reviewed", "approver", "", ApproverPassword, 1,
                                                      "уже подписан как|already signed as"}}
                                    << 0;
    QTest::newRow("a meaning outside the sequence")
        << QString()
        << QVector<Step>{{"checked", "reviewer", "", ReviewerPassword, 1,
                          "нет в последовательности|in the signing sequence"}}
        << 0;
    // The report was issued with the certificate "signer" of the site's database, so naming the
    // same one here brings the refusal. The next row repeats the step with allow_same_signer and
    // expects it to sign.
    QTest::newRow("the issuer reviews")
        << QString()
        << QVector<Step>{{"reviewed", "site", "signer", Password, 1,
                          "этот сертификат уже подписал|has signed the report already"}}
        << 0;
    QTest::newRow("the issuer reviews where the site allows it")
        << QString("allow_same_signer=true\n")
        << QVector<Step>{{"reviewed", "site", "signer", Password, 0, ""}} << 0;
    // The certificate and the meaning are those of the step that succeeds in the first row, which
    // leaves the password as the one cause of the refusal.
    QTest::newRow("a wrong password")
        << QString()
        << QVector<Step>{{"reviewed", "reviewer", "", "guess", 1, "неверный пароль|wrong password"}} << 0;
    QTest::newRow("a certificate without its key")
        << QString()
        << QVector<Step>{{"reviewed", "nokey", "", "", 1,
                          "нет сертификата с ключом|no certificate with a key"}}
        << 0;
    QTest::newRow("an expired certificate")
        << QString() << QVector<Step>{{"reviewed", "expired", "", ReviewerPassword, 1, "истёк|expired"}} << 0;
    // The site's database holds the issuer's certificate and also the people's, which were made
    // there. With no nickname the choice is open, and the program must refuse instead of picking
    // one.
    QTest::newRow("several certificates, none named")
        << QString()
        << QVector<Step>{{"reviewed", "site", "", Password, 1, "несколько сертификатов|several certificates"}}
        << 0;
}

// Plays the row's steps on one report and then counts the signatures twice, with pdfsig and with
// the program's own --verify, so that a fault shared by signing and verifying would still show.
void TestReportSequence::sequences()
{
    QFETCH(QString, moreSigning);
    QFETCH(QVector<Step>, steps);
    QFETCH(int, verifyCode);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    // Leaves lower-case letters and digits only, to make a plain folder name: "approved first"
    // becomes "seqapprovedfirst". Rows need tags that still differ after this, or they would share
    // a folder.
    const QString name =
        QString("seq%1").arg(QTest::currentDataTag()).remove(QRegularExpression("[^a-z0-9]"));
    const QString pdf = Issue(name, "ru", moreSigning);
    QVERIFY(QFile::exists(pdf));
    // Starts at one for the signature made at issuing. Two successful steps give 3, and a row
    // whose single step is refused stays at 1.
    int signatures = 1;
    for (const Step &step : steps) {
        // Read again before each step, since the previous one may have changed the file.
        const QByteArray before = ReadFile(pdf);
        const Outcome outcome = Sign(pdf, step, name);
        QVERIFY2(outcome.exitCode == step.exitCode, qPrintable(outcome.out + outcome.err));
        // The password must not turn up in the messages. The second condition is needed for the
        // step with an empty password, because every string contains the empty string.
        QVERIFY2(!outcome.err.contains(step.password) || step.password.isEmpty(), qPrintable(outcome.err));
        if (step.exitCode != 0) {
            QVERIFY2(QRegularExpression(step.said).match(outcome.err).hasMatch() &&
                         outcome.err.count('\n') == 1,
                     qPrintable(outcome.err));
            QCOMPARE(ReadFile(pdf), before); // refused: the file as it was
            continue;
        }
        ++signatures;
        // An incremental update: every earlier byte stays, so every earlier signature holds.
        QVERIFY(ReadFile(pdf).startsWith(before));
    }
    const QString pdfsig = Run("pdfsig", {pdf}).out;
    QCOMPARE(pdfsig.count("Signature is Valid."), signatures);
    const Outcome verify = Verify(pdf, name);
    QVERIFY2(verify.exitCode == verifyCode, qPrintable(verify.out + verify.err));
    QVERIFY2(verify.out.contains(QString("signatures:            %1\n").arg(signatures)),
             qPrintable(verify.out));

    // A byte of the last revision changed: the last signature breaks.
    QByteArray bytes = ReadFile(pdf);
    // Flipping the lowest bit is certain to give a different byte. The change goes into a copy,
    // and the position 200 bytes from the end lies in what the last update added.
    bytes[bytes.size() - 200] = char(bytes[bytes.size() - 200] ^ 0x01);
    QVERIFY(WriteFile(pdf + ".changed.pdf", bytes));
    QVERIFY(Verify(pdf + ".changed.pdf", name).exitCode != 0);
}

// What the last page shows: each signature in its slot, with its meaning,
// name, organisation and certificate, in the report's language.
void TestReportSequence::signaturesPage_data()
{
    // The people's names come from their certificates, so "Пётр Петров" is expected on the English
    // page too; the headings and meanings are what follow the language.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Russian") << "ru" << QStringList{"ПОДПИСИ",         "Составил",        "Проверил",
                                                    "Утвердил",        "Ivan Testsigner", "Пётр Петров",
                                                    "ООО «Северфарм»", "Anna Smirnova",   "SHA-256"};
    QTest::newRow("English") << "en"
                             << QStringList{"SIGNATURES",      "Authored",    "Reviewed",      "Approved",
                                            "Ivan Testsigner", "Пётр Петров", "Anna Smirnova", "Quality"};
}

void TestReportSequence::signaturesPage()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, expected);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    const QString name = "page" + lang;
    const QString pdf = Issue(name, lang);
    // The size has to be taken before the first signature, as the growth at the end is measured
    // against it.
    const qint64 issued = QFileInfo(pdf).size();
    QCOMPARE(Sign(pdf, {"reviewed", "reviewer", "", ReviewerPassword, 0, ""}, name).exitCode, 0);
    QCOMPARE(Sign(pdf, {"approved", "approver", "", ApproverPassword, 0, ""}, name).exitCode, 0);
    const QString pages = Run("pdfinfo", {pdf}).out;
    // If pdfinfo prints no page count, the capture is empty and toInt gives 0, which the next
    // check turns into a failure. It also demands more than one page, so the signatures page is
    // not the first.
    const int last = QRegularExpression("Pages:\\s+(\\d+)").match(pages).captured(1).toInt();
    QVERIFY(last > 1);
    // simplified() turns line breaks and runs of spaces into single spaces, so a name that the
    // layout breaks over two lines is still found as "Anna Smirnova".
    const QString text =
        Run("pdftotext", {"-f", QString::number(last), "-l", QString::number(last), pdf, "-"})
            .out.simplified();
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + " missing in: " + text));
    // Lies in the system's temporary folder and not in work, so the picture is still there after
    // the run for someone to look at. A later run overwrites it.
    const QString picture = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                .filePath("tevrok-signatures-" + lang);
    // With -singlefile the output is the given name plus ".png", without a page number, which is
    // the name printed at the end.
    QCOMPARE(Run("pdftoppm", {"-png", "-r", "60", "-f", QString::number(last), "-l", QString::number(last),
                              "-singlefile", pdf, picture})
                 .exitCode,
             0);
    // A signature's appearance uses the report's font: kilobytes, not a system font's half megabyte.
    const qint64 added = QFileInfo(pdf).size() - issued;
    // The limit is 131072 bytes for both signatures together, 64 KiB each on average. One embedded
    // font of half a megabyte would break it.
    QVERIFY2(added < 2 * 64 * 1024, qPrintable(QString::number(added)));
    qInfo("signatures page: %s.png; two signatures added %lld bytes", qPrintable(picture), added);
}

// A note put on the first page between review and approval, as an
// incremental update that keeps every signature valid: the approval still
// signs, and the check finds the page changed after the first signature.
void TestReportSequence::pageChangedBetweenReviewAndApproval()
{
    // The block below closes the document before the file on disk is replaced, and its objects go
    // in reverse order: converter, page, document.
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    const QString pdf = Issue("changed", "ru");
    QCOMPARE(Sign(pdf, {"reviewed", "reviewer", "", ReviewerPassword, 0, ""}, "changed").exitCode, 0);
    {
        std::unique_ptr<Poppler::Document> document(Poppler::Document::load(pdf));
        QVERIFY(document && !document->isLocked());
        std::unique_ptr<Poppler::Page> first(document->page(0));
        auto *note = new Poppler::TextAnnotation(Poppler::TextAnnotation::Linked);
        // The boundary is in fractions of the page, not in points: the note starts in the middle
        // and takes a twentieth of the width and height.
        note->setBoundary(QRectF(0.5, 0.5, 0.05, 0.05));
        note->setContents("-10 °C");
        first->addAnnotation(note);
        // addAnnotation leaves the ownership with the caller, so the note is deleted here, after
        // the page has taken it over into the document.
        delete note;
        std::unique_ptr<Poppler::PDFConverter> converter(document->pdfConverter());
        converter->setOutputFileName(pdf + ".noted");
        // WithChanges is what puts the note into the output; without it the converter would write
        // the document as it was loaded.
        converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
        QVERIFY(converter->convert());
    }
    QVERIFY(ReadFile(pdf + ".noted").startsWith(ReadFile(pdf))); // an incremental update
    // QFile::rename does not overwrite an existing file, so the old PDF must be removed first.
    QVERIFY(QFile::remove(pdf) && QFile::rename(pdf + ".noted", pdf));
    QCOMPARE(Sign(pdf, {"approved", "approver", "", ApproverPassword, 0, ""}, "changed").exitCode, 0);
    // Three for issuing, review and approval: the note breaks none of them, so a count of valid
    // signatures alone cannot reveal it.
    QCOMPARE(Run("pdfsig", {pdf}).out.count("Signature is Valid."), 3);
    const Outcome verify = Verify(pdf, "changed");
    // The exit code is where the two tools part: pdfsig finds every signature valid, while
    // --verify reports the changed page with a code of its own. The note came after signature 2,
    // hence "before signature 3".
    QVERIFY2(verify.exitCode == 12, qPrintable(verify.out + verify.err));
    QVERIFY2(verify.out.contains("pages since signing:   page 1 changed before signature 3"),
             qPrintable(verify.out));
}

namespace {
// Gives lower-case hex, the form in which the library's JSON is compared with it.
QString Sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// "sqlite:" URI -> the file, for the sqlite3 client acting behind the program's back.
QString SqliteFile(const QString &uri)
{
    // Cuts off the prefix without checking it: "sqlite:/tmp/a.sqlite" becomes "/tmp/a.sqlite". A
    // URI of another kind would give a wrong path.
    return uri.mid(QString("sqlite:").size());
}

const Step Reviewed{"reviewed", "reviewer", "", ReviewerPassword, 0, ""};
const Step Approved{"approved", "approver", "", ApproverPassword, 0, ""};
} // namespace

// Each signature an audit row of its report with the meaning, signer,
// certificate and time the signed file carries; the chain verifies, and a
// row changed or removed with sqlite3 breaks it.
void TestReportSequence::signaturesRecorded_data()
{
    QTest::addColumn<QString>("sql");     // run with sqlite3 after both signatures; empty: none
    QTest::addColumn<QString>("problem"); // what verify says, a pattern; empty: the library is intact
    QTest::newRow("untouched") << QString() << QString();
    // The statement covers both signature rows, but the name stands in the approval's row alone,
    // so replace() leaves the content of the other as it was.
    QTest::newRow("signer changed")
        << "UPDATE audit SET details = replace(details, 'Anna Smirnova', 'Eve Mallory')"
           " WHERE kind = 'report-signed'"
        << "audit row \\d+ \\(report-signed, [^)]+\\): changed";
    // Turns the review's row into a second approval; the approval's own row does not contain the
    // searched text and keeps its content.
    QTest::newRow("meaning changed") << "UPDATE audit SET details = replace(details, "
                                        "'\"meaning\":\"reviewed\"', '\"meaning\":\"approved\"')"
                                        " WHERE kind = 'report-signed'"
                                     << "audit row \\d+ \\(report-signed, [^)]+\\): changed";
    // The removed row cannot be named any more. The break shows at the row that followed it, the
    // approval's, which is also of kind report-signed and so fits the pattern.
    QTest::newRow("review row removed")
        << "DELETE FROM audit WHERE kind = 'report-signed' AND details LIKE '%\"reviewed\"%'"
        << "audit row \\d+ \\(report-signed, [^)]+\\): a row before it was removed";
}

// The rows are compared with the signed file first and changed with sqlite3 afterwards, so each
// data row also proves that the library was right before it was tampered with.
void TestReportSequence::signaturesRecorded()
{
    QFETCH(QString, sql);
    QFETCH(QString, problem);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    REQUIRE_REAL_COMPONENT(SigningFixture::ToolsAvailable({"sqlite3"}), "sqlite3 is not installed");
    const QString name =
        QString("rec%1").arg(QTest::currentDataTag()).remove(QRegularExpression("[^a-z0-9]"));
    const QString uri = "sqlite:" + Path(name + ".sqlite");
    const QString pdf = Issue(name, "ru", {}, {"--library", uri});
    QVERIFY(QFile::exists(pdf));
    // Must be taken before signing, because each signature changes the file's digest. Both audit
    // rows have to keep pointing to this first one.
    const QString issuedSha = Sha256Of(ReadFile(pdf));
    const QJsonArray reports = LibraryJson(uri, {"reports"});
    QCOMPARE(reports.size(), 1);
    const QJsonObject report = reports[0].toObject();
    QCOMPARE(report.value("pdf_sha256").toString(), issuedSha);

    // The second of slack on each side allows for a signing time kept in whole seconds: a
    // signature at 12:00:05.3 noted as 12:00:05 would otherwise lie before a start at 12:00:05.2.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QStringList signedShas;
    for (const Step &step : {Reviewed, Approved}) {
        const Outcome outcome = Sign(pdf, step, name, uri);
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        // Collected after each step, since a row's data_sha256 names the file as that signature
        // left it; the approval overwrites the state the review's row describes.
        signedShas << Sha256Of(ReadFile(pdf));
    }
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const QJsonArray rows = LibraryJson(uri, {"audit", "--event", "report-signed"});
    QCOMPARE(rows.size(), 2);
    const struct
    {
        const char *meaning, *signer, *nickname;
    } expected[] = {{"reviewed", "Пётр Петров", "petrov"}, {"approved", "Anna Smirnova", "smirnova"}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject row = rows[i].toObject();
        const QJsonObject details = row.value("details").toObject();
        QCOMPARE(row.value("serial").toString(), report.value("serial").toString());
        QCOMPARE(row.value("data_sha256").toString(), signedShas[i]);
        QCOMPARE(details.value("report").toInt(), report.value("id").toInt());
        QCOMPARE(details.value("report_pdf_sha256").toString(), issuedSha);
        QCOMPARE(details.value("meaning").toString(), QString(expected[i].meaning));
        QCOMPARE(details.value("signer").toString(), QString::fromUtf8(expected[i].signer));
        // The certificate is looked up in the site's database, although the person signed from
        // their own: it was made there and moved, so both hold the same one.
        QCOMPARE(details.value("certificate_sha256").toString(),
                 CertificateSha256(Path("site"), expected[i].nickname));
        QCOMPARE(details.value("pdf_path").toString(), QFileInfo(pdf).absoluteFilePath());
        const QDateTime signingTime =
            QDateTime::fromString(details.value("signing_time").toString(), Qt::ISODate);
        QVERIFY2(signingTime >= before && signingTime <= after,
                 qPrintable(signingTime.toString(Qt::ISODate)));
    }

    // -bail makes sqlite3 stop at the first error and exit with a failure, so a statement that
    // does not run cannot pass for a change that went unnoticed.
    if (!sql.isEmpty())
        QCOMPARE(Run("sqlite3", {"-bail", SqliteFile(uri), sql}).exitCode, 0);
    const Outcome verify = Library(uri, {"verify"});
    QVERIFY2(verify.exitCode == (problem.isEmpty() ? 0 : 1), qPrintable(verify.out + verify.err));
    if (!problem.isEmpty())
        QVERIFY2(QRegularExpression(problem).match(verify.out).hasMatch(), qPrintable(verify.out));
}

// A report the library never recorded is not signed: the file stays as it
// was and the library gains no row.
void TestReportSequence::unrecordedReportRefused_data()
{
    QTest::addColumn<QString>("issuedInto"); // "": no library; "other": another library
    QTest::addColumn<QString>("signWith");   // "library": one that exists; "missing": no library there
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    // Two different failures with codes of their own: 8 when the library is there but does not
    // know the report, 9 when no library can be opened at the address.
    QTest::newRow("issued without a library") << ""
                                              << "library" << 8 << "не записала выдачу|never recorded";
    QTest::newRow("issued into another library") << "other"
                                                 << "library" << 8 << "не записала выдачу|never recorded";
    QTest::newRow("no library at the address") << ""
                                               << "missing" << 9 << "no library at";
}

void TestReportSequence::unrecordedReportRefused()
{
    QFETCH(QString, issuedInto);
    QFETCH(QString, signWith);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    const QString name =
        QString("unrec%1").arg(QTest::currentDataTag()).remove(QRegularExpression("[^a-z0-9]"));
    const QString library = "sqlite:" + Path(name + ".sqlite");
    // The library exists and holds the logger's data, but not this report.
    QCOMPARE(Run(LIBRARY_PROGRAM, {"--library", library, "import", archive}).exitCode, 0);
    const QStringList into = issuedInto == "other"
                                 ? QStringList{"--library", "sqlite:" + Path(name + "-other.sqlite")}
                                 : QStringList();
    const QString pdf = Issue(name, "ru", {}, into);
    QVERIFY(QFile::exists(pdf));
    const QByteArray before = ReadFile(pdf);
    const QString uri = signWith == "missing" ? "sqlite:" + Path(name + "-missing.sqlite") : library;
    const Outcome outcome = Sign(pdf, Reviewed, name, uri);
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.out + outcome.err));
    QVERIFY2(QRegularExpression(said).match(outcome.err).hasMatch() && outcome.err.count('\n') == 1,
             qPrintable(outcome.err));
    QCOMPARE(ReadFile(pdf), before);
    QVERIFY(!QFile::exists(SqliteFile(uri)) ||
            LibraryJson(library, {"audit", "--event", "report-signed"}).isEmpty());
    // Shows that the library can still be read. Without it, the empty array of a failed call above
    // would look just like a library with no signature rows.
    QVERIFY(LibraryJson(library, {"audit", "--event", "import"}).size() == 1);
}

// Both tests on waiting reports call this, so each can run alone, and the second call returns at
// once. After a failure waitingPdfs stays empty and the next call starts over.
bool TestReportSequence::MakeWaitingReports()
{
    if (!waitingPdfs.isEmpty())
        return true;
    waitingLibrary = "sqlite:" + Path("waiting.sqlite");
    // Each report of its own bytes: another language or other values.
    const QStringList variants[] = {{"--values", "all"}, {"--values", "none"}, {"--lang", "en"}};
    QStringList pdfs;
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("waiting%1").arg(i);
        pdfs << Issue(name, "ru", {}, QStringList{"--library", waitingLibrary} + variants[i]);
        if (!QFile::exists(pdfs.last()))
            return false;
    }
    // The approval has to come after the review on the third report, as it is refused otherwise,
    // and && stops at the first step that fails.
    const bool signedAll = Sign(pdfs[1], Reviewed, "waiting1", waitingLibrary).exitCode == 0 &&
                           Sign(pdfs[2], Reviewed, "waiting2", waitingLibrary).exitCode == 0 &&
                           Sign(pdfs[2], Approved, "waiting2", waitingLibrary).exitCode == 0;
    if (signedAll)
        waitingPdfs = pdfs;
    return signedAll;
}

// One line a report, its signatures in order and what it waits for.
void TestReportSequence::reportsWaiting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // patterns, in order, after "ID\tSERIAL\tISSUED\tFILE\t"
    const QString authored = "authored: Ivan Testsigner \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC";
    const QString reviewed = "; reviewed: Пётр Петров \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC";
    const QString approved = "; approved: Anna Smirnova \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC";
    const QString issuedOnly = authored + "\t(ждёт|waits for): reviewed";
    const QString inReview = authored + reviewed + "\t(ждёт|waits for): approved";
    const QString complete = authored + reviewed + approved + "\t(подписан полностью|complete)";
    QTest::newRow("every report") << QStringList() << 0 << QStringList{issuedOnly, inReview, complete};
    QTest::newRow("waiting for review")
        << QStringList{"--waiting", "reviewed"} << 0 << QStringList{issuedOnly};
    QTest::newRow("waiting for approval")
        << QStringList{"--waiting", "approved"} << 0 << QStringList{inReview};
    // No report can wait for this meaning, because issuing already signs it. An empty answer is a
    // success with code 0, as for an unknown serial, while a meaning outside the sequence is an
    // error with code 2.
    QTest::newRow("waiting for the issuing signature")
        << QStringList{"--waiting", "authored"} << 0 << QStringList();
    QTest::newRow("another logger") << QStringList{"--serial", "fa999999"} << 0 << QStringList();
    QTest::newRow("a meaning outside the sequence")
        << QStringList{"--waiting", "checked"} << 2 << QStringList();
}

void TestReportSequence::reportsWaiting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    QVERIFY(MakeWaitingReports());
    const Outcome outcome = Library(waitingLibrary, QStringList{"reports"} + arguments);
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.out + outcome.err));
    const QStringList printed = outcome.out.split('\n', Qt::SkipEmptyParts);
    // Must come before the loop, which indexes the printed lines by the number of expected ones.
    QVERIFY2(printed.size() == lines.size(), qPrintable(outcome.out));
    for (int i = 0; i < lines.size(); ++i) {
        // The anchors and the tab after the signatures make the match exact: a reviewed report
        // does not pass as issued only, since its line goes on with "; reviewed" where the pattern
        // wants the tab.
        const QRegularExpression form(
            "^\\d+\\tfa\\d{6}\\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC\\t[^\\t]+\\.pdf\\t" + lines[i] + "$");
        QVERIFY2(form.match(printed[i]).hasMatch(), qPrintable(printed[i]));
    }
}

// The same with English keys: every field, and the certificates of the signatures added.
void TestReportSequence::reportsAsJson()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    QVERIFY(MakeWaitingReports());
    const QJsonArray reports = LibraryJson(waitingLibrary, {"reports"});
    QCOMPARE(reports.size(), 3);
    const QStringList waits{"reviewed", "approved", ""};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject report = reports[i].toObject();
        QCOMPARE(report.value("file").toString(), QFileInfo(waitingPdfs[i]).fileName());
        QCOMPARE(report.value("pdf_path").toString(), QFileInfo(waitingPdfs[i]).absoluteFilePath());
        QVERIFY(QRegularExpression("^fa\\d{6}$").match(report.value("serial").toString()).hasMatch());
        QVERIFY(report.value("download").toInt() > 0);
        QVERIFY(QDateTime::fromString(report.value("issued_at").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(report.value("waits_for").toString(), waits[i]);
        // toString gives an empty string for null and for an absent key alike. isNull is false for
        // an absent key, so this line demands that a complete report carries the key with the
        // value null.
        QCOMPARE(report.value("waits_for").isNull(), waits[i].isEmpty());
        QCOMPARE(report.value("complete").toBool(), waits[i].isEmpty());
        // The issuing signature plus the added ones: 1, 2 and 3.
        QCOMPARE(report.value("signatures").toArray().size(), i + 1);
    }
    // The issued-only report keeps its bytes: the library names them.
    QCOMPARE(reports[0].toObject().value("pdf_sha256").toString(), Sha256Of(ReadFile(waitingPdfs[0])));
    const QJsonArray signatures = reports[2].toObject().value("signatures").toArray();
    const struct
    {
        const char *meaning, *signer;
        QString certificate;
    } expected[] = {{"authored", "Ivan Testsigner", QString()},
                    {"reviewed", "Пётр Петров", CertificateSha256(Path("site"), "petrov")},
                    {"approved", "Anna Smirnova", CertificateSha256(Path("site"), "smirnova")}};
    qint64 previousSeq = 0;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject signature = signatures[i].toObject();
        QCOMPARE(signature.value("meaning").toString(), QString(expected[i].meaning));
        QCOMPARE(signature.value("signer").toString(), QString::fromUtf8(expected[i].signer));
        QCOMPARE(signature.value("certificate_sha256").toString(), expected[i].certificate);
        QVERIFY(QDateTime::fromString(signature.value("signing_time").toString(), Qt::ISODate).isValid());
        // An absent or non-numeric value converts to 0, which is not above the starting value and
        // so fails already at the first signature.
        const qint64 seq = signature.value("audit_seq").toVariant().toLongLong();
        QVERIFY2(seq > previousSeq, "each signature's audit row after the one before");
        previousSeq = seq;
    }
}

// Runs without a display: the test reads and writes PDFs but opens no window.
QTEST_GUILESS_MAIN(TestReportSequence)
#include "tst_report_sequence.moc"
