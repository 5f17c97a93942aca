/*
 * Writes each frame to the record as a line of text; Received restarts the interval clock, while
 * Answered leaves it alone.
 */
#include "FrameRecord.h"

#include "tests/support/FrameLog.h"

namespace LoggerSim {

namespace {
constexpr qint64 NanosecondsPerMs = 1000000;
} // namespace

bool FrameRecord::Open(const QString &path, QString &error)
{
    file.setFileName(path);
    // An empty path counts as success with the file left closed, and Write then drops its lines.
    if (path.isEmpty() || file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

void FrameRecord::Received(const QByteArray &apdu)
{
    FrameLine line;
    line.bytes = apdu;
    if (sinceReceived.isValid())
        line.intervalMs = int((sinceReceived.nsecsElapsed() + NanosecondsPerMs / 2) / NanosecondsPerMs);
    sinceReceived.start();
    Write(FrameLog::LineText(line));
}

void FrameRecord::Answered(const QByteArray &response)
{
    FrameLine line;
    line.direction = FrameLine::AnsweredMark;
    line.bytes = response;
    Write(FrameLog::LineText(line));
}

void FrameRecord::Write(const QByteArray &line)
{
    if (file.isOpen())
        file.write(line + '\n');
}

} // namespace LoggerSim
