// The program's tag layer (NTAG_I2C_API over PcscReader) against logger-sim
// through a real pcscd and its vpcd reader: identification of each chip, the
// UID and access pages, and the sector select of the chip that keeps its SRAM
// in sector 1. How fast the simulator answers is measured by bench/sim-latency.

#include "SimulatorProcess.h"
#include "TestSupport.h"

#include "nfc/NTAG_I2C_API.h"

#include <QtTest>

Q_DECLARE_METATYPE(NtagTagType)

namespace {

QString TagScenario(const QString &chip)
{
    return QStringLiteral("[logger]\n"
                          "model = 12\n"
                          "serial = 42\n"
                          "tag = %1\n"
                          "uid = 04 11 22 33 44 55 66\n"
                          "uid-byte7 = 0x9A\n"
                          "auth0 = 0xE0\n"
                          "access = 0xA5\n"
                          "pt-i2c = 0x0E\n")
        .arg(chip);
}

} // namespace

class TestE2eTag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void identifiesEachChip_data();
    void identifiesEachChip();
    void selectsSector1();

private:
    bool ConnectTag(NTAG_I2C_API &tag);
};

void TestE2eTag::init()
{
    REQUIRE_VIRTUAL_READER();
}

bool TestE2eTag::ConnectTag(NTAG_I2C_API &tag)
{
    tag.Device().Reader().SetReaderName(SimulatorProcess::ReaderName());
    DWORD protocol = 0;
    return tag.FindReader() && tag.Device().ConnectTag(protocol) == SCARD_S_SUCCESS;
}

void TestE2eTag::identifiesEachChip_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<long>("versionStatus");
    QTest::addColumn<NtagTagType>("type");

    QTest::newRow("plus 1k") << "plus-1k" << long(SCARD_S_SUCCESS) << NtagTagType::I2cPlus1k;
    QTest::newRow("plus 2k") << "plus-2k" << long(SCARD_S_SUCCESS) << NtagTagType::I2cPlus2k;
    QTest::newRow("without plus, 1k") << "i2c-1k" << long(SCARD_S_SUCCESS) << NtagTagType::I2c1k;
    QTest::newRow("without plus, 2k") << "i2c-2k" << long(SCARD_S_SUCCESS) << NtagTagType::I2c2k;
    QTest::newRow("foreign tag") << "foreign" << long(SCARD_E_UNKNOWN_CARD) << NtagTagType::Unknown;
}

void TestE2eTag::identifiesEachChip()
{
    QFETCH(QString, chip);
    QFETCH(long, versionStatus);
    QFETCH(NtagTagType, type);

    SimulatorProcess sim;
    START_SIMULATOR(sim, TagScenario(chip));
    NTAG_I2C_API tag;
    QVERIFY(ConnectTag(tag));

    NtagTagType found = NtagTagType::I2cPlus1k;
    QCOMPARE(long(tag.Device().GetVersion(found)), versionStatus);
    QCOMPARE(found, type);

    QByteArray uidPages;
    QCOMPARE(tag.Device().FastRead(0x00, 0x01, uidPages), LONG(SCARD_S_SUCCESS));
    QCOMPARE(uidPages, QByteArray::fromHex("041122334455669A"));

    AccessConfig config;
    QCOMPARE(tag.ReadAccessConfig(config), LONG(SCARD_S_SUCCESS));
    QCOMPARE(config.Auth0, quint8(0xE0));
    QVERIFY(config.NfcProt);
    QVERIFY(config.NfcDisSec1);
    QCOMPARE(config.AuthLim, quint8(5));
    QVERIFY(config.Prot2k);
    QVERIFY(config.SramProt);
    QCOMPARE(config.I2cProt, quint8(2));
    tag.DisconnectTag();
}

void TestE2eTag::selectsSector1()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, TagScenario(QStringLiteral("i2c-2k")));
    NTAG_I2C_API tag;
    QVERIFY(ConnectTag(tag));
    sim.ClearRecord();

    // The passive acknowledge of packet 2 would be an empty answer, which the vpcd driver
    // cannot carry: the simulator gives the reader's bare status word, which the program
    // takes for a failed select.
    QCOMPARE(tag.Device().SectorSelect(1), LONG(SCARD_E_COMM_DATA_LOST));
    const QList<QByteArray> received = sim.Received();
    const QList<QByteArray> answered = sim.Answered();
    QCOMPARE(received,
             (QList<QByteArray>{QByteArray::fromHex("FFCC000002AC01"), QByteArray::fromHex("FFEF000002C2FF"),
                                QByteArray::fromHex("FFEF00000401000000")}));
    QCOMPARE(answered, (QList<QByteArray>{QByteArray::fromHex("9000"), QByteArray::fromHex("0A"),
                                          QByteArray::fromHex("9000")}));

    // The card is still in the reader and answers.
    NtagTagType type = NtagTagType::Unknown;
    QCOMPARE(tag.Device().GetVersion(type), LONG(SCARD_S_SUCCESS));
    QCOMPARE(type, NtagTagType::I2c2k);
    tag.DisconnectTag();
}

QTEST_MAIN(TestE2eTag)
#include "tst_e2e_tag.moc"
