#pragma once

// libmodbus as the logger's Modbus RTU slave, reached through a pseudo-terminal:
// a request frame goes into the master side, libmodbus checks it and answers on
// the slave side, and the answer is read back from the master. The standard
// functions are thus answered by an implementation that nobody here wrote.

#include <QByteArray>
#include <QString>

#include <modbus.h>

class ModbusPtySlave
{
public:
    ModbusPtySlave() = default;
    ~ModbusPtySlave();
    ModbusPtySlave(const ModbusPtySlave &) = delete;
    ModbusPtySlave &operator=(const ModbusPtySlave &) = delete;

    // Holding registers 0..holdingCount-1 and input registers 0..inputCount-1.
    bool Open(int slaveAddress, int holdingCount, int inputCount, QString &error);

    quint16 *HoldingRegisters() const { return mapping->tab_registers; }
    quint16 *InputRegisters() const { return mapping->tab_input_registers; }

    // Hands one frame to libmodbus; false when it does not take it as a request
    // to this slave (wrong address, broken CRC, incomplete frame).
    bool Indication(const QByteArray &frame);
    // libmodbus's answer to the last request taken, on the register mapping.
    QByteArray Reply();
    // libmodbus's exception answer to the last request taken.
    QByteArray ReplyException(int exceptionCode);

private:
    // The answer libmodbus wrote, read back from the master side.
    QByteArray ReadAnswer();

    int master = -1;
    modbus_t *context = nullptr;
    modbus_mapping_t *mapping = nullptr;
    quint8 request[MODBUS_RTU_MAX_ADU_LENGTH] = {};
    int requestLength = 0;
};
