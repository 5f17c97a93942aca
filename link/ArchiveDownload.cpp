#include "link/ArchiveDownload.h"

#include "base/LogCategories.h"
#include "modbus/ModbusClient.h"

#include <QString>

using namespace VialtoDataStruct;

ArchiveDownload::ArchiveDownload(DownloadJob job) : job(std::move(job))
{
    if (!this->job.image)
        this->job.image = std::make_shared<ArcStruct>();
}

quint32 TotalQuarters(quint8 function, const StateStruct &state)
{
    if (function == RegisterMap::ReadArchiveQuarter)
        return ArcQuartersPerBlock * state.archiveBlocks;
    return ArcQuartersPerBlock * state.sessions + ArcQuartersPerBlock;
}

quint32 ArchiveDownload::EndQuarter() const
{
    return job.function == RegisterMap::ReadArchiveQuarter ? RegisterMap::ArchiveQuarterEnd
                                                           : RegisterMap::StatisticsQuarterEnd;
}

double ArchiveDownload::Percent() const
{
    if (job.partSession != 0) {
        // Blocks counted inclusively: a one-block session spans four quarters.
        const quint32 span = job.partEnd - job.partStart + ArcQuartersPerBlock;
        return (double(job.quarter) - job.partStart) * 100.0 / span;
    }
    if (TotalQuarters() > 0)
        return double(job.quarter) * 100.0 / TotalQuarters();
    return 100.0;
}

void ArchiveDownload::TakeAnswer(uint32_t &error_code, const QByteArray &answer)
{
    error_code = ModbusClient::Success;
    ArcStruct &image = *job.image;
    if (!StoreQuarter(image, job.quarter, answer))
        return;
    qCDebug(lcDownload).noquote() << job.quarter % ArcQuartersPerBlock
                                  << answer.left(ArcQuarterSize).toHex(' ');
    if (job.quarter % ArcQuartersPerBlock != ArcQuartersPerBlock - 1)
        return;
    // A block that fails its CRC is dropped: the next block takes its slot.
    if (CheckBlock(image, job.state.model, image.count, job.lastSession))
        ++image.count;
    else
        ++job.droppedBlocks;
}

ArchiveDownload::Step ArchiveDownload::Handle(uint32_t code)
{
    const quint32 block = job.quarter / ArcQuartersPerBlock;
    const quint32 part = job.quarter % ArcQuartersPerBlock;
    if (code == ModbusClient::Success) {
        qCDebug(lcDownload).noquote() << QStringLiteral("%1/%2").arg(block).arg(part);
        return Advance();
    }
    qCDebug(lcDownload).noquote() << QStringLiteral("%1/%2: ").arg(block).arg(part) +
                                         ModbusClient::ErrorText(code);
    if (code == ModbusClient::SlaveDeviceBusy)
        return Step::Busy;
    if (code == ModbusClient::IllegalDataAddress) {
        // Nothing at this address: go on with the next block, whichever quarter of this one failed.
        job.quarter |= ArcQuartersPerBlock - 1;
        return Advance();
    }
    if (code == ModbusClient::WrongBlock)
        return Advance();
    // Every other failure asks the same quarter again, until the user interrupts.
    return Step::Retry;
}

ArchiveDownload::Step ArchiveDownload::Advance()
{
    ArcStruct &image = *job.image;
    if (job.partSession != 0 && image.count > 0 && job.lastSession != job.partSession) {
        // The block just completed belongs to the next session.
        --image.count;
        return Step::Finished;
    }
    if (image.count >= ArcBlocksMax)
        return Step::Finished;
    const quint32 end = EndQuarter();
    const quint32 lastBlockStart = end - ArcQuartersPerBlock;
    ++job.quarter;
    if (job.quarter >= end)
        return Step::Finished;
    if (job.quarter >= TotalQuarters() && job.quarter < lastBlockStart) {
        // The written range is done; a recording logger keeps its newest block at the end of the range.
        if ((job.state.status & StatusModeMask) != StatusModeRecording)
            return Step::Finished;
        job.quarter = lastBlockStart;
    }
    return Step::Next;
}
