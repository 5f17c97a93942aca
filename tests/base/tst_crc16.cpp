#include "base/Crc16.h"

#include <QTest>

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
