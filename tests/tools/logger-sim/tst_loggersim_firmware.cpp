// The simulated logger firmware behind the SRAM, in-process: which requests
// libmodbus and the vendor handler answer, refuse or ignore, and what the
// writes do to the logger.

#include "LoggerFirmware.h"
#include "LoggerMemory.h"
#include "Scenario.h"

#include "base/Crc16.h"

#include <QtTest>

using namespace LoggerSim;

namespace {

// Drives LoggerFirmware by direct calls, with no reader or tag between. A scenario text becomes a
// LoggerMemory and a firmware on top of it, a request goes in as an SRAM packet, and the
// FirmwareAnswer that comes back holds a kind, a delay and a packet. Register requests are
// answered with a framed Modbus packet, archive and statistics quarters with raw bytes. Every
// test, and every row of answers, starts a new logger, so writes and exchange counts do not carry
// over. The fault tests append a [faults] section to this text.
const QString WaitingLogger =
    QStringLiteral("[logger]\nmodel = 12\nserial = 204517\nstatus = waiting memory-ok\n"
                   "[session]\nvalues = 5*10\n");

// Modbus RTU sends the CRC low byte first. AnswerFrame uses the same function to check what comes
// back.
QByteArray WithCrc(const QByteArray &frame)
{
    const quint16 crc = Crc16::Modbus(frame);
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

// The frame an SRAM answer packet carries, with its CRC checked and removed;
// "silent" when the SRAM still holds the request.
QByteArray AnswerFrame(const FirmwareAnswer &answer)
{
    if (answer.kind == FirmwareAnswer::Kind::Silent)
        return "silent";
    // Byte 0 of the packet is the frame's length with its CRC. The cast keeps a length above 127
    // from turning negative where char is signed.
    const int length = quint8(answer.packet[0]);
    const QByteArray frame = answer.packet.mid(1, length);
    // The CRC is checked by computing it again over the frame without its last two bytes. A
    // mismatch comes back as plain text, which no expected frame equals.
    return WithCrc(frame.left(length - 2)) == frame ? frame.left(length - 2) : QByteArray("bad CRC");
}

struct SimulatedLogger
{
    explicit SimulatedLogger(const QString &text)
    {
        QString error;
        // A text that does not parse is a mistake in the test itself, so the whole run stops
        // instead of going on with a half-filled logger.
        if (!ParseScenario(text, scenario, error))
            qFatal("%s", qPrintable(error));
        memory.reset(new LoggerMemory(scenario));
        firmware.reset(new LoggerFirmware(*memory, scenario.faults));
        if (!firmware->Start(error))
            qFatal("%s", qPrintable(error));
    }
    FirmwareAnswer Send(const QByteArray &frame)
    {
        return firmware->PacketWritten(LoggerFirmware::FramePacket(frame));
    }

    // The order matters: members are destroyed in reverse, so the firmware goes before the memory
    // and the scenario it was built from.
    Scenario scenario;
    std::unique_ptr<LoggerMemory> memory;
    std::unique_ptr<LoggerFirmware> firmware;
};

} // namespace

class TestLoggerSimFirmware : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void answersTheStateRead();
    void writesChangeTheLogger();
    void answersQuartersRaw();
    void faultsFollowTheExchangeCount();
    void busyQuarterOnce();
};

void TestLoggerSimFirmware::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // without CRC

    // fromHex skips the spaces in these strings. The answers are given without CRC and may be just
    // the beginning of the frame.
    const auto row = [](const char *name, const char *request, const char *answer) {
        QTest::newRow(name) << WithCrc(QByteArray::fromHex(request)) << QByteArray::fromHex(answer);
    };
    // Slave F7, function 03, 0x10 registers from 0x0064. 16 registers of two bytes make the byte
    // count 0x20.
    row("settings, first chunk", "F703006400 10", "F70320");
    row("factory image", "F70303EC000A", "F70314");
    // A refusal sets the top bit of the function code, 03 to 83, and gives a reason: 01 for an
    // unknown function, 02 for an address that cannot be served.
    row("holding register outside the map", "F70300320002", "F78302");
    row("settings past the alarm image", "F703006400 82", "F78302");
    row("clock cannot be read", "F703000A0002", "F78302");
    // 0x17 registers is one more than the 0x16 of the full state read, and the request is refused
    // as a whole.
    row("input registers past the state", "F70400000017", "F78402");
    row("unknown function", "F70500000000", "F78501");
    // Quarters are numbered through, four to a block, so 0x10 is the first quarter of block 4. The
    // single session of ten values does not reach that far.
    row("archive quarter where nothing is", "F720001000 20", "F7A002");
    row("statistics quarter where nothing is", "F721000800 20", "F7A102");
    // The right CRC ends in 52, as in the state read further down. A damaged request gets no
    // answer at all, not even a refusal.
    QTest::newRow("broken CRC") << QByteArray::fromHex("F7040000001665 53") << QByteArray("silent");
    QTest::newRow("another slave") << WithCrc(QByteArray::fromHex("0104000000 16")) << QByteArray("silent");
}

void TestLoggerSimFirmware::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    SimulatedLogger logger(WaitingLogger);
    const QByteArray got = AnswerFrame(logger.Send(request));
    // Only the expected beginning is compared, so the rows need not spell out register contents.
    QCOMPARE(got.left(answer.size()), answer);
}

