#include "ScriptedTransport.h"

#include <QTimer>

ScriptedTransport::ScriptedTransport(QIODevice *device, QObject *parent)
    : ModbusClient(parent), device(device)
{
}

bool ScriptedTransport::IsIdle()
{
    if (!Mutex.tryLock())
        return false;
    Mutex.unlock();
    return true;
}

void ScriptedTransport::Exchange()
{
    ++exchanges;
    TRequest *request = CurrentRequest;
    const uint32_t sent = SendRequest(device);
    if (sent != Success)
        Finish(sent, request);
    else if (asynchronous)
        QTimer::singleShot(1, this, [this, request] { Complete(request); });
    else
        Complete(request);
}

void ScriptedTransport::Complete(TRequest *request)
{
    Finish(ReceiveReply(device), request);
}
