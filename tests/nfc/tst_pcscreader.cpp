/*
 * Checks the reader layer on a fake PC/SC service: finding the configured reader by name,
 * connecting with retries, limiting the size of answers, asking for the card state and releasing
 * handles. A test sets the lists and status codes that the service will return, drives the reader
 * through NTAG_I2C_API, then compares the result with the journal and the counts of open contexts
 * and cards. FindReader has to succeed before a connect or a state query. FakeSleep records the
 * pauses instead of waiting; the test that measures real time leaves it out.
 */
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "nfc/NTAG_I2C_API.h"

#include <QElapsedTimer>
#include <QtTest>

Q_DECLARE_METATYPE(PcscReply)

namespace {
// The name that the fake service lists by default. Tests that configure no name still expect
// FindReader to succeed with it.
const QString Reader = QString::fromLatin1(FakePcsc::DefaultReader);

template <typename T> QList<T> Repeated(int count, T value)
{
    QList<T> list;
    for (int i = 0; i < count; ++i)
        list << value;
    return list;
}

// Builds the list format of PC/SC: a NUL after each name and one more at the end. {"A", "B"}
// becomes A, NUL, B, NUL, NUL; an empty list is a single NUL.
QByteArray MultiString(const QStringList &names)
{
    QByteArray list;
    for (const QString &name : names)
        list += name.toUtf8() + '\0';
    return list + '\0';
}
} // namespace

class TestPcscReader : public QObject
{
    Q_OBJECT
private slots:
    void findReader_data();
    void findReader();
    void findReaderFailsWithTheService_data();
    void findReaderFailsWithTheService();
    void repeatedSearchesHoldOneContext();
    void connectRetriesSharingViolations_data();
    void connectRetriesSharingViolations();
    void connectPausesReallyHappen_data();
    void connectPausesReallyHappen();
    void connectTagSetsTheSendProtocol();
    void secondConnectReleasesTheFirstCard();
    void transmitNeverReturnsMoreThanItsBuffer_data();
    void transmitNeverReturnsMoreThanItsBuffer();
    void readerState_data();
    void readerState();
    void handlesAreReleasedWithTheReader();
};

// The configured name must equal one whole entry, byte for byte. A longer entry, a shorter one or
// another case is a different reader.
void TestPcscReader::findReader_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("found");

    QTest::newRow("the only reader") << Reader << MultiString({Reader}) << true;
    QTest::newRow("second of two") << Reader << MultiString({"Other reader", Reader}) << true;
    QTest::newRow("longer name, one more digit") << Reader << MultiString({Reader + "1"}) << false;
    QTest::newRow("prefix of the configured name") << Reader << MultiString({Reader.chopped(2)}) << false;
    QTest::newRow("other case") << Reader << MultiString({Reader.toUpper()}) << false;
    QTest::newRow("empty configured name") << QString() << MultiString({Reader}) << false;
    // Two NULs hold no entry. An empty configured name must not be matched with the empty string
    // at the end of the list.
    QTest::newRow("empty name, empty list") << QString() << QByteArray(2, '\0') << false;
    // The list ends at its first double NUL. The wanted name stands behind it, so a search that
    // went by the size of the buffer would wrongly find it.
    QTest::newRow("name after the list's end")
        << Reader << MultiString({"Other reader"}) + Reader.toUtf8() + QByteArray(2, '\0') << false;
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Считыватель 0")
                                << MultiString({QString::fromUtf8("Считыватель 0")}) << true;
}

void TestPcscReader::findReader()
{
    QFETCH(QString, configured);
    QFETCH(QByteArray, list);
    QFETCH(bool, found);
    FakePcsc pcsc;
    FakeSleep sleep;
    // Hands over the bytes of the list as they are, which permits lists that a plain set of names
    // could not produce.
    pcsc.rawReaderList = list;
    NTAG_I2C_API api;
    api.Device().Reader().SetReaderName(configured);

    QCOMPARE(api.FindReader(), found);
    QCOMPARE(api.IsReaderFound(), found);
}

