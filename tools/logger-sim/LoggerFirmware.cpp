/*
 * Turns each packet written to the SRAM into an answer, with PacketWritten as the entry point. It
 * counts the exchange, applies the scenario's faults in a fixed order and sends the frame to
 * ModbusAnswer or VendorAnswer by its function code. The Modbus path copies the logger's memory
 * into the slave's registers before each reply and copies a write back afterwards, so LoggerMemory
 * remains the owner of the data; the vendor path reads quarters straight from it. Start has to
 * succeed before Modbus frames can be answered, because it opens the slave.
 */
#include "LoggerFirmware.h"

#include "base/Crc16.h"
#include "model/ModelCodes.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace LoggerSim {
namespace {

using RegisterMap::Area;

// The holding registers reach up to the end of the factory image.
constexpr int HoldingCount = RegisterMap::Factory.start + RegisterMap::Factory.count;
constexpr int InputCount = RegisterMap::State.count;

constexpr int MinFrameSize = 4; // address, function, CRC
constexpr quint8 ExceptionBit = 0x80;
constexpr int IllegalFunction = 1;
constexpr int IllegalDataAddress = 2;
constexpr int SlaveBusy = 6;

// A 32-bit word travels as two registers, high half first.
void ImageToRegisters(const void *image, int bytes, quint16 *registers)
{
    const auto *data = static_cast<const uchar *>(image);
    for (int k = 0; k < bytes / 4; ++k) {
        // The image is little-endian on any host: bytes 78 56 34 12 make the word 0x12345678,
        // which goes out as registers 0x1234 and 0x5678.
        const quint32 word = qFromLittleEndian<quint32>(data + 4 * k);
        registers[2 * k] = quint16(word >> 16);
        registers[2 * k + 1] = quint16(word & 0xFFFF);
    }
}

void RegistersToImage(const quint16 *registers, int bytes, void *image)
{
    auto *data = static_cast<uchar *>(image);
    for (int k = 0; k < bytes / 4; ++k)
        qToLittleEndian<quint32>(quint32(registers[2 * k]) << 16 | registers[2 * k + 1], data + 4 * k);
}

quint32 RegisterWord(const quint16 *registers)
{
    return quint32(registers[0]) << 16 | registers[1];
}

bool Overlaps(int start, int count, const Area &area)
{
    // Both ranges exclude their end, so neighbours do not overlap: an area of 4 registers from 10
    // ends before a write that starts at 14.
    return start < area.start + area.count && area.start < start + count;
}

bool Contains(const Area &area, int start, int count)
{
    return start >= area.start && start + count <= area.start + area.count;
}

bool FrameIntact(const QByteArray &frame)
{
    // The frame must hold at least the two CRC bytes and the address; PacketWritten ensures this
    // by refusing lengths below MinFrameSize. The CRC travels low byte first.
    const int body = frame.size() - 2;
    const quint16 crc = quint16(quint8(frame[body])) | quint16(quint8(frame[body + 1])) << 8;
    return quint8(frame[0]) == RegisterMap::SlaveAddress && Crc16::Modbus(frame.left(body)) == crc;
}

QByteArray ExceptionFrame(quint8 function, int code)
{
    QByteArray frame;
    frame.append(char(RegisterMap::SlaveAddress)).append(char(function | ExceptionBit)).append(char(code));
    const quint16 crc = Crc16::Modbus(frame);
    return frame.append(char(crc & 0xFF)).append(char(crc >> 8));
}

int RegisterField(const QByteArray &frame, int offset)
{
    return quint8(frame[offset]) << 8 | quint8(frame[offset + 1]);
}

} // namespace

LoggerFirmware::LoggerFirmware(LoggerMemory &memory, const Faults &faults)
    : memory(memory), faults(faults), archiveBusy(faults.archiveBusyQuarters),
      statisticsBusy(faults.statisticsBusyQuarters)
{
}

bool LoggerFirmware::Start(QString &error)
{
    return slave.Open(RegisterMap::SlaveAddress, HoldingCount, InputCount, error);
}

QByteArray LoggerFirmware::FramePacket(const QByteArray &frame)
{
    // The result is SramSize bytes long whatever the frame: a 5-byte exception becomes 05, the
    // frame and zeros. An empty frame gives a packet of zeros, which is not an empty packet, so
    // PacketWritten still treats it as an answer.
    QByteArray packet(1, char(frame.size()));
    packet.append(frame);
    return packet.leftJustified(SramSize, '\0', true);
}

