#pragma once

// A record of the APDUs the simulated card received and what it answered, one
// line each, written as they happen: "> FF EF 00 00 03 3A F0 FF" for a received
// frame, "< 31 F7 04 2C ..." for the answer ("<" alone for an empty answer).
// Tests read it to check the program's frames byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace LoggerSim {

class FrameRecord
{
public:
    // Without a path nothing is recorded.
    bool Open(const QString &path, QString &error);
    void Received(const QByteArray &apdu) { Write('>', apdu); }
    void Answered(const QByteArray &response) { Write('<', response); }

private:
    void Write(char direction, const QByteArray &bytes);

    QFile file;
};

} // namespace LoggerSim
