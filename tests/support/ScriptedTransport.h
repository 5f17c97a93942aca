#pragma once

// A Modbus transport over any QIODevice (usually a ScriptedDevice): one
// SendRequest and one ReceiveReply per exchange, like the tag transport.
// Asynchronous mode finishes each exchange later, from a zero timer, the way a
// transport that waits for a reply event would; the core then processes events
// until the exchange has finished.

#include "modbus/ModbusClient.h"

class ScriptedTransport : public ModbusClient
{
    Q_OBJECT
public:
    explicit ScriptedTransport(QIODevice *device, QObject *parent = nullptr);

    void SetAsynchronous(bool on) { asynchronous = on; }
    // True when no exchange holds the client's mutex.
    bool IsIdle();

    int exchanges = 0;

protected:
    void Exchange() override;

private:
    void Complete(TRequest *request);

    QIODevice *device;
    bool asynchronous = false;
};
