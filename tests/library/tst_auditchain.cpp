// The audit chain's verdicts on rows changed, rewritten, inserted and removed.

#include "library/AuditChain.h"

#include <QtTest>

#include <functional>

using namespace Library;

namespace {
// Links the rows through previous, starting at the genesis hash, and hashes each row only once its
// other fields are set. Keep length below 10: i fills a single digit of the seconds, so row 3 gets
// 08:00:03.
QVector<AuditRow> Chain(int length)
{
    QVector<AuditRow> rows;
    QString previous = AuditGenesisHash();
    for (int i = 1; i <= length; ++i) {
        AuditRow row{i,
                     QStringLiteral("2024-03-01T08:00:0%1.000Z").arg(i),
                     "download",
                     "anna",
                     "desk1",
                     "fa000123",
                     QString(64, 'a'),
                     QStringLiteral("{\"n\":%1}").arg(i),
                     previous,
                     QString()};
        row.hash = AuditRowHash(row);
        previous = row.hash;
        rows << row;
    }
    return rows;
}

using Tamper = std::function<void(QVector<AuditRow> &)>;
} // namespace
// Test data columns travel as QVariant, which needs the type declared, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Tamper)

class TestAuditChain : public QObject
{
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void fieldsDoNotRunTogether();
};

// Index n holds seq n + 1, so r[2] is audit row 3. A verdict names the first break by its seq,
// kind and time.
void TestAuditChain::verdicts_data()
{
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("intact") << Tamper([](QVector<AuditRow> &) {}) << QString();
    QTest::newRow("details changed") << Tamper([](QVector<AuditRow> &r) { r[2].details = "{\"n\":9}"; })
                                     << "audit row 3 (download, 2024-03-01T08:00:03.000Z): changed";
    // No later row refers to this one, so only its own hash can give the change away.
    QTest::newRow("last row changed") << Tamper([](QVector<AuditRow> &r) { r[4].user = "eve"; })
                                      << "audit row 5 (download, 2024-03-01T08:00:05.000Z): changed";
    // Row 2 agrees with its new hash, but row 3 still carries the old one as its predecessor's.
    // The verdict has to blame row 2 all the same.
    QTest::newRow("changed with a fresh hash") << Tamper([](QVector<AuditRow> &r) {
        r[1].host = "desk9";
        r[1].hash = AuditRowHash(r[1]);
    }) << "audit row 2 (download, 2024-03-01T08:00:02.000Z): changed";
    QTest::newRow("first row removed")
        << Tamper([](QVector<AuditRow> &r) { r.removeFirst(); })
        << "audit row 2 (download, 2024-03-01T08:00:02.000Z): a row before it was removed";
    QTest::newRow("middle row removed")
        << Tamper([](QVector<AuditRow> &r) { r.remove(2); })
        << "audit row 4 (download, 2024-03-01T08:00:04.000Z): a row before it was removed";
    // The copy keeps the time and both hashes of row 2, hence seq 6 beside 08:00:02 in the
    // verdict.
    QTest::newRow("copy appended") << Tamper([](QVector<AuditRow> &r) {
        AuditRow copy = r[1];
        copy.seq = 6;
        r << copy;
    }) << "audit row 6 (download, 2024-03-01T08:00:02.000Z): inserted";
    // Hashed after seq is set, the forged row is consistent in itself and links to the genesis
    // hash, just as the real first row does.
    QTest::newRow("row put in front") << Tamper([](QVector<AuditRow> &r) {
        AuditRow forged = r[0];
        forged.seq = 0;
        forged.hash = AuditRowHash(forged);
        r.prepend(forged);
    }) << "audit row 0 (download, 2024-03-01T08:00:01.000Z): inserted";
}

void TestAuditChain::verdicts()
{
    QFETCH(Tamper, tamper);
    QFETCH(QString, verdict);
    QVector<AuditRow> rows = Chain(5);
    tamper(rows);
    QCOMPARE(FirstAuditBreak(rows), verdict);
}

// Both pairs join to "annadesk", so a hash over the plain concatenation of user and host would be
// equal for the two rows.
void TestAuditChain::fieldsDoNotRunTogether()
{
    AuditRow a = Chain(1).first();
    AuditRow b = a;
    a.user = "an";
    a.host = "nadesk";
    b.user = "anna";
    b.host = "desk";
    QVERIFY(AuditRowHash(a) != AuditRowHash(b));
}

QTEST_GUILESS_MAIN(TestAuditChain)
#include "tst_auditchain.moc"