FirmwareAnswer LoggerFirmware::PacketWritten(const QByteArray &packet)
{
    FirmwareAnswer answer;
    // The counter has not moved yet, so leaveAfter = 2 lets two exchanges finish and leaves on the
    // third. Leaving does not count as an exchange, so without hasLeft the comparison would hold
    // again on each later packet.
    if (!hasLeft && faults.leaveAfter >= 0 && exchanges == faults.leaveAfter) {
        hasLeft = true;
        answer.kind = FirmwareAnswer::Kind::LeaveField;
        return answer;
    }
    const int exchange = ++exchanges;
    // Exchanges count from 1: silentAfter = 3 still answers the first three, 0 silences the logger
    // from the start and a negative value turns the fault off.
    if (faults.silentAfter >= 0 && exchange > faults.silentAfter)
        return answer;
    const int length = packet.isEmpty() ? 0 : quint8(packet[0]);
    // The length byte takes one place itself, so the longest frame is SramSize - 1 bytes. Anything
    // outside the range is met with silence, and so Answer can rely on the function byte being
    // there.
    if (length < MinFrameSize || length >= SramSize)
        return answer;
    answer.packet = Answer(packet.mid(1, length), faults.busyAfter >= 0 && exchange > faults.busyAfter);
    if (answer.packet.isEmpty())
        return answer;
    // The packet holds the length, then the slave address, then the function, hence index 2. The
    // request decides, because a raw quarter in the answer has no function byte to look at.
    const bool framed = IsModbusFunction(quint8(packet[2]));
    if (framed && faults.badCrcAfter >= 0 && exchange > faults.badCrcAfter)
        BreakFrameCrc(answer.packet);
    // Noise replaces the whole packet and therefore overrides a broken CRC. A request that got no
    // answer has already returned above and stays silent.
    if (faults.garbageAfter >= 0 && exchange > faults.garbageAfter)
        answer.packet = Noise(exchange);
    answer.kind = FirmwareAnswer::Kind::Packet;
    // There is no check for a negative threshold here: with lateAfter at 0 or below, each exchange
    // gets the delay, and lateAnswerMs alone decides whether it is noticeable.
    if (exchange > faults.lateAfter)
        answer.delayMs = faults.lateAnswerMs;
    return answer;
}

// The raw 64 bytes of a quarter have no frame, so only Modbus answers can carry a wrong CRC.
bool LoggerFirmware::IsModbusFunction(quint8 function)
{
    return function == RegisterMap::ReadHoldingRegisters || function == RegisterMap::ReadInputRegisters ||
           function == RegisterMap::WriteMultipleRegisters;
}

// The answer packet's first byte is its frame length; the last CRC byte gets flipped.
void LoggerFirmware::BreakFrameCrc(QByteArray &packet)
{
    const int length = quint8(packet[0]);
    // The frame starts at index 1, so its last byte sits at index length: for a 5-byte frame that
    // is packet[5]. The bounds keep the index inside the packet and skip one without a frame.
    if (length >= MinFrameSize && length < SramSize)
        packet[length] = char(packet[length] ^ 0xFF);
}

// The same noise for the same exchange, so that a failing run can be repeated.
QByteArray LoggerFirmware::Noise(int exchange)
{
    QRandomGenerator generator{quint32(exchange)};
    QByteArray noise(SramSize, '\0');
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    return noise;
}

QByteArray LoggerFirmware::Answer(const QByteArray &frame, bool busy)
{
    if (IsModbusFunction(quint8(frame[1])))
        return ModbusAnswer(frame, busy);
    return VendorAnswer(frame, busy);
}

QByteArray LoggerFirmware::ModbusAnswer(const QByteArray &frame, bool busy)
{
    // Must come first, because Reply and ReplyException answer the request that Indication stored.
    // A frame libmodbus does not accept, such as one with a wrong CRC or for another address, ends
    // in silence.
    if (!slave.Indication(frame))
        return {};
    const quint8 function = quint8(frame[1]);
    const int start = RegisterField(frame, 2);
    const int count = RegisterField(frame, 4);
    if (busy)
        return FramePacket(slave.ReplyException(SlaveBusy));
    // Ranges of input registers are left to libmodbus, which checks them against its mapping. The
    // holding mapping also spans the gaps between areas, so those have to be refused here.
    if (function != RegisterMap::ReadInputRegisters && !HoldingRangeExists(function, start, count))
        return FramePacket(slave.ReplyException(IllegalDataAddress));
    // Needed before writes as well as reads: TakeWrite copies a whole area back, so the registers
    // the request does not touch must already hold current values.
    LoadRegisters();
    const QByteArray reply = slave.Reply();
    // Only after Reply, since that call is what stores the written values in the slave's
    // registers.
    if (function == RegisterMap::WriteMultipleRegisters)
        TakeWrite(start, count);
    return FramePacket(reply);
}

