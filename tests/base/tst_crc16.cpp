/*
 * Checks Crc16::Modbus against known results, against a slow reference that shifts one bit at a
 * time, and against the rule that a frame followed by its own CRC gives 0. The reference takes no
 * wider steps, so a mistake in how a buffer is split shows up as a difference.
 */
#include "base/Crc16.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
quint16 BitByBit(const QByteArray &bytes)
{
    // Also the result for no bytes at all, as the "empty" row expects.
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}
} // namespace

class TestCrc16 : public QObject
{
    Q_OBJECT
private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("check string") << QByteArray("123456789") << 0x4B37;
        QTest::newRow("read holding request") << QByteArray::fromHex("010300000001") << 0x0A84;
        QTest::newRow("empty") << QByteArray() << 0xFFFF;
    }
    void knownValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(Crc16::Modbus(bytes)), crc);
    }
    void everyLengthAndOffsetAgreesWithBitByBit()
    {
        // Eight bytes a step, then the rest one by one: every split of a buffer.
        QRandomGenerator random(42);
        QByteArray buffer(300, Qt::Uninitialized);
        // fillRange counts 32-bit words: 300 / 4 = 75 fills the whole buffer only because its
        // length is a multiple of 4.
        random.fillRange(reinterpret_cast<quint32 *>(buffer.data()), buffer.size() / 4);
        for (int offset = 0; offset < 8; ++offset)
            for (int length = 0; length + offset <= 40; ++length) {
                // The reference gets a copy, while Modbus reads in place, so its start address
                // takes eight different alignments.
                const QByteArray bytes = buffer.mid(offset, length);
                QCOMPARE(
                    int(Crc16::Modbus(reinterpret_cast<const quint8 *>(buffer.constData()) + offset, length)),
                    int(BitByBit(bytes)));
            }
        QCOMPARE(int(Crc16::Modbus(buffer)), int(BitByBit(buffer)));
    }
    void frameWithCrcAppendedChecksToZero()
    {
        // A frame followed by its CRC, low byte first, checks to 0.
        const QByteArray frame = QByteArray::fromHex("F70300640010");
        const quint16 crc = Crc16::Modbus(frame);
        QCOMPARE(crc, quint16(0x4F11));
        QCOMPARE(int(Crc16::Modbus(frame + char(crc & 0xFF) + char(crc >> 8))), 0);
    }
};

QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
