/*
 * Checks which bytes the tag object sends through a fake PC/SC service and how it turns the
 * answers into status codes and output values. A test builds a TagFixture, which finds the reader
 * and connects; then it either scripts answers in pcsc.replies or sets up the pages, version and
 * SRAM of the fake tag. It calls one operation and compares the status, the output and the
 * recorded frames. Scripted answers are used up in order, one for each frame, and the fake tag
 * takes over when none are left. So the position of an answer in the list decides which frame it
 * belongs to.
 */
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "nfc/NTAG_I2C_API.h"

#include <QtTest>

// Test data columns store their values through Qt's meta-type system, so both types are declared
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(PcscReply)
Q_DECLARE_METATYPE(NtagTagType)

namespace {
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Success here means only that the exchange took place. The bytes may still be a refusal, such as
// the single 00 of the NAK rows.
PcscReply Answer(const QByteArray &bytes)
{
    return {SCARD_S_SUCCESS, bytes};
}

// The exchange itself fails and there are no bytes. The rows expect this status to come back
// unchanged, while wrong bytes in a successful exchange become SCARD_E_COMM_DATA_LOST.
const PcscReply CardGone{SCARD_E_NOT_TRANSACTED, {}};

// In these frames the fifth byte counts the bytes after it: 01 before 60, 02 before AC01, 03
// before 3AF0FF, 04 before 01000000. A changed payload needs a changed count.
const QByteArray GetVersionFrame = Hex("FFEF00000160");
const QByteArray ModeSwitchOn = Hex("FFCC000002AC01");
const QByteArray ModeSwitchOff = Hex("FFCC000002AC00");
const QByteArray SectorSelect1 = Hex("FFEF000002C2FF");
const QByteArray SectorSelect2ToSector1 = Hex("FFEF00000401000000");
const QByteArray EndAccessCommand = Hex("FFEF00000100");
const QByteArray SramRead = Hex("FFEF0000033AF0FF");

// Gives 0, 1, 2 and so on, starting again at 0 after 255, so Ramp(1026) ends in 00 01. A shorter
// ramp is the beginning of a longer one: Ramp(64) is what remains of Ramp(66) when the last two
// bytes are cut off.
QByteArray Ramp(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char(i);
    return bytes;
}
} // namespace

// One connected tag object in front of the fake service; a FakeNtagTag answers
// whatever a test has not scripted.
class TagFixture
{
public:
    TagFixture()
    {
        api.FindReader();
        DWORD protocol = SCARD_PROTOCOL_UNDEFINED;
        api.Device().ConnectTag(protocol);
        // Drops the entries that the search and the connect left, so a test's journal starts
        // empty.
        pcsc.journal.clear();
    }

    NtagDevice &device() { return api.Device(); }

    // The order of these members matters. The fake service is built first, because the tag and the
    // API work on it, and destroyed last, because the API releases its handles through it.
    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag{pcsc};
    NTAG_I2C_API api;
};

class TestNtagDevice : public QObject
{
    Q_OBJECT
private slots:
    void getVersion_data();
    void getVersion();
    void fastRead_data();
    void fastRead();
    void writeSram_data();
    void writeSram();
    void sectorZeroSendsNothing();
    void sectorOneSendsThreeFramesEveryTime();
    void sectorSelectFailures_data();
    void sectorSelectFailures();
    void endSectorAccess_data();
    void endSectorAccess();
    void readAccessConfig();
    void readAccessConfigKeepsGoingWithoutThePasswordPages();
    void readSram_data();
    void readSram();
    void readSramOfThe2kChipReportsAFailedRead();
};

