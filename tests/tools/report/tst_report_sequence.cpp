// Review and approval through tevrok-vialto-report --sign: an issued report
// signed by other people, each with a key of their own NSS database and its
// password given at the signing, in the order of the sequence. What the
// refusals leave (the file as it was), what pdfsig and --verify read, and
// what the signatures page shows, in both report languages.

#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt5.h>

#include <memory>

namespace {
using namespace ToolProgram;
using namespace SigningFixture;

constexpr char ReviewerPassword[] = "review-pw";
constexpr char ApproverPassword[] = "approve-pw";

// One --sign: the meaning, whose database ("site", "reviewer", "approver",
// "nokey"), the nickname (empty: the database's only one) and the password.
struct Step
{
    QString meaning;
    QString database;
    QString nickname;
    QString password;
    int exitCode;
    QString said; // what the one line on stderr says, in either language; empty: it signed
};
} // namespace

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

private:
    QString Path(const QString &name) const { return work.filePath(name); }
    // Issues a report in out/ of a folder of its own, in a language, with
    // more of [signing]; its path.
    QString Issue(const QString &name, const QString &lang, const QString &moreSigning = {});
    Outcome Sign(const QString &pdf, const Step &step, const QString &name);
    Outcome Verify(const QString &pdf, const QString &name);
    QString Config(const QString &name) const { return Path(name + "/config"); }

    QTemporaryDir work;
    QString archive;
    bool ready = false;
};

void TestReportSequence::initTestCase()
{
    if (!SigningFixture::ToolsAvailable({"certutil", "pdfsig", "pdftotext"}))
        return;
    const QString z = Path("noise");
    QVERIFY(WriteFile(Path("pw.txt"), QByteArray(Password) + "\n"));
    QVERIFY(WriteFile(z, Noise()));
    QVERIFY(MakeSiteDatabase(Path("site"), Path("pw.txt"), z));
    // Each person's own database, their certificate issued by the site's CA
    // (made in the site's database, then moved with its key as PKCS #12).
    const struct
    {
        const char *database, *nickname, *subject, *password, *serial, *validity;
    } people[] = {{"reviewer", "petrov", "CN=Пётр Петров,O=ООО «Северфарм»", ReviewerPassword, "201", "0"},
                  {"approver", "smirnova", "CN=Anna Smirnova,O=Quality", ApproverPassword, "202", "0"},
                  {"expired", "old", "CN=Old Reviewer,O=Quality", ReviewerPassword, "203", "-13"}};
    for (const auto &person : people) {
        QVERIFY(WriteFile(Path(QString(person.database) + ".pw"), QByteArray(person.password) + "\n"));
        QVERIFY(MakeCertificate(Path("site"), Path("pw.txt"), z,
                                {"-n", person.nickname, "-s", QString::fromUtf8(person.subject), "-c",
                                 "Test CA", "-t", ",,", "-w", person.validity, "-v", "12", "-m",
                                 person.serial, "--keyUsage", "digitalSignature,nonRepudiation"}));
        const QString p12 = Path(QString(person.database) + ".p12");
        QCOMPARE(Run("pk12util", {"-o", p12, "-n", person.nickname, "-d", "sql:" + Path("site"), "-k",
                                  Path("pw.txt"), "-W", person.password})
                     .exitCode,
                 0);
        QVERIFY(MakeDatabase(Path(person.database), Path(QString(person.database) + ".pw")));
        QCOMPARE(Run("pk12util", {"-i", p12, "-d", "sql:" + Path(person.database), "-k",
                                  Path(QString(person.database) + ".pw"), "-W", person.password})
                     .exitCode,
                 0);
    }
    // A database holding a certificate without its key.
    QVERIFY(MakeDatabase(Path("nokey")));
    QVERIFY(
        WriteFile(Path("petrov.pem"),
                  Run("certutil", {"-L", "-d", "sql:" + Path("site"), "-n", "petrov", "-a"}).out.toLatin1()));
    QCOMPARE(Run("certutil", {"-A", "-d", "sql:" + Path("nokey"), "-n", "petrov", "-t", ",,", "-a", "-i",
                              Path("petrov.pem")})
                 .exitCode,
             0);
    archive = Path("ARCHIVE.BIN");
    QVERIFY(WriteFile(archive, ArchiveBin()));
    ready = true;
}

QString TestReportSequence::Issue(const QString &name, const QString &lang, const QString &moreSigning)
{
    QDir().mkpath(Config(name) + "/tevrok-vialto");
    QDir().mkpath(Path(name + "/out"));
    WriteFile(Config(name) + "/tevrok-vialto/tevrok-vialto-report.ini",
              (Signing(Path("site"), "signer", Path("pw.txt")) + moreSigning).toUtf8());
    const Outcome report = Run(
        REPORT_PROGRAM, {archive, "--out", Path(name + "/out"), "--pdf-only", "--lang", lang}, Config(name));
    if (report.exitCode != 0)
        qWarning("report: %s", qPrintable(report.err));
    return report.out.split('\n', Qt::SkipEmptyParts).value(0);
}

Outcome TestReportSequence::Sign(const QString &pdf, const Step &step, const QString &name)
{
    QStringList arguments{
        "--sign",          pdf, "--meaning", step.meaning, "--nss-database", "sql:" + Path(step.database),
        "--password-stdin"};
    if (!step.nickname.isEmpty())
        arguments << "--nickname" << step.nickname;
    return Run(REPORT_PROGRAM, arguments, Config(name), step.password.toUtf8() + "\n");
}

