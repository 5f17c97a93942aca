#include "FrameRecord.h"

namespace LoggerSim {

bool FrameRecord::Open(const QString &path, QString &error)
{
    file.setFileName(path);
    if (path.isEmpty() || file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

void FrameRecord::Write(char direction, const QByteArray &bytes)
{
    if (!file.isOpen())
        return;
    QByteArray line(1, direction);
    if (!bytes.isEmpty())
        line += ' ' + bytes.toHex(' ').toUpper();
    file.write(line + '\n');
}

QList<QByteArray> FrameRecord::Read(const QString &path, char direction)
{
    QList<QByteArray> frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(direction))
            frames.append(QByteArray::fromHex(line.mid(1)));
    return frames;
}

} // namespace LoggerSim
