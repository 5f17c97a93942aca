#pragma once

// A record of the APDUs the simulated card received and what it answered, one
// line each, written as they happen: "> FF EF 00 00 03 3A F0 FF (+52 ms)" for a
// received frame, with the milliseconds since the previous received frame on a
// monotonic clock (none on the first), and "< 31 F7 04 2C ..." for the answer
// ("<" alone for an empty answer). Tests read it (tests/support/FrameLog) to
// check the program's frames byte for byte and its pauses between them.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

namespace LoggerSim {

class FrameRecord
{
public:
    // Without a path nothing is recorded.
    bool Open(const QString &path, QString &error);
    void Received(const QByteArray &apdu);
    void Answered(const QByteArray &response);

private:
    void Write(const QByteArray &line);

    QFile file;
    QElapsedTimer sinceReceived;
};

} // namespace LoggerSim
