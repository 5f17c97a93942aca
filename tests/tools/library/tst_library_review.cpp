// audit --report on a SQLite library made by the tool: the selected rows
// printed and signed "reviewed" with a person's own key (moved from the site's
// database with pk12util), the review recorded in a trail that still
// verifies; a wrong password or a taken place writes and records nothing.

#include "LibraryFixtures.h"
#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using ToolProgram::Outcome;

namespace {
constexpr char ReviewerPassword[] = "review-pw";
// The row check searches the PDF text for this many leading digits, so it has to match what the
// report prints: a longer prefix would never be found.
constexpr int HashShown = 12; // the hex digits of each row's hash the PDF prints
} // namespace

// Both tests share one library, which initTestCase fills. Each successful review adds a row to its
// trail, so a test reads the trail afresh before it acts and compares with that reading, not with
// fixed counts.
class TestLibraryReview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reviewSignsTheSelectedRows_data();
    void reviewSignsTheSelectedRows();
    void reviewRefused_data();
    void reviewRefused();

private:
    Outcome Library(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return ToolProgram::Run(LIBRARY_PROGRAM, QStringList{"--library", "sqlite:" + library} + arguments,
                                config, input);
    }
    // Output that isn't a JSON array, as from a failed command, comes back as an empty array. A
    // caller that needs rows has to check for them.
    QJsonArray AuditJson(const QStringList &filters = {}) const
    {
        return QJsonDocument::fromJson(Library(QStringList{"audit", "--json"} + filters).out.toUtf8())
            .array();
    }
    // audit --report into folder with the reviewer's key and this password.
    Outcome Review(const QString &folder, const QStringList &filters, const QByteArray &password) const
    {
        // The password goes in on standard input, ended by a newline, and so stays out of the
        // argument list.
        return Library(QStringList{"audit", "--report", folder, "--nickname", "petrov", "--nss-database",
                                   "sql:" + reviewer, "--password-stdin"} +
                           filters,
                       password + "\n");
    }
    QString Path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString config, site, reviewer, library;
    // Stays false when initTestCase returns early for want of a tool; NEEDS_SIGNING_TOOLS reads
    // it.
    bool ready = false;
};

void TestLibraryReview::initTestCase()
{
    QVERIFY(dir.isValid());
    config = Path("config");
    site = Path("site");
    reviewer = Path("reviewer");
    library = Path("library.sqlite");
    QVERIFY(QDir().mkpath(config));
    // A plain return, not a failure: initTestCase still passes, and the tests themselves deal with
    // the missing tools.
    if (!SigningFixture::ToolsAvailable({"certutil", "pk12util", "pdfsig", "pdftotext"}))
        return;
    const QString password = Path("site.pw"), noise = Path("noise"), reviewerPassword = Path("reviewer.pw");
    const QString p12 = Path("petrov.p12");
    QVERIFY(ToolProgram::WriteFile(password, QByteArray(SigningFixture::Password) + "\n"));
    QVERIFY(ToolProgram::WriteFile(reviewerPassword, QByteArray(ReviewerPassword) + "\n"));
    QVERIFY(ToolProgram::WriteFile(noise, SigningFixture::Noise()));
    QVERIFY(SigningFixture::MakeSiteDatabase(site, password, noise));
    // The reviewer's own database, their certificate issued by the site's CA.
    QVERIFY(SigningFixture::MakeCertificate(site, password, noise,
                                            {"-n", "petrov", "-s", "CN=Пётр Петров,O=Quality", "-c",
                                             "Test CA", "-t", ",,", "-v", "12", "-m", "201", "--keyUsage",
                                             "digitalSignature,nonRepudiation"}));
    // Two passwords are at work: -k names the file that opens the site's database, -W gives the
    // one that protects the exported p12. The import below unlocks the p12 with that same -W,
    // while its -k opens the reviewer's database.
    QCOMPARE(ToolProgram::Run("pk12util", {"-o", p12, "-n", "petrov", "-d", "sql:" + site, "-k", password,
                                           "-W", ReviewerPassword})
                 .exitCode,
             0);
    QVERIFY(SigningFixture::MakeDatabase(reviewer, reviewerPassword));
    QCOMPARE(ToolProgram::Run("pk12util", {"-i", p12, "-d", "sql:" + reviewer, "-k", reviewerPassword, "-W",
                                           ReviewerPassword})
                 .exitCode,
             0);
    // Two loggers, so that a filter leaves rows out.
    for (const quint32 serial : {7u, 8u}) {
        const QString archive = Path(QString("%1_ARCHIVE.BIN").arg(serial)),
                      settings = Path(QString("%1_SETTINGS.BIN").arg(serial));
        QVERIFY(ToolProgram::WriteFile(archive,
                                       LibraryFixtures::AlarmArchive(serial, LibraryFixtures::Morning())));
        QVERIFY(ToolProgram::WriteFile(settings, LibraryFixtures::BasicSettings(serial)));
        QCOMPARE(Library({"import", archive, settings}).exitCode, 0);
    }
    ready = true;
}