// The search can fail at three points: no context, no list, or an empty list. The first two rows
// do have the reader attached, so the failure can only come from the status.
void TestPcscReader::findReaderFailsWithTheService_data()
{
    QTest::addColumn<LONG>("establishStatus");
    QTest::addColumn<LONG>("listStatus");
    QTest::addColumn<QStringList>("readers");

    QTest::newRow("no service") << LONG(SCARD_E_NO_SERVICE) << LONG(SCARD_S_SUCCESS) << QStringList{Reader};
    QTest::newRow("list fails") << LONG(SCARD_S_SUCCESS) << LONG(SCARD_E_SERVICE_STOPPED)
                                << QStringList{Reader};
    QTest::newRow("no readers") << LONG(SCARD_S_SUCCESS) << LONG(SCARD_S_SUCCESS) << QStringList{};
}

void TestPcscReader::findReaderFailsWithTheService()
{
    QFETCH(LONG, establishStatus);
    QFETCH(LONG, listStatus);
    QFETCH(QStringList, readers);
    FakePcsc pcsc;
    NTAG_I2C_API api;
    // Set to true beforehand, so the last check proves that a failed search clears the flag rather
    // than just leaving it false.
    api.Device().Reader().SetReaderFound(true);
    pcsc.establishStatus = establishStatus;
    pcsc.listStatus = listStatus;
    pcsc.readers = readers;

    QVERIFY(!api.FindReader());
    QVERIFY(!api.IsReaderFound());
}

void TestPcscReader::repeatedSearchesHoldOneContext()
{
    FakePcsc pcsc;
    pcsc.readers.clear();
    NTAG_I2C_API api;
    // The detector searches at every check while the reader is missing.
    for (int tick = 0; tick < 5; ++tick)
        QVERIFY(!api.FindReader());
    // Five failed searches share one context. If each search opened its own, the count would be 5
    // here and would grow for as long as the reader is missing.
    QCOMPARE(pcsc.OpenContexts(), 1);

    QVERIFY(!api.ReleaseReader()); // false: the release worked
    QCOMPARE(pcsc.OpenContexts(), 0);
    QVERIFY(api.ReleaseReader()); // true: nothing left to release
}

// Only a sharing violation is worth another try, and ten attempts is the limit. Nine violations
// leave the tenth attempt to succeed; with ten, the tenth attempt fails too and its status is
// returned. Any other failure ends the call at once.
void TestPcscReader::connectRetriesSharingViolations_data()
{
    QTest::addColumn<QList<LONG>>("connectStatuses");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<int>("attempts");

    const auto violations = [](int count) { return Repeated(count, LONG(SCARD_E_SHARING_VIOLATION)); };
    QTest::newRow("success") << QList<LONG>{} << LONG(SCARD_S_SUCCESS) << 1;
    QTest::newRow("three violations") << violations(3) << LONG(SCARD_S_SUCCESS) << 4;
    QTest::newRow("nine violations") << violations(9) << LONG(SCARD_S_SUCCESS) << 10;
    QTest::newRow("ten violations") << violations(10) << LONG(SCARD_E_SHARING_VIOLATION) << 10;
    // Ten of the twelve statuses are used up, then the connect gives up, so the attempts stay at
    // 10.
    QTest::newRow("twelve violations") << violations(12) << LONG(SCARD_E_SHARING_VIOLATION) << 10;
    QTest::newRow("other failure") << QList<LONG>{SCARD_E_NO_SMARTCARD} << LONG(SCARD_E_NO_SMARTCARD) << 1;
}

