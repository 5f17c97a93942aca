#pragma once

// A Modbus transport over any QIODevice (usually a ScriptedDevice): one
// SendRequest and one ReceiveReply per exchange, like the tag transport.

#include "modbus/ModbusClient.h"

class ScriptedTransport : public ModbusClient
{
    Q_OBJECT
public:
    explicit ScriptedTransport(QIODevice *device, QObject *parent = nullptr);

    int exchanges = 0;

protected:
    uint32_t Exchange() override;

private:
    QIODevice *device;
};