#define NEEDS_SIGNING_TOOLS()                                                                                \
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util, pdfsig or pdftotext is not installed")

void TestLibraryReview::reviewSignsTheSelectedRows_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QByteArray>("locale");    // the user's, the PDF's language
    QTest::addColumn<QStringList>("headings"); // the title and the signatures page's
    const QStringList english{"AUDIT TRAIL REVIEW", "SIGNATURES"},
        russian{"ПРОВЕРКА ЖУРНАЛА БИБЛИОТЕКИ", "ПОДПИСИ"};
    // A row's name also becomes its output folder's name, so it must be unique and valid as a file
    // name.
    QTest::newRow("every row") << QStringList() << QByteArray("C.UTF-8") << english;
    QTest::newRow("one logger") << QStringList{"--serial", "7"} << QByteArray("ru_RU.UTF-8") << russian;
    QTest::newRow("one kind") << QStringList{"--event", "import"} << QByteArray("en_GB.UTF-8") << english;
    QTest::newRow("one logger's kind")
        << QStringList{"--serial", "8", "--event", "download"} << QByteArray("ru_RU.UTF-8") << russian;
    // An empty selection must still give a signed PDF and a recorded review, with 0 as its row
    // count.
    QTest::newRow("nothing matches") << QStringList{"--to", "2001-01-01"} << QByteArray("C.UTF-8") << english;
}

