// Our frames against an independent Modbus implementation: a libmodbus RTU
// slave on the far end of a pseudo-terminal checks every request we send
// (address, CRC, lengths) and its answers must parse to its registers.

#include "ScriptedDevice.h"
#include "ScriptedTransport.h"
#include "TestSupport.h"
#include "modbus/ModbusClient.h"

#include <QTest>
#include <QVector>

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {
constexpr int SlaveAddress = 247;
constexpr int HoldingRegisters = 1100;
constexpr int InputRegisters = 100;

quint16 HoldingValue(int reg)
{
    return quint16(0x1000 + 7 * reg);
}

quint16 InputValue(int reg)
{
    return quint16(0x8000 | (reg * 3));
}

// A libmodbus RTU slave on the slave side of a pty pair; requests are written
// into the master side and its answer read back from there.
class LibmodbusSlave
{
public:
    LibmodbusSlave()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        context = modbus_new_rtu(ptsname(master), 19200, 'N', 8, 1);
        if (!context || modbus_set_slave(context, SlaveAddress) != 0 || modbus_connect(context) != 0)
            return;
        mapping = modbus_mapping_new(0, 0, HoldingRegisters, InputRegisters);
        if (!mapping)
            return;
        for (int r = 0; r < HoldingRegisters; ++r)
            mapping->tab_registers[r] = HoldingValue(r);
        for (int r = 0; r < InputRegisters; ++r)
            mapping->tab_input_registers[r] = InputValue(r);
        ready = true;
    }
    ~LibmodbusSlave()
    {
        if (mapping)
            modbus_mapping_free(mapping);
        if (context) {
            modbus_close(context);
            modbus_free(context);
        }
        if (master >= 0)
            close(master);
    }
    LibmodbusSlave(const LibmodbusSlave &) = delete;
    LibmodbusSlave &operator=(const LibmodbusSlave &) = delete;

    // Hands one request frame to libmodbus and returns its answer (empty when it refused the frame).
    QByteArray Serve(const QByteArray &frame)
    {
        ++requests;
        if (write(master, frame.constData(), size_t(frame.size())) != frame.size())
            return {};
        uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
        const int length = modbus_receive(context, request);
        if (length <= 0 || modbus_reply(context, request, length, mapping) < 0)
            return {};
        ++accepted;
        return ReadAnswer();
    }

    bool ready = false;
    int requests = 0;
    int accepted = 0;
    modbus_mapping_t *mapping = nullptr;

private:
    // The tty layer passes the answer on in pieces; read until it has been quiet a moment.
    QByteArray ReadAnswer()
    {
        QByteArray answer;
        int waitMs = 1000;
        pollfd readable{master, POLLIN, 0};
        while (poll(&readable, 1, waitMs) > 0) {
            char bytes[256];
            const ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0)
                break;
            answer.append(bytes, int(got));
            waitMs = 50;
        }
        return answer;
    }

    int master = -1;
    modbus_t *context = nullptr;
};

// Unwraps pass-through packets for the slave and wraps its answer again, as the logger's firmware does.
ScriptedDevice::Responder Through(LibmodbusSlave &slave, int packetSize)
{
    return [&slave, packetSize](const QByteArray &written) {
        if (packetSize == 0)
            return slave.Serve(written);
        const QByteArray answer = slave.Serve(written.mid(1, quint8(written.at(0))));
        QByteArray packet = char(answer.size()) + answer;
        packet.append(packetSize - packet.size(), '\0');
        return packet;
    };
}

quint32 Word(quint16 high, quint16 low)
{
    return quint32(high) << 16 | low;
}
} // namespace

class TestModbusLibmodbus : public QObject
{
    Q_OBJECT
    ModbusClient::TDevice link; // address 247
    std::unique_ptr<LibmodbusSlave> slave;
    std::unique_ptr<ScriptedDevice> device;
    std::unique_ptr<ScriptedTransport> client;

