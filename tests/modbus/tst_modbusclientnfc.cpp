/*
 * Drives Modbus exchanges over an NFC tag with the PC/SC service, the sleeps and the tag replaced
 * by fakes, and checks both the returned code and what reached the reader. A request leaves
 * Transaction as a 64-byte packet written to the tag's SRAM; the logger callback supplies the
 * answer packet, which is read back and parsed into the caller's words. PC/SC calls and sleeps go
 * into one shared journal, so their relative order can be compared. Codes 33 to 37 come from
 * opening the port, 38 from the write half of an exchange and 39 from the read half.
 */
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "base/Crc16.h"
#include "modbus/ModbusClientNfc.h"
#include "nfc/NTAG_I2C_API.h"

#include <QtTest>

// QVariant must know the type before QList<PcscReply> can serve as a test data column in
// exchangeFailures_data.
Q_DECLARE_METATYPE(PcscReply)

namespace {
using Port = ModbusClientNfc::NtagPassthroughModePort;

const QString Reader = QString::fromLatin1(FakePcsc::DefaultReader);
const PcscReply CardGone{SCARD_E_NOT_TRANSACTED, {}};

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The PC/SC status is success even when the bytes carry a refusal such as 00, so the client has to
// judge the bytes themselves.
PcscReply Answer(const QByteArray &bytes)
{
    return {SCARD_S_SUCCESS, bytes};
}

// The CRC goes out low byte first: a CRC of 5265h is appended as 65 52.
QByteArray WithCrc(QByteArray frame)
{
    const quint16 crc = Crc16::Modbus(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

// The length byte counts the frame with its CRC but not itself. An 8-byte request becomes 08, the
// 8 bytes and 55 zeros. Padding never cuts, so a frame above 63 bytes would give a packet longer
// than 64.
QByteArray Packet(const QByteArray &frame)
{
    return (char(frame.size()) + frame).leftJustified(64, '\0');
}

// 44 bytes of a state image, each its own index plus one.
QByteArray StateImage()
{
    QByteArray image;
    for (int i = 0; i < 44; ++i)
        image += char(i + 1);
    return image;
}

// Three header bytes, 44 data bytes and two CRC bytes make a 49-byte frame, so the length byte is
// 31h and 14 zeros fill the packet.
QByteArray StateReadAnswer()
{
    return Packet(WithCrc(Hex("F7042C") + StateImage()));
}

// The text has to match the journal's own format exactly, upper-case hex with spaces, because the
// journal is compared as strings.
QString Sent(const QByteArray &frame)
{
    return QStringLiteral("Transmit ") + QString::fromLatin1(frame.toHex(' ').toUpper());
}

// Address F7, function 04, start register 0 and 0016h = 22 registers. The CRC is spelled out
// rather than taken from WithCrc, so a mistake in Crc16 cannot hide on both sides of the
// comparison.
const QByteArray WorkedExampleRequest = Hex("F70400000016") + Hex("6552");
// 43h is 67: the three bytes A6 F0 FF plus the 64-byte packet that must follow this header.
const QByteArray SramWriteHeader = Hex("FFEF000043A6F0FF");
const QByteArray SramRead = Hex("FFEF0000033AF0FF");
const QByteArray EndAccess1 = Hex("FFCC000002AC00");
const QByteArray EndAccess2 = Hex("FFEF00000100");
} // namespace

// The whole road in front of the fake service: a found reader, an NTAG I2C
// plus tag in its field, and a logger behind the tag that answers the state read.
class NfcFixture
{
public:
    // The journal is cleared after the reader search, so what a test finds in it starts with the
    // opening of the port.
    NfcFixture()
    {
        tag.logger = [](const QByteArray &) { return StateReadAnswer(); };
        api.FindReader();
        pcsc.journal.clear();
    }

    // 44 bytes are 22 registers, the size of one request, so a good read takes a single exchange.
    // The retries argument is the total number of attempts, not the number of extra ones.
    uint32_t ReadState(int retries = 1)
    {
        ModbusClient::TRequest request(&device, words, 44, 4, 0, 22, retries);
        return client.Transaction(&request);
    }

    // Declaration order matters: sleep and tag are built on pcsc, and client on api. Members are
    // destroyed in reverse, so the things they refer to outlive them.
    FakePcsc pcsc;
    FakeSleep sleep{&pcsc.journal};
    FakeNtagTag tag{pcsc};
    NTAG_I2C_API api;
    ModbusClientNfc client{&api};
    ModbusClient::TDevice device;
    quint32 words[11] = {};
};

class TestModbusClientNfc : public QObject
{
    Q_OBJECT
private slots:
    void workedExample();
    void open_data();
    void open();
    void openPortDoesNotTouchTheReader();
    void exchangeFailures_data();
    void exchangeFailures();
    void failedWriteRetriesWithoutReconnecting();
    void answerPacketLength_data();
    void answerPacketLength();
    void frameThatCannotBePacketedIsNotASuccess();
};

void TestModbusClientNfc::workedExample()
{
    NfcFixture nfc;
    nfc.device.ResponseDelay = 200;

    // Nothing opens the port beforehand. Transaction does it, which is why the journal below
    // begins with the status query and the connect.
    QCOMPARE(nfc.ReadState(), uint32_t(0));

    const QByteArray packet = Packet(WorkedExampleRequest);
    QCOMPARE(packet.left(9), Hex("08F70400000016") + Hex("6552"));
    QCOMPARE(packet.mid(9), QByteArray(55, '\0'));
    QCOMPARE(nfc.tag.sramWrites, QList<QByteArray>{packet});
    const QStringList expected{
        QStringLiteral("GetStatusChange %1 timeout=%2").arg(Reader).arg(INFINITE),
        QStringLiteral("Connect %1 share=%2 protocols=%3")
            .arg(Reader)
            .arg(SCARD_SHARE_EXCLUSIVE)
            .arg(SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1),
        "Sleep 50",
        Sent(Hex("FFEF00000160")),
        "Sleep 5",
        Sent(SramWriteHeader + packet),
        Sent(EndAccess1),
        Sent(EndAccess2),
        "Sleep 200",
        Sent(SramRead),
        Sent(EndAccess1),
        Sent(EndAccess2),
        "Sleep 50",
    };
    QCOMPARE(nfc.pcsc.journal, expected);
    // Frame 0 is the version query, so frame 1 is the SRAM write: 8 header bytes plus the 64-byte
    // packet.
    QCOMPARE(nfc.pcsc.frames.at(1).size(), 72);

    // Register data travels most significant byte first.
    QCOMPARE(nfc.words[0], quint32(0x01020304));
    // The last word comes from image bytes 41 to 44, 29h to 2Ch, which shows that the whole image
    // was converted.
    QCOMPARE(nfc.words[10], quint32(0x292A2B2C));

    QVERIFY(nfc.client.Port().isOpen());
    QCOMPARE(nfc.pcsc.OpenCards(), 1);
    nfc.client.Port().close();
    QVERIFY(!nfc.client.Port().isOpen());
    QCOMPARE(nfc.pcsc.OpenCards(), 0);
}

// Each row breaks the opening at one stage. The version query comes after the connect, so rows
// that stop earlier expect zero queries; a version other than the plus 1k one costs a second query
// before it is accepted or refused.
void TestModbusClientNfc::open_data()
{
    QTest::addColumn<bool>("readerFound");
    QTest::addColumn<LONG>("statusChange");
    QTest::addColumn<bool>("cardPresent");
    QTest::addColumn<QList<LONG>>("connectStatuses");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("versionQueries");

    const QByteArray plus1k = FakeNtagTag::VersionPlus1k();
    const LONG ok = SCARD_S_SUCCESS;
    // Ten sharing violations in a row, enough for the connect to end with code 35 instead of
    // getting the card.
    QList<LONG> held;
    for (int i = 0; i < 10; ++i)
        held << SCARD_E_SHARING_VIOLATION;
    QTest::newRow("NTAG I2C plus 1k") << true << ok << true << QList<LONG>{} << plus1k << 0u << 1;
    QTest::newRow("NTAG I2C plus 2k")
        << true << ok << true << QList<LONG>{} << FakeNtagTag::VersionPlus2k() << 0u << 2;
    QTest::newRow("no reader") << false << ok << true << QList<LONG>{} << plus1k << 33u << 0;
    QTest::newRow("reader state unavailable")
        << true << LONG(SCARD_E_SERVICE_STOPPED) << true << QList<LONG>{} << plus1k << 34u << 0;
    QTest::newRow("cannot connect") << true << ok << true << QList<LONG>{SCARD_E_PROTO_MISMATCH} << plus1k
                                    << 35u << 0;
    QTest::newRow("card held by another program") << true << ok << true << held << plus1k << 35u << 0;
    QTest::newRow("no tag in the field") << true << ok << false << QList<LONG>{} << plus1k << 36u << 0;
    QTest::newRow("NTAG I2C 1k") << true << ok << true << QList<LONG>{} << FakeNtagTag::VersionI2c1k() << 37u
                                 << 2;
    QTest::newRow("NTAG I2C 2k") << true << ok << true << QList<LONG>{} << FakeNtagTag::VersionI2c2k() << 37u
                                 << 2;
    QTest::newRow("other product") << true << ok << true << QList<LONG>{} << Hex("0004040503021303") << 37u
                                   << 2;
}

void TestModbusClientNfc::open()
{
    QFETCH(bool, readerFound);
    QFETCH(LONG, statusChange);
    QFETCH(bool, cardPresent);
    QFETCH(QList<LONG>, connectStatuses);
    QFETCH(QByteArray, version);
    QFETCH(uint, code);
    QFETCH(int, versionQueries);
    NfcFixture nfc;
    // The fixture has already found a reader, so that result is dropped first. The fake's faults
    // are set only after the new search and therefore hit the opening, not the search.
    nfc.api.ClearReaderFound();
    if (readerFound)
        QVERIFY(nfc.api.FindReader());
    nfc.pcsc.statusChangeStatus = statusChange;
    nfc.pcsc.cardPresent = cardPresent;
    nfc.pcsc.connectStatuses = connectStatuses;
    nfc.tag.version = version;

    QCOMPARE(nfc.ReadState(), uint32_t(code));
    QCOMPARE(nfc.client.Port().Error(), uint32_t(code));
    QCOMPARE(nfc.client.Port().isOpen(), code == 0);
    // A refused tag was already connected when its version was read, so code 37 with no open card
    // shows that a failed opening releases the connection.
    QCOMPARE(nfc.pcsc.OpenCards(), code == 0 ? 1 : 0);
    QCOMPARE(nfc.pcsc.frames.count(Hex("FFEF00000160")), versionQueries);
    QCOMPARE(nfc.tag.sramWrites.size(), code == 0 ? 1 : 0);
}

// Opening an open port succeeds without any PC/SC call or sleep, and a later exchange reuses the
// connection: no status query, no connect, no version query.
void TestModbusClientNfc::openPortDoesNotTouchTheReader()
{
    NfcFixture nfc;
    Port &port = nfc.client.Port();
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QStringList afterFirstOpen = nfc.pcsc.journal;
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(nfc.pcsc.journal, afterFirstOpen);

    nfc.pcsc.journal.clear();
    nfc.pcsc.frames.clear();
    nfc.sleep.sleeps.clear();
    QCOMPARE(nfc.ReadState(), uint32_t(0));
    QCOMPARE(nfc.pcsc.Count("GetStatusChange"), 0);
    QCOMPARE(nfc.pcsc.Count("Connect"), 0);
    QCOMPARE(nfc.pcsc.frames.count(Hex("FFEF00000160")), 0);
    // The 15 stands where workedExample has its ResponseDelay of 200, between the write and the
    // read. The 50 ms that follow the connect are absent, as the port was already open.
    QCOMPARE(nfc.sleep.sleeps, QList<int>({5, 15, 50}));
}

// Replies are used up one per transmit, in the order SRAM write, two end-of-access frames, SRAM
// read, two end-of-access frames. The same 00 that refuses the write in first place is the normal
// reply to the second end-of-access frame.
void TestModbusClientNfc::exchangeFailures_data()
{
    QTest::addColumn<bool>("removeCard");
    QTest::addColumn<QList<PcscReply>>("replies");
    QTest::addColumn<uint>("code");

    const PcscReply ack = Answer(Hex("0A"));
    const PcscReply readerOk = Answer(Hex("9000"));
    const PcscReply nak = Answer(Hex("00"));
    QTest::newRow("tag removed") << true << QList<PcscReply>{} << 38u;
    QTest::newRow("FAST_WRITE refused") << false << QList<PcscReply>{nak} << 38u;
    QTest::newRow("end of write fails") << false << QList<PcscReply>{ack, readerOk, CardGone} << 38u;
    // A full read is 66 bytes, the 64-byte packet and two more, so 65 is one short.
    QTest::newRow("short SRAM read") << false
                                     << QList<PcscReply>{ack, readerOk, nak, Answer(QByteArray(65, 'x'))}
                                     << 39u;
    QTest::newRow("SRAM read fails") << false << QList<PcscReply>{ack, readerOk, nak, CardGone} << 39u;
    // All 66 bytes arrive here, yet the read still counts as failed because its closing frame got
    // no answer.
    QTest::newRow("end of read fails")
        << false << QList<PcscReply>{ack, readerOk, nak, Answer(QByteArray(66, 'x')), readerOk, CardGone}
        << 39u;
}

void TestModbusClientNfc::exchangeFailures()
{
    QFETCH(bool, removeCard);
    QFETCH(QList<PcscReply>, replies);
    QFETCH(uint, code);
    NfcFixture nfc;
    // This good exchange opens the port and fills the words, so the faults set up below meet only
    // the second exchange.
    QCOMPARE(nfc.ReadState(), uint32_t(0));
    const quint32 before = nfc.words[0];
    // The logger now answers with zeros. If a failed exchange still delivered data, words[0] would
    // change from 01020304h to 0.
    nfc.tag.logger = [](const QByteArray &) { return Packet(WithCrc(Hex("F7042C") + QByteArray(44, '\0'))); };
    if (removeCard)
        nfc.pcsc.RemoveCard();
    nfc.pcsc.replies = replies;

    QCOMPARE(nfc.ReadState(), uint32_t(code));
    QCOMPARE(nfc.client.Port().Error(), uint32_t(code));
    QCOMPARE(nfc.words[0], before);
    // A failure inside the exchange leaves the port open; closing it releases the card.
    QVERIFY(nfc.client.Port().isOpen());
    QCOMPARE(nfc.pcsc.Count("Connect"), 1);
    nfc.client.Port().close();
    QCOMPARE(nfc.pcsc.OpenCards(), 0);
    QCOMPARE(nfc.pcsc.Count("Disconnect"), 1);
}

void TestModbusClientNfc::failedWriteRetriesWithoutReconnecting()
{
    NfcFixture nfc;
    QCOMPARE(nfc.ReadState(), uint32_t(0));
    nfc.pcsc.RemoveCard();
    nfc.pcsc.frames.clear();

    QCOMPARE(nfc.ReadState(3), uint32_t(38));
    // Three attempts give exactly three frames: after a failed write neither the end-of-access
    // frames nor the read are sent.
    QCOMPARE(nfc.pcsc.frames.size(), 3);
    for (const QByteArray &frame : qAsConst(nfc.pcsc.frames))
        QVERIFY(frame.startsWith(SramWriteHeader));
    QCOMPARE(nfc.pcsc.Count("Connect"), 1);

    // Back in the field, the next exchange goes through on the same connection.
    nfc.pcsc.InsertCard();
    nfc.pcsc.journal.clear();
    QCOMPARE(nfc.ReadState(), uint32_t(38)); // the handle still belongs to the card that left
    // Only closing the port gives up the stale handle; the next Transaction then opens it again by
    // itself.
    nfc.client.Port().close();
    QCOMPARE(nfc.ReadState(), uint32_t(0));
    // The journal was cleared after the card came back, so this one connect is the reopening.
    QCOMPARE(nfc.pcsc.Count("Connect"), 1);
}

void TestModbusClientNfc::answerPacketLength_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<uint>("code");

    // A length byte of 64 or more: the whole packet is the frame. Given a good CRC over all
    // 64 bytes, such a frame fails only on its address (40h), which shows it was checked whole.
    QByteArray whole = Hex("4004") + QByteArray(60, '\x11');
    // Length byte 31h is below 64, so only the 49 bytes after it are the frame and the padding is
    // ignored.
    QTest::newRow("good answer") << StateReadAnswer() << 0u;
    // 62 bytes plus the CRC make 64. The first byte, 40h, is both the length 64 and the frame's
    // address.
    QTest::newRow("length 64, parsed whole") << WithCrc(whole) << 27u;
    // Only the length byte differs from the good answer. FFh makes all 64 bytes the frame, and the
    // CRC no longer fits them.
    QTest::newRow("length 255") << (char('\xFF') + StateReadAnswer().mid(1)) << 26u;
}

void TestModbusClientNfc::answerPacketLength()
{
    QFETCH(QByteArray, answer);
    QFETCH(uint, code);
    // Guards the rows themselves: a packet of another size would test something other than the
    // length byte.
    QCOMPARE(answer.size(), 64);
    NfcFixture nfc;
    nfc.tag.logger = [answer](const QByteArray &) { return answer; };

    QCOMPARE(nfc.ReadState(), uint32_t(code));
    QCOMPARE(nfc.words[0], code == 0 ? quint32(0x01020304) : quint32(0));
}

// The last argument sets the packet size to 1, while the 8-byte request needs 9 with its length
// byte. Transaction must report 25 and write nothing to the tag.
void TestModbusClientNfc::frameThatCannotBePacketedIsNotASuccess()
{
    NfcFixture nfc;
    ModbusClient::TRequest request(&nfc.device, nfc.words, 44, 4, 0, 22, 1, 1);
    QCOMPARE(nfc.client.Transaction(&request), uint32_t(25));
    QVERIFY(nfc.tag.sramWrites.isEmpty());
}

QTEST_GUILESS_MAIN(TestModbusClientNfc)
#include "tst_modbusclientnfc.moc"