void TestPcscReader::connectRetriesSharingViolations()
{
    QFETCH(QList<LONG>, connectStatuses);
    QFETCH(LONG, status);
    QFETCH(int, attempts);
    FakePcsc pcsc;
    FakeSleep sleep;
    pcsc.connectStatuses = connectStatuses;
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());

    DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
    QCOMPARE(api.Device().ConnectTag(protocol), status);
    QCOMPARE(pcsc.Count("Connect"), attempts);
    // There is one pause of 50 ms for each attempt, also when the first attempt succeeds: four
    // attempts give four pauses.
    QCOMPARE(sleep.sleeps, Repeated(attempts, 50));
    // The first connect asks for exclusive access and offers both protocols, T=0 and T=1.
    QCOMPARE(pcsc.journal.filter("Connect").first(), QStringLiteral("Connect %1 share=%2 protocols=%3")
                                                         .arg(Reader)
                                                         .arg(SCARD_SHARE_EXCLUSIVE)
                                                         .arg(SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1));
    // A failed connect must not leave a card handle behind.
    QCOMPARE(pcsc.OpenCards(), status == SCARD_S_SUCCESS ? 1 : 0);
}

// The minimum is the number of attempts times 50 ms: one attempt without violations gives 50, and
// ten attempts give 500.
void TestPcscReader::connectPausesReallyHappen_data()
{
    QTest::addColumn<int>("violations");
    QTest::addColumn<int>("minimumMs");

    QTest::newRow("success") << 0 << 50;
    QTest::newRow("ten violations") << 10 << 500;
}

void TestPcscReader::connectPausesReallyHappen()
{
    QFETCH(int, violations);
    QFETCH(int, minimumMs);
    // There is no FakeSleep here, so the pauses take real time.
    FakePcsc pcsc;
    pcsc.SetSharingViolations(violations);
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());

    QElapsedTimer timer;
    timer.start();
    DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
    api.Device().ConnectTag(protocol);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= minimumMs, qPrintable(QString::number(elapsed)));
    // The 400 ms are slack for a busy machine; the lower bound is the exact one.
    QVERIFY2(elapsed < minimumMs + 400, qPrintable(QString::number(elapsed)));
}

void TestPcscReader::connectTagSetsTheSendProtocol()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    // The service chooses T=0 from the two protocols offered. Transmit has to send with the
    // protocol that was chosen, so both the returned value and the one used for sending are
    // compared with it.
    pcsc.activeProtocol = SCARD_PROTOCOL_T0;
    pcsc.replies = {{SCARD_S_SUCCESS, QByteArray::fromHex("9000")}};
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());
    DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
    QCOMPARE(api.Device().ConnectTag(protocol), LONG(SCARD_S_SUCCESS));
    QCOMPARE(protocol, DWORD(SCARD_PROTOCOL_T0));

    QByteArray answer;
    QCOMPARE(api.Device().Reader().Transmit(QByteArray::fromHex("FFCC000002AC00"), answer, 16),
             LONG(SCARD_S_SUCCESS));
    QCOMPARE(pcsc.sendProtocols, QList<DWORD>{SCARD_PROTOCOL_T0});

    api.DisconnectTag();
    QCOMPARE(pcsc.OpenCards(), 0);
    // The card is left as it is on disconnect, neither reset nor powered down.
    QVERIFY(pcsc.journal.contains(QStringLiteral("Disconnect disposition=%1").arg(SCARD_LEAVE_CARD)));
}

// A second connect without a disconnect between has to give back the first handle. Otherwise two
// cards would be open here, and the first could no longer be released.
void TestPcscReader::secondConnectReleasesTheFirstCard()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());
    DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
    QCOMPARE(api.Device().ConnectTag(protocol), LONG(SCARD_S_SUCCESS));
    QCOMPARE(api.Device().ConnectTag(protocol), LONG(SCARD_S_SUCCESS));
    QCOMPARE(pcsc.OpenCards(), 1);
}

