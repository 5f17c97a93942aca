/*
 * Each write picks the next answer, from the queue first and then from the responder, and drops
 * whatever was left unread; reads then consume that answer from its front.
 */
#include "ScriptedDevice.h"

#include <cstring>

ScriptedDevice::ScriptedDevice(QObject *parent) : QIODevice(parent)
{
    // Unbuffered, so that no bytes of a replaced answer linger in QIODevice's own buffer.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void ScriptedDevice::QueueReply(const QByteArray &reply)
{
    replies << reply;
}

void ScriptedDevice::SetResponder(Responder newResponder)
{
    responder = std::move(newResponder);
}

void ScriptedDevice::SetWriteLimit(qint64 bytes)
{
    writeLimit = bytes;
}

qint64 ScriptedDevice::bytesAvailable() const
{
    return answer.size() + QIODevice::bytesAvailable();
}

qint64 ScriptedDevice::readData(char *data, qint64 maxSize)
{
    const int count = int(qMin<qint64>(maxSize, answer.size()));
    std::memcpy(data, answer.constData(), size_t(count));
    answer.remove(0, count);
    return count;
}

qint64 ScriptedDevice::writeData(const char *data, qint64 size)
{
    // With a limit of 4, a write of 10 bytes records and returns 4, yet still gets its answer.
    const qint64 taken = writeLimit < 0 ? size : qMin(size, writeLimit);
    const QByteArray bytes(data, int(taken));
    written << bytes;
    if (!replies.isEmpty())
        answer = replies.takeFirst();
    else if (responder)
        answer = responder(bytes);
    else
        answer.clear();
    return taken;
}