// A valid answer is exactly 10 bytes: 8 of version and 2 of status. Status, type and acceptance
// are separate columns because they can disagree: the two chips that are not "plus" are identified
// successfully and still not accepted.
void TestNtagDevice::getVersion_data()
{
    QTest::addColumn<PcscReply>("reply");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<NtagTagType>("type");
    QTest::addColumn<bool>("accepted");

    const QByteArray ok = Hex("9000");
    QTest::newRow("NTAG I2C plus 1k") << Answer(FakeNtagTag::VersionPlus1k() + ok) << LONG(SCARD_S_SUCCESS)
                                      << NtagTagType::I2cPlus1k << true;
    QTest::newRow("NTAG I2C plus 2k") << Answer(FakeNtagTag::VersionPlus2k() + ok) << LONG(SCARD_S_SUCCESS)
                                      << NtagTagType::I2cPlus2k << true;
    QTest::newRow("NTAG I2C 1k") << Answer(FakeNtagTag::VersionI2c1k() + ok) << LONG(SCARD_S_SUCCESS)
                                 << NtagTagType::I2c1k << false;
    QTest::newRow("NTAG I2C 2k") << Answer(FakeNtagTag::VersionI2c2k() + ok) << LONG(SCARD_S_SUCCESS)
                                 << NtagTagType::I2c2k << false;
    // The fifth byte is the major version. With 02 there, an unfamiliar storage size is still a
    // success with type Unknown; with 01 or 03, as in the next two rows, the call itself fails.
    QTest::newRow("other storage size")
        << Answer(Hex("0004040502021103") + ok) << LONG(SCARD_S_SUCCESS) << NtagTagType::Unknown << false;
    QTest::newRow("major version 03") << Answer(Hex("0004040503021303") + ok) << LONG(SCARD_E_UNKNOWN_CARD)
                                      << NtagTagType::Unknown << false;
    QTest::newRow("major version 01") << Answer(Hex("0004040501021303") + ok) << LONG(SCARD_E_UNKNOWN_CARD)
                                      << NtagTagType::Unknown << false;
    QTest::newRow("9 bytes") << Answer(FakeNtagTag::VersionPlus1k() + Hex("90"))
                             << LONG(SCARD_E_COMM_DATA_LOST) << NtagTagType::Unknown << false;
    // ok.left(1) adds one more 90, making 8 + 2 + 1 = 11 bytes. An answer that is too long is
    // refused just like the 9-byte one.
    QTest::newRow("11 bytes") << Answer(FakeNtagTag::VersionPlus1k() + ok + ok.left(1))
                              << LONG(SCARD_E_COMM_DATA_LOST) << NtagTagType::Unknown << false;
    QTest::newRow("NAK") << Answer(Hex("00")) << LONG(SCARD_E_COMM_DATA_LOST) << NtagTagType::Unknown
                         << false;
    QTest::newRow("card gone") << CardGone << LONG(SCARD_E_NOT_TRANSACTED) << NtagTagType::Unknown << false;
}

void TestNtagDevice::getVersion()
{
    QFETCH(PcscReply, reply);
    QFETCH(LONG, status);
    QFETCH(NtagTagType, type);
    QFETCH(bool, accepted);
    TagFixture fixture;
    // The answer is scripted twice because GetVersion and the later GetTagType each ask the tag
    // anew, as the two recorded frames confirm.
    fixture.pcsc.replies = {reply, reply};

    // Starts as a real type, so the failing rows show that GetVersion overwrites it with Unknown
    // and does not leave the caller's old value.
    NtagTagType identified = NtagTagType::I2cPlus2k;
    QCOMPARE(fixture.device().GetVersion(identified), status);
    QCOMPARE(identified, type);
    QCOMPARE(fixture.api.GetTagType(), type);
    QCOMPARE(IsNtagI2cPlus(type), accepted);
    QCOMPARE(fixture.pcsc.frames, QList<QByteArray>({GetVersionFrame, GetVersionFrame}));
}

