/*
 * Stands in for the logger's microcontroller: the constructor hooks Answer into the tag, which
 * calls it with each packet written to its SRAM. Answer notes the frame, tries the raw quarter
 * reads, and otherwise has Reply build a Modbus answer from the images. The images are public
 * fields, so a test fills them before a request and inspects them after a write. Two helpers
 * convert between the structs in memory and the register order on the wire.
 */
#include "FakeLoggerFirmware.h"

#include "base/Crc16.h"
#include "model/ModelCodes.h"
#include "model/RegisterMap.h"

namespace {
constexpr quint8 slaveAddress = RegisterMap::SlaveAddress;
constexpr quint16 settingsFirstRegister = RegisterMap::SettingsStart;
constexpr quint16 factoryFirstRegister = RegisterMap::Factory.start;

// The image as registers: every 32-bit word most significant byte first.
template <class T> QByteArray RegisterBytes(const T &image)
{
    // Taking byte 3 first puts the high half first only on a little-endian host: 0x11223344 lies
    // in memory as 44 33 22 11 and leaves as registers 0x1122 and 0x3344.
    const auto *bytes = reinterpret_cast<const char *>(&image);
    QByteArray registers;
    for (size_t word = 0; word + 4 <= sizeof image; word += 4)
        for (int i = 3; i >= 0; --i)
            registers.append(bytes[word + i]);
    return registers;
}

// The inverse of RegisterBytes, starting byteOffset bytes into the image; words line up only when
// that is a multiple of 4. The loop also stops at the end of the image, so a longer write cannot
// overrun the struct.
template <class T> void StoreRegisterBytes(T &image, int byteOffset, const QByteArray &registers)
{
    auto *bytes = reinterpret_cast<char *>(&image);
    for (int i = 0; i + 4 <= registers.size() && byteOffset + i + 4 <= int(sizeof image); i += 4)
        for (int b = 0; b < 4; ++b)
            bytes[byteOffset + i + b] = registers.at(i + 3 - b);
}

QByteArray Sealed(QByteArray frame)
{
    // Modbus RTU sends the CRC low byte first, unlike register values: 0x1234 goes out as 34 12.
    const quint16 crc = Crc16::Modbus(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    QByteArray array;
    for (quint8 byte : bytes)
        array.append(char(byte));
    return array;
}

QByteArray Exception(quint8 function, quint8 code)
{
    return Sealed(Bytes({slaveAddress, quint8(function | 0x80), code}));
}
} // namespace

FakeLoggerFirmware::FakeLoggerFirmware(FakeNtagTag &tag) : tag(tag)
{
    // The hook holds this object's address, so the destructor must clear it, and the tag must
    // outlive the logger.
    tag.logger = [this](const QByteArray &written) { return Answer(written); };
}

FakeLoggerFirmware::~FakeLoggerFirmware()
{
    tag.logger = nullptr;
}

int FakeLoggerFirmware::Count(quint8 function) const
{
    int count = 0;
    for (const QByteArray &frame : requests)
        count += frame.size() > 1 && quint8(frame.at(1)) == function;
    return count;
}

QByteArray FakeLoggerFirmware::Answer(const QByteArray &written)
{
    const int length = quint8(written.at(0));
    const QByteArray frame = written.mid(1, length);
    requests << frame;
    if (silent)
        return QByteArray();
    // A quarter fills the whole SRAM packet, so it goes out without length byte or CRC. An empty
    // result means the frame is left to Reply.
    const QByteArray quarter = QuarterAnswer(frame);
    if (!quarter.isEmpty())
        return quarter;
    const QByteArray reply = Reply(frame);
    return char(reply.size()) + reply;
}

QByteArray FakeLoggerFirmware::QuarterAnswer(const QByteArray &frame) const
{
    if (frame.size() < 8 || quint8(frame.at(0)) != slaveAddress)
        return QByteArray();
    const quint8 function = quint8(frame.at(1));
    const QVector<ArcBlock> *blocks = function == RegisterMap::ReadArchiveQuarter      ? &archive
                                      : function == RegisterMap::ReadStatisticsQuarter ? &statistics
                                                                                       : nullptr;
    if (!blocks || blocks->isEmpty())
        return QByteArray();
    // Quarters are numbered through all blocks, high byte first: 01 02 is quarter 258. The
    // quotient picks the block, the remainder the place in it.
    const quint32 quarter = quint32(quint8(frame.at(2)) << 8 | quint8(frame.at(3)));
    const quint32 block = quarter / ArcQuartersPerBlock;
    if (block >= quint32(blocks->size())) {
        const QByteArray reply = Exception(function, 2);
        return char(reply.size()) + reply;
    }
    const char *bytes = reinterpret_cast<const char *>(&blocks->at(int(block)));
    return QByteArray(bytes + quarter % ArcQuartersPerBlock * ArcQuarterSize, ArcQuarterSize);
}

QByteArray FakeLoggerFirmware::Reply(const QByteArray &frame)
{
    // Eight bytes are the address, the function, two 16-bit fields and the CRC.
    if (frame.size() < 8 || quint8(frame.at(0)) != slaveAddress)
        return QByteArray();
    const quint8 function = quint8(frame.at(1));
    const quint16 first = quint16(quint8(frame.at(2)) << 8 | quint8(frame.at(3)));
    const quint16 count = quint16(quint8(frame.at(4)) << 8 | quint8(frame.at(5)));

    auto readReply = [&](const QByteArray &registers, quint16 base) {
        // Registers are two bytes wide: register 102 with base 100 starts at byte 4.
        const int offset = 2 * (first - base);
        if (first < base || offset + 2 * count > registers.size())
            return Exception(function, 2);
        return Sealed(Bytes({slaveAddress, function, quint8(2 * count)}) + registers.mid(offset, 2 * count));
    };
    if (function == 4)
        return readReply(RegisterBytes(state), 0);
    const bool thermometer = state.model == ModelThermometer;
    if (function == 3) {
        // The factory image has the higher start and is tested first, because each test is only a
        // lower bound.
        if (first >= factoryFirstRegister)
            return readReply(RegisterBytes(factory), factoryFirstRegister);
        return thermometer ? readReply(RegisterBytes(settings.patient), settingsFirstRegister)
                           : readReply(RegisterBytes(settings), settingsFirstRegister);
    }
    if (function == 16) {
        const QByteArray registers = frame.mid(7, quint8(frame.at(6)));
        if (first == RegisterMap::Command.start)
            StoreRegisterBytes(command, 0, registers);
        else if (first >= factoryFirstRegister)
            StoreRegisterBytes(factory, 2 * (first - factoryFirstRegister), registers);
        else if (first >= settingsFirstRegister && thermometer)
            StoreRegisterBytes(settings.patient, 2 * (first - settingsFirstRegister), registers);
        else if (first >= settingsFirstRegister)
            StoreRegisterBytes(settings, 2 * (first - settingsFirstRegister), registers);
        else if (first == RegisterMap::Clock.start)
            StoreRegisterBytes(clock, 0, registers);
        // The acknowledgement repeats address, function, first register and count, also for
        // registers that are kept nowhere.
        return Sealed(frame.left(6));
    }
    return Exception(function, 1);
}
