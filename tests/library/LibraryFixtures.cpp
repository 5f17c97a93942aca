/*
 * Builds whole logger downloads in memory by giving a model's header and a few hand-made blocks to
 * the LoggerFixtures encoders, so a caller chooses little more than the serial and the start time.
 */
#include "LibraryFixtures.h"

#include "LoggerFixtures.h"
#include "model/LoggerFile.h"

using namespace LoggerFixtures;

namespace LibraryFixtures {

DeviceTime Morning()
{
    DeviceTime time = 0;
    DateTimeToDeviceTime(DeviceDateTime(QDate(2024, 3, 1), QTime(8, 0)), time);
    return time;
}

QByteArray AlarmArchive(quint32 serial, DeviceTime start, bool calm)
{
    FileHeader header = HeaderFor(2);
    header.factory.serial = qint32(serial);
    const Record normal{RawOf(4.0)};
    // The 9.5 reading stays in a calm archive too. For the same serial and start, the two kinds
    // differ in this one argument alone.
    const Record hot{RawOf(9.5), false, false, quint8(calm ? 0 : 1)};
    const Record broken{RawOf(100.0), true};
    return ArchiveBin(header, {DataBlock(2, 1, start, 10, {normal, hot, broken}),
                               DataBlock(2, 2, start + 3600, 10, {normal})});
}

QByteArray BasicSettings(quint32 serial)
{
    FileHeader header = HeaderFor(1);
    header.factory.serial = qint32(serial);
    return SettingsBin(header);
}

QByteArray SavedNfc(quint32 serial, DeviceTime start)
{
    const auto archive = ArchiveImage({DataBlock(12, 1, start, 5, {Record{RawOf(3.0)}, Record{RawOf(5.0)}})});
    const auto statistics = ArchiveImage({StatisticsBlock(1)});
    return EncodeSavedNfcDownload(Settings(12), State(12, serial), *archive, *statistics);
}

} // namespace LibraryFixtures