// A good answer has four bytes for each page and two more at the end, which are cut off. Pages F0h
// to FFh are 16 pages, so 16 * 4 + 2 = 66 bytes are expected and 64 are returned.
void TestNtagDevice::fastRead_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<PcscReply>("reply");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<QByteArray>("pages");

    QTest::newRow("SRAM, 66 bytes") << 0xF0 << 0xFF << Answer(Ramp(66)) << LONG(SCARD_S_SUCCESS) << Ramp(64);
    QTest::newRow("SRAM, 65 bytes") << 0xF0 << 0xFF << Answer(Ramp(65)) << LONG(SCARD_E_COMM_DATA_LOST)
                                    << QByteArray("untouched");
    QTest::newRow("SRAM, 67 bytes") << 0xF0 << 0xFF << Answer(Ramp(67)) << LONG(SCARD_E_COMM_DATA_LOST)
                                    << QByteArray("untouched");
    QTest::newRow("SRAM, 64 bytes") << 0xF0 << 0xFF << Answer(Ramp(64)) << LONG(SCARD_E_COMM_DATA_LOST)
                                    << QByteArray("untouched");
    QTest::newRow("UID pages") << 0x00 << 0x01 << Answer(Ramp(10)) << LONG(SCARD_S_SUCCESS) << Ramp(8);
    QTest::newRow("one page") << 0xE7 << 0xE7 << Answer(Ramp(6)) << LONG(SCARD_S_SUCCESS) << Ramp(4);
    // The largest range: 256 pages * 4 + 2 = 1026 bytes, which just fills the receive buffer.
    QTest::newRow("all pages, 1026 bytes")
        << 0x00 << 0xFF << Answer(Ramp(1026)) << LONG(SCARD_S_SUCCESS) << Ramp(1024);
    // One byte over the buffer is caught by the transmit layer, so the status differs from that of
    // an answer which fits but has the wrong length.
    QTest::newRow("more than the reader buffer")
        << 0x00 << 0xFF << Answer(Ramp(1027)) << LONG(SCARD_E_INSUFFICIENT_BUFFER) << QByteArray("untouched");
    QTest::newRow("NAK") << 0xF0 << 0xFF << Answer(Hex("00")) << LONG(SCARD_E_COMM_DATA_LOST)
                         << QByteArray("untouched");
    QTest::newRow("card gone") << 0xF0 << 0xFF << CardGone << LONG(SCARD_E_NOT_TRANSACTED)
                               << QByteArray("untouched");
}

void TestNtagDevice::fastRead()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(PcscReply, reply);
    QFETCH(LONG, status);
    QFETCH(QByteArray, pages);
    TagFixture fixture;
    fixture.pcsc.replies = {reply};

    // A failed FastRead leaves the caller's array as it was, and this text makes that visible.
    // Reader().Transmit behaves differently: it empties its answer on failure.
    QByteArray read = "untouched";
    QCOMPARE(fixture.device().FastRead(quint8(first), quint8(last), read), status);
    QCOMPARE(read, pages);
    QByteArray frame = Hex("FFEF0000033A");
    frame += char(first);
    frame += char(last);
    QCOMPARE(fixture.pcsc.frames, QList<QByteArray>{frame});
    // The full 1026 bytes are offered for a one-page read too. An answer that is too long
    // therefore arrives and is refused by its length, as in the 67-byte row.
    QCOMPARE(fixture.pcsc.receiveCapacities, QList<DWORD>{1026});
}

// Success is one single byte 0A. A second byte after it, even another 0A, makes the answer
// invalid, and so does no answer at all.
void TestNtagDevice::writeSram_data()
{
    QTest::addColumn<PcscReply>("reply");
    QTest::addColumn<LONG>("status");

    QTest::newRow("ACK") << Answer(Hex("0A")) << LONG(SCARD_S_SUCCESS);
    QTest::newRow("NAK") << Answer(Hex("00")) << LONG(SCARD_E_COMM_DATA_LOST);
    QTest::newRow("two ACKs") << Answer(Hex("0A0A")) << LONG(SCARD_E_COMM_DATA_LOST);
    QTest::newRow("ACK and status") << Answer(Hex("0A9000")) << LONG(SCARD_E_COMM_DATA_LOST);
    QTest::newRow("silence") << Answer({}) << LONG(SCARD_E_COMM_DATA_LOST);
    QTest::newRow("card gone") << CardGone << LONG(SCARD_E_NOT_TRANSACTED);
}

