/*
 * Builds a synthetic logger archive in memory or on disk, and reads this process's memory figures
 * from the kernel. Bytes lays out the sessions one after another on a single running clock, pads
 * the rest of the block area and puts a header in front. Write stores that result for a model,
 * with the fixture's serial.
 */
#include "FullArchive.h"

#include "tests/support/LoggerFixtures.h"

#include <QDir>
#include <QFile>

namespace {
constexpr DeviceTime Start = 1704067200; // 2024-01-01 00:00

// Takes the first number after the key, so "VmRSS:  5120 kB" gives 5120; an unreadable file or
// absent key gives 0.
qint64 StatusKiB(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
} // namespace

QByteArray FullArchive::Bytes(quint32 model, quint32 serial)
{
    using namespace LoggerFixtures;
    const int perBlock = ArchiveRecordsPerBlock(model);
    // One slot per session is kept for statistics: 514 / 10 - 1 = 50 data blocks.
    const int dataBlocks = ArcBlocksMax / Sessions - 1;
    QVector<ArcBlock> blocks;
    DeviceTime time = Start;
    for (quint32 session = 1; session <= Sessions; ++session) {
        Statistics statistics;
        statistics.session = session;
        statistics.sessionStart = time;
        // Counts data blocks only, leaving out the session - 1 statistics blocks already added:
        // session 2 gets 51 - 2 + 1 = 50.
        statistics.firstBlock = quint32(blocks.size() - session + 1);
        for (int b = 0; b < dataBlocks; ++b) {
            QVector<Record> records;
            for (int i = 0; i < perBlock; ++i)
                records << Record{quint16(500 + (i * 7 + b) % 300), false, false, quint8(i % 9 == 0)};
            blocks << DataBlock(model, session, time, 10, records);
            time += DeviceTime(perBlock) * 600;
        }
        statistics.lastBlock = statistics.firstBlock + dataBlocks - 1;
        statistics.sessionEnd = time;
        statistics.valuesCount = quint32(dataBlocks * perBlock);
        blocks << StatisticsBlock(statistics);
    }
    // Ten sessions of 51 blocks fill 510 slots; four more data blocks fill the remainder.
    while (blocks.size() < ArcBlocksMax)
        blocks << DataBlock(model, Sessions, time, 10, perBlock);
    FileHeader header = HeaderFor(model);
    if (serial != 0)
        header.factory.serial = qint32(serial);
    return ArchiveBin(header, blocks);
}

QString FullArchive::Write(const QString &directory, quint32 model)
{
    const QString path = QDir(directory).filePath("ARCHIVE.BIN");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes(model)) < 0)
        return QString();
    return path;
}

qint64 FullArchive::PeakKiB()
{
    return StatusKiB("VmHWM:");
}

qint64 FullArchive::ResidentKiB()
{
    return StatusKiB("VmRSS:");
}