// The buffer in this test holds 8 bytes: 4 fit, 8 fill it exactly and 9 are too many. An answer
// that is too long yields an error and no bytes at all, never the first 8 of them.
void TestPcscReader::transmitNeverReturnsMoreThanItsBuffer_data()
{
    QTest::addColumn<PcscReply>("reply");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("fits") << PcscReply{SCARD_S_SUCCESS, "abcd"} << LONG(SCARD_S_SUCCESS)
                          << QByteArray("abcd");
    QTest::newRow("fills the buffer")
        << PcscReply{SCARD_S_SUCCESS, "abcdefgh"} << LONG(SCARD_S_SUCCESS) << QByteArray("abcdefgh");
    QTest::newRow("longer than the buffer")
        << PcscReply{SCARD_S_SUCCESS, "abcdefghi"} << LONG(SCARD_E_INSUFFICIENT_BUFFER) << QByteArray();
    QTest::newRow("card gone") << PcscReply{SCARD_E_NOT_TRANSACTED, {}} << LONG(SCARD_E_NOT_TRANSACTED)
                               << QByteArray();
}

void TestPcscReader::transmitNeverReturnsMoreThanItsBuffer()
{
    QFETCH(PcscReply, reply);
    QFETCH(LONG, status);
    QFETCH(QByteArray, answer);
    FakePcsc pcsc;
    FakeSleep sleep;
    pcsc.replies = {reply};
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());
    DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
    QCOMPARE(api.Device().ConnectTag(protocol), LONG(SCARD_S_SUCCESS));

    // Old content shows whether a failed Transmit clears the answer. It must, or the caller could
    // take earlier bytes for a new reply.
    QByteArray received = "stale";
    QCOMPARE(api.Device().Reader().Transmit(QByteArray::fromHex("FFEF00000160"), received, 8), status);
    QCOMPARE(received, answer);
    QCOMPARE(pcsc.receiveCapacities, QList<DWORD>{8});
}

void TestPcscReader::readerState_data()
{
    QTest::addColumn<bool>("cardPresent");
    QTest::addColumn<LONG>("serviceStatus");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<bool>("present");

    QTest::newRow("card in the field") << true << LONG(SCARD_S_SUCCESS) << LONG(SCARD_S_SUCCESS) << true;
    QTest::newRow("empty field") << false << LONG(SCARD_S_SUCCESS) << LONG(SCARD_S_SUCCESS) << false;
    // A card is present in this row, yet the state must not say so: after a failed query the event
    // state carries no information.
    QTest::newRow("service stopped") << true << LONG(SCARD_E_SERVICE_STOPPED) << LONG(SCARD_E_SERVICE_STOPPED)
                                     << false;
}

void TestPcscReader::readerState()
{
    QFETCH(bool, cardPresent);
    QFETCH(LONG, serviceStatus);
    QFETCH(LONG, status);
    QFETCH(bool, present);
    FakePcsc pcsc;
    pcsc.cardPresent = cardPresent;
    pcsc.statusChangeStatus = serviceStatus;
    NTAG_I2C_API api;
    QVERIFY(api.FindReader());

    // Starts at zero, so a present bit can only come from the query and not from a leftover value.
    DWORD eventState = 0;
    QCOMPARE(api.Device().Reader().GetReaderState(eventState), status);
    QCOMPARE(bool(eventState & SCARD_STATE_PRESENT), present);
    // An unaware current state makes the service answer at once, whatever the timeout.
    QCOMPARE(pcsc.journal.filter("GetStatusChange"),
             QStringList{QStringLiteral("GetStatusChange %1 timeout=%2").arg(Reader).arg(INFINITE)});
}

// Neither DisconnectTag nor ReleaseReader is called. Leaving the inner block destroys the API
// object, which has to give back both handles, while the fake service outside the block lives on
// to count them.
void TestPcscReader::handlesAreReleasedWithTheReader()
{
    FakePcsc pcsc;
    FakeSleep sleep;
    {
        NTAG_I2C_API api;
        QVERIFY(api.FindReader());
        DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
        QCOMPARE(api.Device().ConnectTag(protocol), LONG(SCARD_S_SUCCESS));
        QCOMPARE(pcsc.OpenCards(), 1);
        QCOMPARE(pcsc.OpenContexts(), 1);
    }
    QCOMPARE(pcsc.OpenCards(), 0);
    QCOMPARE(pcsc.OpenContexts(), 0);
}

QTEST_GUILESS_MAIN(TestPcscReader)
#include "tst_pcscreader.moc"