Outcome TestReportSequence::Verify(const QString &pdf, const QString &name)
{
    return Run(REPORT_PROGRAM, {"--verify", pdf}, Config(name));
}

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
    QTest::newRow("the issuer reviews")
        << QString()
        << QVector<Step>{{"reviewed", "site", "signer", Password, 1,
                          "этот сертификат уже подписал|has signed the report already"}}
        << 0;
    QTest::newRow("the issuer reviews where the site allows it")
        << QString("allow_same_signer=true\n")
        << QVector<Step>{{"reviewed", "site", "signer", Password, 0, ""}} << 0;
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
    QTest::newRow("several certificates, none named")
        << QString()
        << QVector<Step>{{"reviewed", "site", "", Password, 1, "несколько сертификатов|several certificates"}}
        << 0;
}

void TestReportSequence::sequences()
{
    QFETCH(QString, moreSigning);
    QFETCH(QVector<Step>, steps);
    QFETCH(int, verifyCode);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    const QString name =
        QString("seq%1").arg(QTest::currentDataTag()).remove(QRegularExpression("[^a-z0-9]"));
    const QString pdf = Issue(name, "ru", moreSigning);
    QVERIFY(QFile::exists(pdf));
    int signatures = 1;
    for (const Step &step : steps) {
        const QByteArray before = ReadFile(pdf);
        const Outcome outcome = Sign(pdf, step, name);
        QVERIFY2(outcome.exitCode == step.exitCode, qPrintable(outcome.out + outcome.err));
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
    bytes[bytes.size() - 200] = char(bytes[bytes.size() - 200] ^ 0x01);
    QVERIFY(WriteFile(pdf + ".changed.pdf", bytes));
    QVERIFY(Verify(pdf + ".changed.pdf", name).exitCode != 0);
}

// What the last page shows: each signature in its slot, with its meaning,
// name, organisation and certificate, in the report's language.
void TestReportSequence::signaturesPage_data()
{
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
    const qint64 issued = QFileInfo(pdf).size();
    QCOMPARE(Sign(pdf, {"reviewed", "reviewer", "", ReviewerPassword, 0, ""}, name).exitCode, 0);
    QCOMPARE(Sign(pdf, {"approved", "approver", "", ApproverPassword, 0, ""}, name).exitCode, 0);
    const QString pages = Run("pdfinfo", {pdf}).out;
    const int last = QRegularExpression("Pages:\\s+(\\d+)").match(pages).captured(1).toInt();
    QVERIFY(last > 1);
    const QString text =
        Run("pdftotext", {"-f", QString::number(last), "-l", QString::number(last), pdf, "-"})
            .out.simplified();
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + " missing in: " + text));
    const QString picture = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                .filePath("tevrok-signatures-" + lang);
    QCOMPARE(Run("pdftoppm", {"-png", "-r", "60", "-f", QString::number(last), "-l", QString::number(last),
                              "-singlefile", pdf, picture})
                 .exitCode,
             0);
    // A signature's appearance uses the report's font: kilobytes, not a system font's half megabyte.
    const qint64 added = QFileInfo(pdf).size() - issued;
    QVERIFY2(added < 2 * 64 * 1024, qPrintable(QString::number(added)));
    qInfo("signatures page: %s.png; two signatures added %lld bytes", qPrintable(picture), added);
}

// A note put on the first page between review and approval, as an
// incremental update that keeps every signature valid: the approval still
// signs, and the check finds the page changed after the first signature.
void TestReportSequence::pageChangedBetweenReviewAndApproval()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed");
    const QString pdf = Issue("changed", "ru");
    QCOMPARE(Sign(pdf, {"reviewed", "reviewer", "", ReviewerPassword, 0, ""}, "changed").exitCode, 0);
    {
        std::unique_ptr<Poppler::Document> document(Poppler::Document::load(pdf));
        QVERIFY(document && !document->isLocked());
        std::unique_ptr<Poppler::Page> first(document->page(0));
        auto *note = new Poppler::TextAnnotation(Poppler::TextAnnotation::Linked);
        note->setBoundary(QRectF(0.5, 0.5, 0.05, 0.05));
        note->setContents("-10 °C");
        first->addAnnotation(note);
        delete note;
        std::unique_ptr<Poppler::PDFConverter> converter(document->pdfConverter());
        converter->setOutputFileName(pdf + ".noted");
        converter->setPDFOptions(Poppler::PDFConverter::WithChanges);
        QVERIFY(converter->convert());
    }
    QVERIFY(ReadFile(pdf + ".noted").startsWith(ReadFile(pdf))); // an incremental update
    QVERIFY(QFile::remove(pdf) && QFile::rename(pdf + ".noted", pdf));
    QCOMPARE(Sign(pdf, {"approved", "approver", "", ApproverPassword, 0, ""}, "changed").exitCode, 0);
    QCOMPARE(Run("pdfsig", {pdf}).out.count("Signature is Valid."), 3);
    const Outcome verify = Verify(pdf, "changed");
    QVERIFY2(verify.exitCode == 12, qPrintable(verify.out + verify.err));
    QVERIFY2(verify.out.contains("pages since signing:   page 1 changed before signature 3"),
             qPrintable(verify.out));
}

QTEST_GUILESS_MAIN(TestReportSequence)
#include "tst_report_sequence.moc"