void TestLoggerSimFirmware::answersTheStateRead()
{
    SimulatedLogger logger(WaitingLogger);
    const FirmwareAnswer answer = logger.Send(QByteArray::fromHex("F70400000016 6552"));
    QCOMPARE(answer.kind, FirmwareAnswer::Kind::Packet);
    QCOMPARE(answer.packet.size(), 64);
    // 0x31 is 49: three bytes of header, 44 of data for 22 registers, and two of CRC.
    QCOMPARE(quint8(answer.packet[0]), quint8(0x31));
    const QByteArray frame = AnswerFrame(answer);
    QCOMPARE(frame.left(3), QByteArray::fromHex("F7042C"));
    // Each 32-bit word most significant byte first: model 12, then the version, then serial 204517.
    QCOMPARE(frame.mid(3, 4), QByteArray::fromHex("0000000C"));
    QCOMPARE(frame.mid(11, 4), QByteArray::fromHex("00031EE5"));
}

void TestLoggerSimFirmware::writesChangeTheLogger()
{
    SimulatedLogger logger(WaitingLogger);
    const auto write = [&](const char *hex) {
        return AnswerFrame(logger.Send(WithCrc(QByteArray::fromHex(hex))));
    };

    QCOMPARE(write("F710000A00020467856432"), QByteArray::fromHex("F710000A0002"));
    // The subtraction is unsigned. A clock up to 4 s past the written time passes, and one before
    // it wraps to a huge number and fails.
    QCOMPARE(logger.memory->State().time - 0x67856432u < 5u, true);
    QCOMPARE(logger.memory->State().status, quint8(0x71)); // configured, clock set

    // Register 0x3F4 lies 8 registers into the factory image that starts at 0x3EC. 0x0001E240 is
    // 123456.
    QCOMPARE(write("F71003F40002040001E240"), QByteArray::fromHex("F71003F40002"));
    QCOMPARE(logger.memory->State().serial, quint32(123456)); // the factory image's serial

    QCOMPARE(write("F71003E800020400000001"), QByteArray::fromHex("F71003E80002"));
    QCOMPARE(logger.memory->State().status & VialtoDataStruct::StatusModeMask, 0);

    // Company text: word 0 = bytes 0..3 "ABCD" travel as "DCBA".
    QCOMPARE(write("F7100064000204444342 41"), QByteArray::fromHex("F71000640002"));
    QCOMPARE(QByteArray(logger.memory->Settings().company, 4), QByteArray("ABCD"));

    QCOMPARE(write("F7100002000204000000 01"), QByteArray::fromHex("F79002")); // not on the map
}

void TestLoggerSimFirmware::answersQuartersRaw()
{
    SimulatedLogger logger(WaitingLogger);
    const QByteArray data = logger.Send(WithCrc(QByteArray::fromHex("F72000030020"))).packet;
    // A quarter travels as its bare 64 bytes, without length byte or CRC, so the packet is
    // compared with the memory directly.
    QCOMPARE(data, *logger.memory->Quarter(MemoryArea::Archive, 3));
    const QByteArray statistics = logger.Send(WithCrc(QByteArray::fromHex("F72100030020"))).packet;
    QCOMPARE(statistics, *logger.memory->Quarter(MemoryArea::Statistics, 3));
    // Quarter 3 is the last of its block, so byte 60 here is byte 252 of the block.
    QCOMPARE(quint8(statistics[60]) & 0x0F, 1); // the tag of a statistics block
}

void TestLoggerSimFirmware::faultsFollowTheExchangeCount()
{
    // Each number says how many exchanges must be over before the fault shows. The faults strike
    // in the order of these counts, not in the order of the lines.
    SimulatedLogger logger(WaitingLogger +
                           QStringLiteral("[faults]\nbusy-after = 3\nlate-answer = 40 after 1\n"
                                          "leave-after = 2\nsilent-after = 4\n"));
    const QByteArray stateRead = QByteArray::fromHex("F704000000166552");
    const FirmwareAnswer first = logger.Send(stateRead);
    QCOMPARE(first.delayMs, 0);
    QCOMPARE(logger.Send(stateRead).delayMs, 40);
    // The card leaves after two exchanges, once. This request is not counted, so the next one is
    // the third exchange and is answered normally.
    QCOMPARE(logger.Send(stateRead).kind, FirmwareAnswer::Kind::LeaveField);
    QCOMPARE(AnswerFrame(logger.Send(stateRead)).left(3),
             QByteArray::fromHex("F704 2C")); // the third exchange
    // With three exchanges over, the logger answers busy, code 06. That refusal counts as the
    // fourth, after which silence begins.
    QCOMPARE(AnswerFrame(logger.Send(stateRead)), QByteArray::fromHex("F78406"));
    QCOMPARE(AnswerFrame(logger.Send(stateRead)), QByteArray("silent"));
}

// A quarter named busy is refused the first time only; the other area's same quarter is not.
void TestLoggerSimFirmware::busyQuarterOnce()
{
    SimulatedLogger logger(WaitingLogger + QStringLiteral("[faults]\nbusy = archive 2\n"));
    const auto quarter = [&](const char *request) {
        return logger.Send(WithCrc(QByteArray::fromHex(request))).packet;
    };
    QCOMPARE(quarter("F72100020020"), *logger.memory->Quarter(MemoryArea::Statistics, 2));
    QCOMPARE(quarter("F72000010020"), *logger.memory->Quarter(MemoryArea::Archive, 1));
    // The refusal is a framed Modbus packet even though the data of a quarter is raw, so the
    // expected bytes are framed too.
    QCOMPARE(quarter("F72000020020"), LoggerFirmware::FramePacket(WithCrc(QByteArray::fromHex("F7A006"))));
    QCOMPARE(quarter("F72000020020"), *logger.memory->Quarter(MemoryArea::Archive, 2));
}

QTEST_MAIN(TestLoggerSimFirmware)
#include "tst_loggersim_firmware.moc"