QByteArray LoggerFirmware::VendorAnswer(const QByteArray &frame, bool busy)
{
    // This path bypasses libmodbus, so the address and CRC are checked here, with the same silence
    // on a mismatch.
    if (!FrameIntact(frame))
        return {};
    const quint8 function = quint8(frame[1]);
    if (function != RegisterMap::ReadArchiveQuarter && function != RegisterMap::ReadStatisticsQuarter)
        return FramePacket(ExceptionFrame(function, IllegalFunction));
    const bool archive = function == RegisterMap::ReadArchiveQuarter;
    const quint32 quarter = quint32(RegisterField(frame, 2));
    // remove() reports whether the quarter was listed and takes it off the list, so a listed
    // quarter is refused once and a repeated request gets through. While busy is set, the list is
    // not touched.
    if (busy || (archive ? archiveBusy : statisticsBusy).remove(quarter))
        return FramePacket(ExceptionFrame(function, SlaveBusy));
    const QSet<quint32> &refused =
        archive ? faults.archiveExceptionQuarters : faults.statisticsExceptionQuarters;
    const std::optional<QByteArray> bytes =
        memory.Quarter(archive ? MemoryArea::Archive : MemoryArea::Statistics, quarter);
    if (!bytes || refused.contains(quarter))
        return FramePacket(ExceptionFrame(function, IllegalDataAddress));
    return *bytes; // raw, without Modbus framing
}

bool LoggerFirmware::HoldingRangeExists(quint8 function, int start, int count) const
{
    const std::optional<Area> settings = RegisterMap::SettingsArea(memory.Model());
    // The range has to lie wholly inside one area; a request that runs from one area into another
    // is refused.
    if ((settings && Contains(*settings, start, count)) || Contains(RegisterMap::Factory, start, count))
        return true;
    // The clock and the command word can only be written.
    return function == RegisterMap::WriteMultipleRegisters &&
           (Contains(RegisterMap::Clock, start, count) || Contains(RegisterMap::Command, start, count));
}

// The settings area holds the settings image, or the thermometer's patient record.
void *LoggerFirmware::SettingsImage()
{
    VialtoDataStruct::SettingsStruct::TSettings &settings = memory.Settings();
    return memory.Model() == ModelThermometer ? static_cast<void *>(&settings.patient) : &settings;
}

void LoggerFirmware::LoadRegisters()
{
    quint16 *holding = slave.HoldingRegisters();
    // Taken once, so that the state image and the clock registers show the same time.
    const VialtoDataStruct::StateStruct state = memory.State();
    ImageToRegisters(&state, sizeof state, slave.InputRegisters() + RegisterMap::State.start);
    if (const std::optional<Area> settings = RegisterMap::SettingsArea(memory.Model()))
        ImageToRegisters(SettingsImage(), settings->count * 2, holding + settings->start);
    ImageToRegisters(&memory.Factory(), sizeof(TManufactureSettings), holding + RegisterMap::Factory.start);
    ImageToRegisters(&state.time, sizeof state.time, holding + RegisterMap::Clock.start);
    // Cleared before each request, so that TakeWrite finds the storage mode command only if this
    // very request wrote it.
    holding[RegisterMap::Command.start] = holding[RegisterMap::Command.start + 1] = 0;
}

void LoggerFirmware::TakeWrite(int start, int count)
{
    const quint16 *holding = slave.HoldingRegisters();
    const std::optional<Area> settings = RegisterMap::SettingsArea(memory.Model());
    if (settings && Overlaps(start, count, *settings) && faults.forgetSettings) {
        // Read back, the registers hold the settings from before the write.
        ImageToRegisters(SettingsImage(), settings->count * 2, slave.HoldingRegisters() + settings->start);
    } else if (settings && Overlaps(start, count, *settings)) {
        RegistersToImage(holding + settings->start, settings->count * 2, SettingsImage());
        memory.SettingsWritten();
    }
    if (Overlaps(start, count, RegisterMap::Factory)) {
        RegistersToImage(holding + RegisterMap::Factory.start, sizeof(TManufactureSettings),
                         &memory.Factory());
        memory.FactoryWritten();
    }
    if (Overlaps(start, count, RegisterMap::Clock))
        memory.ClockWritten(RegisterWord(holding + RegisterMap::Clock.start));
    if (Overlaps(start, count, RegisterMap::Command) &&
        RegisterWord(holding + RegisterMap::Command.start) == RegisterMap::CommandStorageMode)
        memory.StorageModeOrdered();
}

} // namespace LoggerSim
