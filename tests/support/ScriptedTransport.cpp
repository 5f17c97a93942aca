/*
 * An exchange counts itself first, then sends, and reads a reply only after a successful send.
 */
#include "ScriptedTransport.h"

ScriptedTransport::ScriptedTransport(QIODevice *device, QObject *parent)
    : ModbusClient(parent), device(device)
{
}

uint32_t ScriptedTransport::Exchange()
{
    ++exchanges;
    const uint32_t sent = SendRequest(device);
    return sent != Success ? sent : ReceiveReply(device);
}
