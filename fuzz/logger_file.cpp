// SETTINGS.BIN and ARCHIVE.BIN as a USB logger volume holds them, read the way
// the application reads an attached volume, then the archive checked and its
// values and statistics decoded. Byte 0 says whether the volume is a
// settings-only one; the rest is the file.

#include "FuzzSupport.h"

#include "model/ArchiveValues.h"
#include "model/LoggerFile.h"
#include "model/StatisticsBlock.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir directory;
    static const QString path = directory.filePath(QStringLiteral("LOGGER.BIN"));
    LoggerStorageInfo storage;
    storage.SettingsOnly = Fuzz::TakeByte(data, size) & 1;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TManufactureSettings factory{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    VialtoDataStruct::StateStruct state{};
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    if (ReadLoggerFileAt(path, storage, &factory, &settings, archive.get(), state) != LoggerFileError::None ||
        storage.SettingsOnly)
        return 0;
    CheckLoadedArchive(*archive, state.model, state);
    ArchiveSessions(ArchiveValues(*archive, state.model));
    for (int slot = 0; slot < UsedSlots(*archive); ++slot)
        DecodeStatisticsBlock(archive->blocks[slot]);
    return 0;
}