void TestNtagDevice::writeSram()
{
    QFETCH(PcscReply, reply);
    QFETCH(LONG, status);
    TagFixture fixture;
    fixture.pcsc.replies = {reply};

    const QByteArray packet = Ramp(64);
    QCOMPARE(fixture.device().WriteSram(packet), status);
    // 43h is 67: the three bytes A6 F0 FF and the 64 of the packet. With the five bytes before
    // them the frame has 72.
    QCOMPARE(fixture.pcsc.frames, QList<QByteArray>{Hex("FFEF000043A6F0FF") + packet});
    QCOMPARE(fixture.pcsc.frames.first().size(), 72);
}

void TestNtagDevice::sectorZeroSendsNothing()
{
    TagFixture fixture;
    QCOMPARE(fixture.device().SectorSelect(0), LONG(SCARD_S_SUCCESS));
    QCOMPARE(fixture.device().SectorSelect(0), LONG(SCARD_S_SUCCESS));
    // Sector 0 needs no exchange with the tag, neither the first time nor when it is asked for
    // again.
    QVERIFY(fixture.pcsc.frames.isEmpty());
}

// The device does not skip a selection that is already in force: the second call sends the same
// three frames as the first. No answers are scripted, so the fake tag replies and its sector shows
// that the frames had their effect.
void TestNtagDevice::sectorOneSendsThreeFramesEveryTime()
{
    TagFixture fixture;
    QCOMPARE(fixture.device().SectorSelect(1), LONG(SCARD_S_SUCCESS));
    QCOMPARE(fixture.tag.sector, 1);
    QCOMPARE(fixture.device().SectorSelect(1), LONG(SCARD_S_SUCCESS));
    const QList<QByteArray> select{ModeSwitchOn, SectorSelect1, SectorSelect2ToSector1};
    QCOMPARE(fixture.pcsc.frames, select + select);
}

// The frames column counts what was sent up to and including the failing step, which proves that
// the sequence stops there. The answers belong to the mode switch, packet 1 and packet 2, in that
// order.
void TestNtagDevice::sectorSelectFailures_data()
{
    QTest::addColumn<QList<PcscReply>>("replies");
    QTest::addColumn<LONG>("status");
    QTest::addColumn<int>("frames");

    const PcscReply ok = Answer(Hex("9000"));
    const PcscReply ack = Answer(Hex("0A"));
    QTest::newRow("mode switch refused")
        << QList<PcscReply>{Answer(Hex("6A81"))} << LONG(SCARD_E_COMM_DATA_LOST) << 1;
    QTest::newRow("mode switch fails") << QList<PcscReply>{CardGone} << LONG(SCARD_E_NOT_TRANSACTED) << 1;
    QTest::newRow("packet 1 NAK") << QList<PcscReply>{ok, Answer(Hex("00"))} << LONG(SCARD_E_COMM_DATA_LOST)
                                  << 2;
    QTest::newRow("packet 1 ACK and more")
        << QList<PcscReply>{ok, Answer(Hex("0A00"))} << LONG(SCARD_E_COMM_DATA_LOST) << 2;
    // Packet 2 is acknowledged by silence. An 0A, which is right for packet 1, is a failure here,
    // and only the empty answer of the last row succeeds.
    QTest::newRow("packet 2 answered") << QList<PcscReply>{ok, ack, ack} << LONG(SCARD_E_COMM_DATA_LOST) << 3;
    QTest::newRow("packet 2 fails") << QList<PcscReply>{ok, ack, CardGone} << LONG(SCARD_E_NOT_TRANSACTED)
                                    << 3;
    QTest::newRow("all good") << QList<PcscReply>{ok, ack, Answer({})} << LONG(SCARD_S_SUCCESS) << 3;
}

void TestNtagDevice::sectorSelectFailures()
{
    QFETCH(QList<PcscReply>, replies);
    QFETCH(LONG, status);
    QFETCH(int, frames);
    TagFixture fixture;
    fixture.pcsc.replies = replies;

    QCOMPARE(fixture.device().SectorSelect(1), status);
    QCOMPARE(fixture.pcsc.frames.size(), frames);
}

