/*
 * Checks the round trip through PackBytes and UnpackBytes and the cases that must come back
 * without a value. Stored bytes travel with a packing number, so the tests pass both and compare
 * the result with the same generated sample. Zstd is what PackBytes produces; zlib and unpacked
 * bytes are built by hand, since they only need to be read.
 */
#include "library/PackedBytes.h"
#include "model/LoggerFile.h"

#include <QTest>
#include <QtEndian>

using namespace Library;

namespace {
// The first third repeats every 251 bytes and the rest is 0xFF, so the sample shrinks well below
// the half that packsSmallerAndBack asks for.
QByteArray SampleFile()
{
    QByteArray bytes(LoggerFile::ArchiveSize, char(0xFF));
    for (int i = 0; i < bytes.size() / 3; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

QByteArray ZlibClaiming(quint32 size)
{
    // qCompress puts the unpacked size in four big-endian bytes before the stream. Overwriting
    // just those leaves a valid stream under a false size.
    QByteArray packed = qCompress(QByteArray("short"));
    qToBigEndian(size, packed.data());
    return packed;
}
} // namespace

class TestPackedBytes : public QObject
{
    Q_OBJECT
private slots:
    void packsSmallerAndBack()
    {
        const QByteArray bytes = SampleFile();
        const std::optional<QByteArray> packed = PackBytes(bytes);
        QVERIFY(packed);
        QVERIFY(packed->size() < bytes.size() / 2);
        QCOMPARE(UnpackBytes(*packed, int(Packing::Zstd)).value_or(QByteArray()), bytes);
        // Empty input must unpack to an empty array, which differs from no value at all.
        QCOMPARE(UnpackBytes(PackBytes(QByteArray()).value(), int(Packing::Zstd)), QByteArray());
    }

    void earlierPackingsStillRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("packing");
        QTest::newRow("as they came") << SampleFile() << int(Packing::None);
        QTest::newRow("zlib") << qCompress(SampleFile(), 1) << int(Packing::Zlib);
    }
    void earlierPackingsStillRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, packing);
        QCOMPARE(UnpackBytes(stored, packing).value_or(QByteArray()), SampleFile());
    }

    void refusesWhatDoesNotUnpack_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("packing");
        const QByteArray zstd = PackBytes(SampleFile()).value();
        QTest::newRow("zstd cut short") << zstd.left(zstd.size() / 2) << int(Packing::Zstd);
        QTest::newRow("zstd without its magic") << zstd.mid(1) << int(Packing::Zstd);
        QTest::newRow("zstd, no bytes") << QByteArray() << int(Packing::Zstd);
        // One byte over the limit and otherwise intact, so only the size can cause the refusal.
        QTest::newRow("zstd claiming more than a logger file")
            << PackBytes(QByteArray(LoggerFile::SavedNfcMaxFileSize + 1, 'x')).value() << int(Packing::Zstd);
        QTest::newRow("zlib cut short") << qCompress(SampleFile()).left(20) << int(Packing::Zlib);
        QTest::newRow("zlib claiming 4 GB") << ZlibClaiming(0xFFFFFFFF) << int(Packing::Zlib);
        QTest::newRow("an unknown packing") << SampleFile() << 7;
    }
    void refusesWhatDoesNotUnpack()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, packing);
        QVERIFY(!UnpackBytes(stored, packing));
    }
};

QTEST_APPLESS_MAIN(TestPackedBytes)
#include "tst_packedbytes.moc"
