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

} // namespace LoggerSim