// Only the last frame decides the result. The mode switch may be refused or fail outright and the
// end command is still sent, since stopping early would leave the access open.
void TestNtagDevice::endSectorAccess_data()
{
    QTest::addColumn<QList<PcscReply>>("replies");
    QTest::addColumn<LONG>("status");

    QTest::newRow("both answered") << QList<PcscReply>{Answer(Hex("9000")), Answer(Hex("00"))}
                                   << LONG(SCARD_S_SUCCESS);
    QTest::newRow("mode switch not examined")
        << QList<PcscReply>{Answer(Hex("6A81")), Answer(Hex("00"))} << LONG(SCARD_S_SUCCESS);
    QTest::newRow("mode switch fails")
        << QList<PcscReply>{CardGone, Answer(Hex("00"))} << LONG(SCARD_S_SUCCESS);
    // The receive buffer for this frame holds one byte, so two bytes are an overflow. A single 00,
    // refused as a NAK elsewhere, counts as success here.
    QTest::newRow("answer longer than one byte")
        << QList<PcscReply>{Answer(Hex("9000")), Answer(Hex("0000"))} << LONG(SCARD_E_INSUFFICIENT_BUFFER);
    QTest::newRow("last frame fails")
        << QList<PcscReply>{Answer(Hex("9000")), CardGone} << LONG(SCARD_E_NOT_TRANSACTED);
}

void TestNtagDevice::endSectorAccess()
{
    QFETCH(QList<PcscReply>, replies);
    QFETCH(LONG, status);
    TagFixture fixture;
    fixture.pcsc.replies = replies;

    QCOMPARE(fixture.device().EndSectorAccess(), status);
    QCOMPARE(fixture.pcsc.frames, QList<QByteArray>({ModeSwitchOff, EndAccessCommand}));
    QCOMPARE(fixture.pcsc.receiveCapacities.last(), DWORD(1));
}

// The flags come from single bits. A5h is 1010 0101: bit 7 is NfcProt, bit 5 is NfcDisSec1 and the
// low three bits give 5. 0Eh is 0000 1110: bit 3 is Prot2k, bit 2 is SramProt and the low two bits
// give 2. Auth0 is the last byte of page E3h.
void TestNtagDevice::readAccessConfig()
{
    TagFixture fixture;
    fixture.tag.SetPage(0xE3, Hex("040000E9"));
    fixture.tag.SetPage(0xE4, Hex("A5000000")); // NFC_PROT, NFC_DIS_SEC1, AUTHLIM 5
    fixture.tag.SetPage(0xE7, Hex("0E000000")); // 2K_PROT, SRAM_PROT, I2C_PROT 2

    AccessConfig config;
    QCOMPARE(fixture.api.ReadAccessConfig(config), LONG(SCARD_S_SUCCESS));
    QCOMPARE(config.Auth0, quint8(0xE9));
    QCOMPARE(config.AuthLim, quint8(5));
    QVERIFY(config.NfcProt);
    QVERIFY(config.NfcDisSec1);
    QCOMPARE(config.I2cProt, quint8(2));
    QVERIFY(config.SramProt);
    QVERIFY(config.Prot2k);
    QCOMPARE(fixture.pcsc.frames, QList<QByteArray>({Hex("FFEF0000033AE3E4"), Hex("FFEF0000033AE7E7")}));

    // The same config object is filled again, so flags from the first read have to be cleared, not
    // merely set when their bit is on. Bit 6 of 42h must not show in either flag.
    fixture.tag.SetPage(0xE4, Hex("42000000")); // only AUTHLIM 2
    fixture.tag.SetPage(0xE7, Hex("01000000")); // only I2C_PROT 1
    QCOMPARE(fixture.api.ReadAccessConfig(config), LONG(SCARD_S_SUCCESS));
    QCOMPARE(config.AuthLim, quint8(2));
    QVERIFY(!config.NfcProt);
    QVERIFY(!config.NfcDisSec1);
    QCOMPARE(config.I2cProt, quint8(1));
    QVERIFY(!config.SramProt);
    QVERIFY(!config.Prot2k);
}