    // False when no libmodbus slave could be started; the caller skips or fails.
    bool Connect(int packetSize)
    {
        slave = std::make_unique<LibmodbusSlave>();
        if (!slave->ready)
            return false;
        device = std::make_unique<ScriptedDevice>();
        device->SetResponder(Through(*slave, packetSize));
        client = std::make_unique<ScriptedTransport>(device.get());
        return true;
    }

private slots:
    void cleanup()
    {
        client.reset();
        device.reset();
        slave.reset();
    }

    void readsHoldingRegistersInChunks_data()
    {
        QTest::addColumn<int>("packetSize");
        QTest::newRow("in pass-through packets") << 64;
        QTest::newRow("plain frames") << 0;
    }
    void readsHoldingRegistersInChunks()
    {
        QFETCH(int, packetSize);
        REQUIRE_REAL_COMPONENT(Connect(packetSize),
                               "cannot start a libmodbus RTU slave on a pseudo-terminal");
        // The settings image of the basic model: 240 bytes from register 100, 16 registers at a time.
        QVector<quint32> data(60);
        ModbusClient::TRequest request(&link, data.data(), 240, 3, 100, 16, 1,
                                       quint8(packetSize));

        QCOMPARE(client->Transaction(&request), 0u);
        QCOMPARE(slave->accepted, 8);
        for (int k = 0; k < data.size(); ++k)
            QCOMPARE(data[k], Word(HoldingValue(100 + 2 * k), HoldingValue(101 + 2 * k)));
    }

    void readsStateInputRegisters()
    {
        REQUIRE_REAL_COMPONENT(Connect(64), "cannot start a libmodbus RTU slave on a pseudo-terminal");
        QVector<quint32> state(11);
        ModbusClient::TRequest request(&link, state.data(), 44, 4, 0, 22, 1);

        QCOMPARE(client->Transaction(&request), 0u);
        QCOMPARE(slave->accepted, 1);
        for (int k = 0; k < state.size(); ++k)
            QCOMPARE(state[k], Word(InputValue(2 * k), InputValue(2 * k + 1)));
    }

    void writesRegisters_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QVector<quint32>>("words");
        QTest::addColumn<QVector<quint16>>("registers");

        QTest::newRow("write multiple registers") << 16 << QVector<quint32>{0x00000001, 0xA1B2C3D4}
                                                  << QVector<quint16>{0x0000, 0x0001, 0xA1B2, 0xC3D4};
        QTest::newRow("write single register")
            << 6 << QVector<quint32>{0xABCD1234} << QVector<quint16>{0xABCD, HoldingValue(1001)};
    }
    void writesRegisters()
    {
        QFETCH(int, function);
        QFETCH(QVector<quint32>, words);
        QFETCH(QVector<quint16>, registers);
        REQUIRE_REAL_COMPONENT(Connect(64), "cannot start a libmodbus RTU slave on a pseudo-terminal");
        ModbusClient::TRequest request(&link, words.data(), 4 * words.size(), quint8(function), 1000,
                                       quint16(2 * words.size()), 1);

        QCOMPARE(client->Transaction(&request), 0u);
        QCOMPARE(slave->accepted, 1);
        for (int i = 0; i < registers.size(); ++i)
            QCOMPARE(slave->mapping->tab_registers[1000 + i], registers[i]);
    }

    void exceptionReplyGivesItsCode()
    {
        REQUIRE_REAL_COMPONENT(Connect(64), "cannot start a libmodbus RTU slave on a pseudo-terminal");
        // Past the end of the slave's holding registers: libmodbus answers exception 02.
        QVector<quint32> data(8, 0xDEADBEEF);
        ModbusClient::TRequest request(&link, data.data(), 32, 3, HoldingRegisters - 8, 16, 1);

        const uint32_t code = client->Transaction(&request);
        QCOMPARE(code, 2u);
        QCOMPARE(ModbusClient::ErrorText(code), QString("Неверный адрес данных"));
        QCOMPARE(data, QVector<quint32>(8, 0xDEADBEEF));
    }
};

QTEST_GUILESS_MAIN(TestModbusLibmodbus)
#include "tst_modbuslibmodbus.moc"
