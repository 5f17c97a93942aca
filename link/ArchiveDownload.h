#pragma once

// The walk through the logger's block memory of one download: which quarter
// block to ask next, what an answer or a failure means for the walk, and when
// it ends. The statistics (vendor function 0x21, quarters 0..4095) and the
// archive (0x20, 0..65535) walk alike; one session's part ends where the next
// session's blocks begin. No exchange happens here: the link thread asks.

#include "model/ArcStruct.h"
#include "model/RegisterMap.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

struct DownloadJob
{
    quint8 function = RegisterMap::ReadArchiveQuarter;
    // The logger's counts and recording state decide where the walk ends.
    VialtoDataStruct::StateStruct state{};
    // Continued downloads go on with the blocks they had.
    std::shared_ptr<VialtoDataStruct::ArcStruct> image;
    quint32 quarter = 0;
    // A session's part: its first and last quarter; session 0 is the whole memory.
    quint32 partSession = 0;
    quint32 partStart = 0;
    quint32 partEnd = 0;
    // Session of the last good block, carried over when a download is continued.
    quint32 lastSession = 0;
    // Blocks that failed their CRC and gave their slot to the next block.
    quint32 droppedBlocks = 0;
};

// Quarters the logger reports: 4 x archive blocks, or 4 x sessions + 4.
quint32 TotalQuarters(quint8 function, const VialtoDataStruct::StateStruct &state);

class ArchiveDownload
{
public:
    enum class Step
    {
        Next,    // ask the next quarter
        Retry,   // ask the same quarter again after a pause
        Busy,    // the logger is busy with its USB side: stop
        Finished // every quarter asked
    };

    explicit ArchiveDownload(DownloadJob job);

    quint32 Quarter() const { return job.quarter; }
    const DownloadJob &Job() const { return job; }
    quint32 TotalQuarters() const { return ::TotalQuarters(job.function, job.state); }
    // 0..100 of the whole memory, or of the session's part.
    double Percent() const;

    // A raw answer of the current quarter; error_code as the Modbus extension wants it.
    void TakeAnswer(uint32_t &error_code, const QByteArray &answer);
    // What the exchange's result code means for the walk.
    Step Handle(uint32_t code);

private:
    quint32 EndQuarter() const;
    Step Advance();

    DownloadJob job;
};
