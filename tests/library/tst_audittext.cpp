// The audit trail as text: a write's changes spelled out, and CSV that a
// spreadsheet reads back field for field whatever the texts hold.

#include "library/AuditText.h"

#include <QtTest>

using namespace Library;

namespace {
// The data hash stays empty, which csvRoundTrip expects to read back as an empty field.
AuditRow Row(const QString &details, const QString &user = "anna")
{
    AuditRow row;
    row.seq = 7;
    row.at = "2024-03-01T08:00:05.123Z";
    row.kind = "settings-write";
    row.user = user;
    row.host = "desk1";
    row.serialText = "fa654321";
    row.details = details;
    row.hash = QString(64, 'b');
    return row;
}

// The fields of one RFC 4180 record, undoing the quoting.
QStringList ReadRecord(const QString &record)
{
    // Starting with one empty field lets each separating comma simply open the next, so a trailing
    // comma yields a last empty field.
    QStringList fields{QString()};
    bool quoted = false;
    for (int i = 0; i < record.size(); ++i) {
        const QChar c = record[i];
        // A doubled quote must be tested before the plain one, which would toggle the state and
        // lose the character. Read this way, "b,""c""" gives b,"c" as one field.
        if (quoted && c == '"' && i + 1 < record.size() && record[i + 1] == '"')
            fields.last() += record[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}
} // namespace

class TestAuditText : public QObject
{
    Q_OBJECT
private slots:
    void detailsText_data();
    void detailsText();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void csvLayout();
};

// Changes are spelled out as key, old and new value, and the object's other keys follow as JSON.
// Details without a change list, or that are not JSON, come back untouched.
void TestAuditText::detailsText_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("expected");
    QTest::newRow("changes and the rest")
        << R"({"changes":{"COMPANY":["Old, Ltd","New"],"INTERVAL":["60","300"]},"error":0})"
        << "COMPANY: Old, Ltd -> New; INTERVAL: 60 -> 300 {\"error\":0}";
    // An empty change list differs from a missing one: it is replaced by the caller's word, here
    // "nothing".
    QTest::newRow("nothing changed") << R"({"changes":{},"error":3})"
                                     << "nothing {\"error\":3}";
    QTest::newRow("no change list") << R"({"format":"csv","rows":2})"
                                    << R"({"format":"csv","rows":2})";
    QTest::newRow("not JSON") << "garbled{"
                              << "garbled{";
}

void TestAuditText::detailsText()
{
    QFETCH(QString, details);
    QFETCH(QString, expected);
    QCOMPARE(AuditDetailsText(Row(details), "nothing"), expected);
}

void TestAuditText::csvRoundTrip_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("plain") << "anna";
    QTest::newRow("comma") << "Ivanov, A.";
    QTest::newRow("quotes") << "the \"admin\"";
    QTest::newRow("line breaks") << "one\r\ntwo\nthree";
    QTest::newRow("Cyrillic") << "Иванова";
}

// Every field, whatever it holds, reads back as it was, in a record of its own.
void TestAuditText::csvRoundTrip()
{
    QFETCH(QString, user);
    const AuditRow row = Row(R"({"changes":{"COMPANY":["a","b,\"c\""]}})", user);
    const QString csv = QString::fromUtf8(AuditCsv({row}));
    // Cut by position, since the user field may itself hold line breaks: the header ends at the
    // first CR LF, and the last two characters are the record's own CR LF.
    const QString record = csv.mid(csv.indexOf("\r\n") + 2).chopped(2);
    // The {} after the change is what remains of the details once their only key is taken out.
    QCOMPARE(ReadRecord(record),
             (QStringList{"7", row.at, AuditLocalTime(row), user, "desk1", "settings-write", "fa654321",
                          "COMPANY: a -> b,\"c\" {}", QString(), row.hash}));
}

void TestAuditText::csvLayout()
{
    const QByteArray csv = AuditCsv({Row("{}"), Row("{}")});
    // Splitting at LF leaves the CR on each line, and counting lines works because these rows hold
    // no line breaks of their own.
    const QList<QByteArray> lines = csv.split('\n');
    QCOMPARE(lines.size(), 4); // header, two rows, nothing after the last CR LF
    QCOMPARE(lines[0],
             QByteArray("seq,time_utc,time_local,user,host,event,serial,details,data_sha256,hash\r"));
    QVERIFY(lines[1].endsWith('\r') && lines[2].endsWith('\r'));
    QVERIFY(lines[3].isEmpty());
    // An empty trail still gives the header; lines[0] kept its CR, so adding LF restores the full
    // line end.
    QCOMPARE(AuditCsv({}), lines[0] + '\n');
}

QTEST_MAIN(TestAuditText)
#include "tst_audittext.moc"
