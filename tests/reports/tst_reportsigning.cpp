// Whom the check of a signed report trusts, as the deployment file's
// [verify] group says, and the library head line of the report's first page
// read back in either language.

#include "reports/ReportDeployment.h"
#include "reports/ReportSigning.h"
#include "resources/Resources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

class TestReportSigning : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Resources::init();
        QVERIFY(dir.isValid());
    }

    void cleanup() { QCoreApplication::removeTranslator(&english); }

    // The database path is relative to the file's folder; without a [verify]
    // database, that of [signing]; a listed entry that is no SHA-256 trusts
    // nobody and is left out with a warning.
    void verifyGroup_data()
    {
        const QString a = QString(64, 'a'), b = "0123456789abcdef" + QString(48, 'b');
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("database"); // "@" stands for the file's folder
        QTest::addColumn<QStringList>("trusted");
        QTest::addColumn<int>("warnings");
        QTest::newRow("no groups: the system's default") << "[report]\ncompany=A\n"
                                                         << QString() << QStringList() << 0;
        QTest::newRow("the [signing] database") << "[signing]\nnss_database=sql:keys\nnickname=s\n"
                                                << "sql:@/keys" << QStringList() << 0;
        QTest::newRow("its own database before [signing]'s")
            << "[signing]\nnss_database=sql:keys\n[verify]\nnss_database=sql:/etc/trust\n"
            << "sql:/etc/trust" << QStringList() << 0;
        QTest::newRow("a plain relative folder") << "[verify]\nnss_database=trust\n"
                                                 << "@/trust" << QStringList() << 0;
        QTest::newRow("separated by commas") << QString("[verify]\ntrusted_certificates=%1,%2\n").arg(a, b)
                                             << QString() << QStringList{a, b} << 0;
        QTest::newRow("by blanks, quoted, in capitals")
            << QString("[verify]\ntrusted_certificates=\" %1   %2 \"\n").arg(a.toUpper(), b.toUpper())
            << QString() << QStringList{a, b} << 0;
        QTest::newRow("by commas and blanks")
            << QString("[verify]\ntrusted_certificates=%1 , %2,\n").arg(a, b) << QString()
            << QStringList{a, b} << 0;
        QTest::newRow("entries that are no SHA-256")
            << QString("[verify]\ntrusted_certificates=%1, %2, %3x, sha256:%2, %3\n").arg(a.left(63), b, a)
            << QString() << QStringList{b, a} << 3;
    }
    void verifyGroup()
    {
        QFETCH(QString, ini);
        QFETCH(QString, database);
        QFETCH(QStringList, trusted);
        QFETCH(int, warnings);
        // A file of its own each row: QSettings caches a file it read within the same second.
        const QString folder = dir.filePath(QString("verify/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/tevrok-vialto-report.ini");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini.toUtf8());
        file.close();
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^trusted_certificates: not a SHA-256"));
        const TVerifyTrust trust = LoadReportDeploymentFile(file.fileName()).verify;
        QCOMPARE(trust.nssDatabase, QString(database).replace('@', folder));
        QCOMPARE(trust.trustedCertificates, trusted);
    }

    // The head printed beside the digests is found again, and the digests
    // with it, in the language the report was made in.
    void libraryHeadLine_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("label");
        const QString head = "1234:" + QString(64, 'c');
        QTest::newRow("Russian") << false << head << "Журнал библиотеки: ";
        QTest::newRow("English") << true << head << "Library audit head: ";
        QTest::newRow("no library") << false << QString() << QString();
    }
    void libraryHeadLine()
    {
        QFETCH(bool, inEnglish);
        QFETCH(QString, head);
        QFETCH(QString, label);
        if (inEnglish) {
            QVERIFY(english.load(":/translations/TevrokVialto_en.qm"));
            QCoreApplication::installTranslator(&english);
        }
        const QByteArray text = QByteArray(32, '\x01'), data = QByteArray(32, '\x02');
        const QString lines =
            TReportDigests::Lines(TReportDigests::Sha256(text), TReportDigests::Sha256(data), head);
        QCOMPARE(lines.count('\n'), head.isEmpty() ? 1 : 2);
        if (!head.isEmpty())
            QVERIFY2(lines.endsWith('\n' + label + head), qPrintable(lines));
        // As poppler gives a page's text: among other lines.
        const QString page = "Отчёт\n" + lines + "\nСтраница 1 из 3";
        QCOMPARE(TReportDigests::PrintedLibraryHead(page), head);
        QCOMPARE(TReportDigests::PrintedTextSha256(page), TReportDigests::Sha256(text).toHex());
        QCOMPARE(TReportDigests::PrintedDataSha256(page), TReportDigests::Sha256(data).toHex());
    }

private:
    QTemporaryDir dir;
    QTranslator english;
};

QTEST_GUILESS_MAIN(TestReportSigning)
#include "tst_reportsigning.moc"
