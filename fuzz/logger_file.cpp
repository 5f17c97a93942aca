// SETTINGS.BIN and ARCHIVE.BIN as a USB logger volume holds them, read the way
// the application reads an attached volume, then the archive checked and its
// values and statistics decoded. Byte 0, bit 0: the volume is a settings-only
// one; bit 1: the rest is the section of a saved NFC download, which follows
// a fixed archive of an NFC-A logger; otherwise the rest is the file.

#include "FuzzSupport.h"

#include "model/ArchiveValues.h"
#include "model/LoggerFileIo.h"
#include "model/ModelCodes.h"
#include "model/StatisticsBlock.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {
// The archive part of a saved NFC-A download without blocks.
QByteArray SavedArchive()
{
    VialtoDataStruct::StateStruct state{};
    state.model = ModelNfcAlarm;
    auto empty = std::make_unique<VialtoDataStruct::ArcStruct>();
    return EncodeSavedNfcDownload({}, state, *empty, *empty).left(LoggerFile::ArchiveSize);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir directory;
    static const QString path = directory.filePath(QStringLiteral("LOGGER.BIN"));
    static const QByteArray savedArchive = SavedArchive();
    LoggerStorageInfo storage;
    const quint8 mode = Fuzz::TakeByte(data, size);
    storage.SettingsOnly = mode & 1;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        if (mode & 2)
            file.write(savedArchive);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    storage.FilePath = path;
    const LoggerFileLoad load = ReadLoggerFileLoad(storage);
    if (!load.Good() || storage.SettingsOnly)
        return 0;
    const VialtoDataStruct::ArcStruct &archive = *load.images.archive;
    const VialtoDataStruct::ArcStruct &statistics = *load.images.statistics;
    const quint32 model = load.images.state.model;
    ArchiveSessions(ArchiveValues(archive, model));
    for (int slot = 0; slot < UsedSlots(statistics); ++slot)
        DecodeStatisticsBlock(statistics.blocks[slot]);
    return 0;
}