void TestLibraryReview::reviewSignsTheSelectedRows()
{
    QFETCH(QStringList, filters);
    QFETCH(QByteArray, locale);
    QFETCH(QStringList, headings);
    NEEDS_SIGNING_TOOLS();
    qputenv("LC_ALL", locale); // the tool inherits it
    // Both lists are read before the review, which adds a row of its own that the PDF can't
    // contain.
    const QJsonArray all = AuditJson(), selected = AuditJson(filters);
    QVERIFY(!all.isEmpty());
    // The trail's head in the form seq:hash, so a last row with seq 9 gives "9:" and then its
    // whole hash. The number goes through QVariant because QJsonValue::toString() gives an empty
    // string for a number.
    const QString head = all.last()["seq"].toVariant().toString() + ':' + all.last()["hash"].toString();
    const QString folder = Path(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));

    const Outcome review = Review(folder, filters, ReviewerPassword);
    QVERIFY2(review.exitCode == 0, qPrintable(review.err));
    const QStringList written = QDir(folder).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    QVERIFY2(QRegularExpression("^audit-review-[0-9]{8}T[0-9]{6}Z\\.pdf$").match(written.first()).hasMatch(),
             qPrintable(written.first()));
    const QString pdf = QDir(folder).filePath(written.first());

    // Every selected row is printed, and no other.
    QString text = ToolProgram::Run("pdftotext", {pdf, "-"}).out;
    QVERIFY2(text.contains(head), qPrintable(text));
    // Left in, it would make the last row look printed even when the filter leaves that row out:
    // with nothing selected, the loop below would still find its first 12 digits. A selected last
    // row is still found by its own printed line.
    text.remove(head); // the head's hash is the last row's
    for (const QString &heading : headings)
        QVERIFY2(text.contains(heading), qPrintable(heading));
    QStringList selectedHashes;
    for (const QJsonValue &row : selected)
        selectedHashes << row["hash"].toString().left(HashShown);
    for (const QJsonValue &row : all) {
        const QString hash = row["hash"].toString().left(HashShown);
        // Comparing the two answers catches both errors, a selected row that is missing and an
        // unselected one that was printed.
        QVERIFY2(text.contains(hash) == selectedHashes.contains(hash), qPrintable(hash));
    }
    QCOMPARE(ToolProgram::Run("pdfsig", {pdf}).out.count("Signature is Valid."), 1);

    // The review's row, and a chain that still holds with it.
    const QJsonArray reviews = AuditJson({"--event", "audit-reviewed"});
    QVERIFY(!reviews.isEmpty());
    // The last such row is this run's; earlier data rows leave their reviews in the same library.
    const QJsonObject details = reviews.last()["details"].toObject();
    // The digest is of the finished file, signature included, so nothing may write to the PDF once
    // it has been taken.
    QCOMPARE(
        details["sha256"].toString(),
        QString(QCryptographicHash::hash(ToolProgram::ReadFile(pdf), QCryptographicHash::Sha256).toHex()));
    QCOMPARE(details["path"].toString(), QFileInfo(pdf).absoluteFilePath());
    QCOMPARE(details["rows"].toInt(), selected.size());
    QCOMPARE(details["head"].toString(), head);
    // Only the common name is recorded, without the O=Quality part of the subject.
    QCOMPARE(details["signer"].toString(), QString("Пётр Петров"));
    QCOMPARE(details["certificate_sha256"].toString(), SigningFixture::CertificateSha256(reviewer, "petrov"));
    // An empty selection has no first or last row to compare.
    if (!selected.isEmpty()) {
        QCOMPARE(details["first_seq"].toInt(), selected.first()["seq"].toInt());
        QCOMPARE(details["last_seq"].toInt(), selected.last()["seq"].toInt());
    }
    // Exactly one row was added, which also shows that the audit listings in between add none.
    QCOMPARE(reviews.last()["seq"].toInt(), all.last()["seq"].toInt() + 1);
    QCOMPARE(Library({"verify"}).exitCode, 0);
}

void TestLibraryReview::reviewRefused_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a wrong password") << "empty" << QByteArray("not-the-password") << 1;
    QTest::newRow("the file already there") << "taken" << QByteArray(ReviewerPassword) << 3;
    QTest::newRow("a file for the folder") << "file" << QByteArray(ReviewerPassword) << 2;
}

void TestLibraryReview::reviewRefused()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, password);
    QFETCH(int, exitCode);
    NEEDS_SIGNING_TOOLS();
    const QString folder = Path("refused-" + place);
    if (place == "file") {
        QVERIFY(ToolProgram::WriteFile(folder, "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    // The names the review could take for the next minutes, each already taken.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The tool names the file by its own clock, a little after now is read, so one name wouldn't
    // do. Seconds 0 to 299 cover just under five minutes. In the format, the single quotes keep
    // letters such as T and Z literal.
    for (int second = 0; place == "taken" && second < 300; ++second)
        QVERIFY(ToolProgram::WriteFile(
            QDir(folder).filePath(now.addSecs(second).toString("'audit-review-'yyyyMMdd'T'HHmmss'Z.pdf'")),
            "kept"));
    // Empty for the "file" place, where the path is no folder; that case skips the listing checks
    // below.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const int rows = AuditJson().size();

    const Outcome review = Review(folder, {}, password);
    QCOMPARE(review.exitCode, exitCode);
    QVERIFY(!review.err.isEmpty());
    if (place != "file") {
        QCOMPARE(QDir(folder).entryList(QDir::Files), before);
        // The same names could hide an overwritten file, so the contents are compared too.
        for (const QString &name : before)
            QCOMPARE(ToolProgram::ReadFile(QDir(folder).filePath(name)), QByteArray("kept"));
    }
    // A refused review leaves no row at all, not even one for the failed attempt.
    QCOMPARE(AuditJson().size(), rows);
    QCOMPARE(Library({"verify"}).exitCode, 0);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLibraryReview)
#include "tst_library_review.moc"
