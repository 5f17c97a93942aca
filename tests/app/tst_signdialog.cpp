// Review from the window: the library page's reports tab, its SIGN dialog
// and the report program it runs, with a site's issuing key and a person's
// own NSS database in their home folder (made with certutil and pk12util),
// and the window's own library.

#include "FakeSleep.h"
#include "SigningFixture.h"
#include "TestSupport.h"
#include "ToolProgram.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/SignDialog.h"
#include "nfc/tagHandler.h"
#include "resources/Resources.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace ToolProgram;
using namespace SigningFixture;

constexpr char ReviewerPassword[] = "review-pw";
// The first field is the database's place under the work folder, inside what becomes HOME. The
// tests look for petrov in the dialog's list of certificates.
const SigningFixture::Person Reviewer{"home/.pki/nssdb", "petrov", "CN=Пётр Петров,O=ООО «Северфарм»",
                                      ReviewerPassword,  "301",    "0"};
} // namespace

// The tests share the folders made in initTestCase, so one may find what another left behind. They
// therefore take the newest report from the end of its table, and a new file by comparing two
// listings.
class TestSignDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reviewFromTheWindow_data();
    void reviewFromTheWindow();
    void auditTrailReviewFromTheWindow();

private:
    QString Path(const QString &name) const { return work.filePath(name); }
    QTemporaryDir work;
    // Set at the very end of initTestCase, so it stays false when a tool is missing or a step
    // fails. Both tests hand it to REQUIRE_REAL_COMPONENT before they open a window.
    bool ready = false;
};