void TestNtagDevice::readAccessConfigKeepsGoingWithoutThePasswordPages()
{
    TagFixture fixture;
    fixture.tag.SetPage(0xE7, Hex("04000000"));
    // Only the first read is scripted. The read of page E7h then gets its answer from the fake
    // tag, where 04h sets bit 2, SramProt.
    fixture.pcsc.replies = {Answer(Hex("00"))}; // the E3h-E4h read is refused

    AccessConfig config;
    QCOMPARE(fixture.api.ReadAccessConfig(config), LONG(SCARD_S_SUCCESS));
    QCOMPARE(config.Auth0, AccessConfig().Auth0);
    QVERIFY(config.SramProt);

    // Ten bytes are a valid answer for two pages (8 + 2), so the first read succeeds and the
    // failure falls on page E7h. Unlike a refused first read, this one is returned to the caller.
    fixture.pcsc.replies = {Answer(Ramp(10)), CardGone};
    QCOMPARE(fixture.api.ReadAccessConfig(config), LONG(SCARD_E_NOT_TRANSACTED));
}

// Where the SRAM lies depends on the chip, so ReadSram asks for the version first. Only the NTAG
// I2C 2k keeps it in sector 1, which takes seven frames: version, three to select, the read and
// two to go back.
void TestNtagDevice::readSram_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("sramSector");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<bool>("read");

    const QList<QByteArray> inSector0{GetVersionFrame, SramRead};
    QTest::newRow("NTAG I2C 1k") << FakeNtagTag::VersionI2c1k() << 0 << inSector0 << true;
    QTest::newRow("NTAG I2C plus 1k") << FakeNtagTag::VersionPlus1k() << 0 << inSector0 << true;
    QTest::newRow("NTAG I2C plus 2k") << FakeNtagTag::VersionPlus2k() << 0 << inSector0 << true;
    QTest::newRow("NTAG I2C 2k") << FakeNtagTag::VersionI2c2k() << 1
                                 << QList<QByteArray>{GetVersionFrame,        ModeSwitchOn, SectorSelect1,
                                                      SectorSelect2ToSector1, SramRead,     ModeSwitchOff,
                                                      EndAccessCommand}
                                 << true;
    // An unknown chip is not an error: the status is success, the result is empty and nothing is
    // sent after the version request.
    QTest::newRow("unknown chip") << Hex("0004040502031303") << 0 << QList<QByteArray>{GetVersionFrame}
                                  << false;
}

void TestNtagDevice::readSram()
{
    QFETCH(QByteArray, version);
    QFETCH(int, sramSector);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(bool, read);
    TagFixture fixture;
    // No answers are scripted in this test; the fake tag replies from these three values.
    fixture.tag.version = version;
    fixture.tag.sramSector = sramSector;
    fixture.tag.sram = Ramp(64);

    QByteArray sram;
    QCOMPARE(fixture.api.ReadSram(sram), LONG(SCARD_S_SUCCESS));
    QCOMPARE(sram, read ? Ramp(64) : QByteArray());
    QCOMPARE(fixture.pcsc.frames, frames);
}

void TestNtagDevice::readSramOfThe2kChipReportsAFailedRead()
{
    TagFixture fixture;
    fixture.tag.version = FakeNtagTag::VersionI2c2k();
    // One answer for each frame: the version, the three steps of the sector selection, then a read
    // of 65 bytes where 66 are needed. The two closing frames are left to the fake tag. Their
    // success must not replace the status of the failed read.
    fixture.pcsc.replies = {Answer(FakeNtagTag::VersionI2c2k() + Hex("9000")), Answer(Hex("9000")),
                            Answer(Hex("0A")), Answer({}), Answer(Ramp(65))};

    QByteArray sram;
    QCOMPARE(fixture.api.ReadSram(sram), LONG(SCARD_E_COMM_DATA_LOST));
    QVERIFY(sram.isEmpty());
    // The reader still goes back to the resting sector.
    QCOMPARE(fixture.pcsc.frames.mid(5), QList<QByteArray>({ModeSwitchOff, EndAccessCommand}));
}

QTEST_GUILESS_MAIN(TestNtagDevice)
#include "tst_ntagdevice.moc"
