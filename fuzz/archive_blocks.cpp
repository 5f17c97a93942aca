// Archive and statistics blocks as a download stores them: byte 0 is the
// model code, the rest fills the slots of the archive image block after
// block. The image is checked, its values and sessions listed and every
// statistics block decoded.

#include "FuzzSupport.h"

#include "model/ArchiveValues.h"
#include "model/StatisticsBlock.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const quint32 model = Fuzz::TakeByte(data, size) % 16;
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    const size_t bytes = qMin(size, sizeof archive->blocks);
    std::memcpy(archive->blocks, data, bytes);
    archive->count = qint32((bytes + ArcBlockSize - 1) / ArcBlockSize);
    ArchiveSessions(ArchiveValues(*archive, model));
    for (int slot = 0; slot < archive->count; ++slot) {
        DataBlockValues(archive->blocks[slot], slot, model);
        if (const std::optional<SessionStatistics> statistics = DecodeStatisticsBlock(archive->blocks[slot]))
            for (int i = 0; i < statistics->ShownViolations(); ++i)
                (void)statistics->violations[i].time;
    }
    VialtoDataStruct::StateStruct state{};
    CheckLoadedArchive(*archive, model, state);
    return 0;
}