void TestSignDialog::initTestCase()
{
    Resources::init();
    // Returns without a failure: the tests decide through ready what a missing tool means.
    if (!SigningFixture::ToolsAvailable({"certutil", "pk12util", "pdfsig"}))
        return;
    const QString z = Path("noise");
    QVERIFY(WriteFile(Path("pw.txt"), QByteArray(Password) + "\n"));
    QVERIFY(WriteFile(z, Noise()));
    QVERIFY(MakeSiteDatabase(Path("site"), Path("pw.txt"), z));
    // Parent folder of the person's database. The site's database is made earlier because the next
    // call is given its path.
    QVERIFY(QDir().mkpath(Path("home/.pki")));
    QVERIFY(MakePersonDatabase(work.path(), Path("site"), Path("pw.txt"), z, Reviewer));
    QVERIFY(QDir().mkpath(Path("config/tevrok-vialto")));
    QVERIFY(WriteFile(Path("config/tevrok-vialto/tevrok-vialto-report.ini"),
                      Signing(Path("site"), "signer", Path("pw.txt")).toUtf8()));
    QVERIFY(WriteFile(Path("ARCHIVE.BIN"), ArchiveBin()));
    // The window, its library and the report program it runs all see these.
    qputenv("HOME", Path("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
    qputenv("XDG_DATA_HOME", Path("data").toUtf8());
    // Both program folders go in front of the inherited PATH, so these programs win over others of
    // the same name while the system tools are still found.
    qputenv("PATH", QFileInfo(REPORT_PROGRAM).absolutePath().toUtf8() + ":" +
                        QFileInfo(LIBRARY_PROGRAM).absolutePath().toUtf8() + ":" + qgetenv("PATH"));
    ready = true;
}

void TestSignDialog::reviewFromTheWindow_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signs");
    // A regular expression: the bar separates the Russian wording from the English one, and
    // finding either is enough.
    QTest::addColumn<QString>("said"); // in either language
    QTest::newRow("the right password") << ReviewerPassword << true << "Отчёт подписан|The report is signed";
    QTest::newRow("a wrong password") << "guess" << false << "неверный пароль|wrong password";
}

// Issues a report with the site's key, signs it through the dialog as the reviewer, then checks
// the file and the table. The wrong password row ends once the file is seen to be unchanged.
void TestSignDialog::reviewFromTheWindow()
{
    QFETCH(QString, password);
    QFETCH(bool, signs);
    QFETCH(QString, said);
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util or pdfsig is not installed");
    FakeSleep sleep;
    MainWindow w(nullptr, LoggerLink::Threading::CallerThread);
    // With an empty volume list, a drive attached to the test machine cannot reach the window.
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    // The report issued into the window's library by the site's key.
    const QString out = Path(QTest::currentDataTag()).remove(' ');
    // Each row gets a folder of its own, therightpassword or awrongpassword, so the two reports do
    // not meet.
    QVERIFY(QDir().mkpath(out));
    // The window has to exist by now, because its recorder supplies the library address handed to
    // the report program.
    const Outcome issued = Run(
        REPORT_PROGRAM, {Path("ARCHIVE.BIN"), "--out", out, "--pdf-only", "--library", w.Recorder()->Uri()});
    QVERIFY2(issued.exitCode == 0, qPrintable(issued.err));
    const QString pdf = issued.out.section('\n', 0, 0);
    // Reference for both outcomes: the file must equal these bytes after a refusal and begin with
    // them after a signature.
    const QByteArray before = ReadFile(pdf);

    w.findChild<QPushButton *>("libraryButton")->click();
    w.findChild<QTabWidget *>("libraryTabs")->setCurrentWidget(w.findChild<QWidget *>("reportsPage"));
    auto *table = w.findChild<QTableWidget *>("reportsTable");
    QTRY_VERIFY(table->rowCount() > 0);
    const int row = table->rowCount() - 1; // the newest
    auto *sign = w.findChild<QPushButton *>("signButton");
    QVERIFY(!sign->isEnabled()); // nothing chosen yet
    table->selectRow(row);
    QVERIFY(sign->isEnabled());
    sign->click();
    // Looked up as soon as click() returns, which needs a dialog that opens without blocking its
    // caller: the steps below drive it from here.
    auto *dialog = w.findChild<SignDialog *>("signDialog");
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY2(dialog->findChild<QLabel *>("signMeaning")->text().contains("reviewed"),
             qPrintable(dialog->findChild<QLabel *>("signMeaning")->text()));
    // The person's certificate with its key is offered from their own database.
    QTRY_COMPARE(dialog->findChild<QComboBox *>("signIdentity")->findText("petrov") >= 0, true);
    dialog->findChild<QLineEdit *>("signPassword")->setText(password);
    dialog->findChild<QPushButton *>("signConfirm")->click();

    auto *message = w.findChild<QLabel *>("signingMessage");
    // The signing goes on after the click, so the event loop runs here until the message matches,
    // for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(said).match(message->text()).hasMatch(), 30000);
    // The typed password, right or wrong, must not be repeated in a label that stays on the
    // screen.
    QVERIFY2(!message->text().contains(password), qPrintable(message->text()));
    if (!signs) {
        QCOMPARE(ReadFile(pdf), before);
        return;
    }
    // A further PDF signature is appended to the file. Changing the earlier bytes would break the
    // site's signature, which covers them.
    QVERIFY(ReadFile(pdf).startsWith(before));
    // One signature comes from the site's key at issue, the other from the reviewer.
    QCOMPARE(Run("pdfsig", {pdf}).out.count("Signature is Valid."), 2);
    // The library recorded it: the report now waits for approval.
    QTRY_VERIFY(table->rowCount() > row && table->item(row, 3) &&
                QRegularExpression("Утвердил|Approved").match(table->item(row, 3)->text()).hasMatch());
}

// The audit page's review: the rows of its search as a signed PDF in the
// documents folder, and the review a row of the trail.
void TestSignDialog::auditTrailReviewFromTheWindow()
{
    REQUIRE_REAL_COMPONENT(ready, "certutil, pk12util or pdfsig is not installed");
    FakeSleep sleep;
    MainWindow w(nullptr, LoggerLink::Threading::CallerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    const QString documents = Dialogs::DocumentsFolder();
    // The folder may already hold reviews, so the new file is found later as the name missing from
    // this list.
    const QStringList before = QDir(documents).entryList({"audit-review-*.pdf"});
    w.findChild<QPushButton *>("libraryButton")->click();
    w.findChild<QTabWidget *>("libraryTabs")->setCurrentWidget(w.findChild<QWidget *>("auditPage"));
    w.findChild<QPushButton *>("reviewButton")->click();
    auto *dialog = w.findChild<SignDialog *>("signDialog");
    QVERIFY(dialog && dialog->isVisible());
    QTRY_COMPARE(dialog->findChild<QComboBox *>("signIdentity")->findText("petrov") >= 0, true);
    dialog->findChild<QLineEdit *>("signPassword")->setText(ReviewerPassword);
    dialog->findChild<QPushButton *>("signConfirm")->click();
    auto *message = w.findChild<QLabel *>("reviewMessage");
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("Проверка журнала подписана|Audit trail review signed")
                                 .match(message->text())
                                 .hasMatch(),
                             30000);
    const QStringList after = QDir(documents).entryList({"audit-review-*.pdf"});
    QCOMPARE(after.size(), before.size() + 1);
    QString added;
    for (const QString &name : after)
        if (!before.contains(name))
            added = QDir(documents).filePath(name);
    // This PDF first appears with the review, so it carries the reviewer's signature alone, where
    // the report above has two.
    QCOMPARE(Run("pdfsig", {added}).out.count("Signature is Valid."), 1);
    auto *rows = w.findChild<QTableWidget *>("auditTable");
    // The row count is tested first because an empty table would ask for row -1, and item()
    // returns null for that.
    QTRY_VERIFY(rows->rowCount() > 0 && rows->item(rows->rowCount() - 1, 3)->text() == "audit-reviewed");
}

QTEST_MAIN(TestSignDialog)
#include "tst_signdialog.moc"
