/*
 * Turns tag commands into reader frames and checks the shape of what comes back. A command passes
 * through TagExchange, which wraps it, and then through PcscReader::Transmit; the methods above
 * compare the answer's length or content before they hand anything out. ConnectTag has to succeed
 * before any tag command, since it provides both the card handle and the protocol used for
 * sending. Another sector is reached with SectorSelect, and EndSectorAccess must follow before
 * sector 0 is read again.
 */
#include "nfc/NtagDevice.h"

namespace {
// The reader's pseudo-APDUs.
const QByteArray TransparentExchange = QByteArray::fromHex("FFEF0000");
const QByteArray ReaderModeSwitchHeader = QByteArray::fromHex("FFCC000002AC");
const QByteArray ReaderOk = QByteArray::fromHex("9000");
// The reader's answer buffer: a FAST_READ of all 256 pages and two more bytes.
constexpr DWORD AnswerCapacity = 1026;

// Tag commands and answers.
constexpr char GetVersionCommand = '\x60';
constexpr char FastReadCommand = '\x3A';
const QByteArray FastWriteSramHeader = QByteArray::fromHex("A6F0FF");
const QByteArray SectorSelectPacket1 = QByteArray::fromHex("C2FF");
const QByteArray TagAck = QByteArray::fromHex("0A");
// The reader appends two bytes to every data answer of the tag.
constexpr int AnswerTrailer = 2;

// GET_VERSION answer bytes.
constexpr int VersionSize = 8;
constexpr int MajorVersionByte = 4;
constexpr int MinorVersionByte = 5;
constexpr int StorageSizeByte = 6;
constexpr quint8 NtagI2cMajorVersion = 0x02;
constexpr quint8 NtagI2cMinorVersion = 0x01;
constexpr quint8 NtagI2cPlusMinorVersion = 0x02;
constexpr quint8 Storage1k = 0x13;
constexpr quint8 Storage2k = 0x15;

// Both bytes have to match: 02h with 15h is the plus 2k, while a known minor version with another
// storage size stays Unknown. GetVersion still reports success then, so callers must look at the
// type as well as the status.
NtagTagType TagTypeFromVersion(quint8 minorVersion, quint8 storageSize)
{
    if (minorVersion == NtagI2cMinorVersion && storageSize == Storage1k)
        return NtagTagType::I2c1k;
    if (minorVersion == NtagI2cMinorVersion && storageSize == Storage2k)
        return NtagTagType::I2c2k;
    if (minorVersion == NtagI2cPlusMinorVersion && storageSize == Storage1k)
        return NtagTagType::I2cPlus1k;
    if (minorVersion == NtagI2cPlusMinorVersion && storageSize == Storage2k)
        return NtagTagType::I2cPlus2k;
    return NtagTagType::Unknown;
}
} // namespace

bool NtagDevice::FindReader()
{
    QByteArray names;
    bool found = false;
    // The context stays open whether or not the name is listed, so a caller that gives up after a
    // failed search has to call ReleaseReader. An empty name matches nothing.
    if (reader.EstablishContext() == SCARD_S_SUCCESS && reader.ListReaders(names) == SCARD_S_SUCCESS) {
        const QString wanted = reader.ReaderName();
        found = !wanted.isEmpty() && PcscReader::SplitReaderList(names).contains(wanted, Qt::CaseSensitive);
    }
    reader.SetReaderFound(found);
    return found;
}

bool NtagDevice::ReleaseReader()
{
    return reader.ReleaseContext() != SCARD_S_SUCCESS;
}

LONG NtagDevice::ConnectTag(DWORD &activeProtocol)
{
    const LONG status = reader.ConnectExclusive(activeProtocol);
    // Transmit sends with the stored protocol, so the one agreed in this connect must be set
    // before the first command.
    if (status == SCARD_S_SUCCESS)
        reader.SetProtocol(activeProtocol);
    return status;
}

void NtagDevice::DisconnectTag()
{
    reader.SetProtocol(SCARD_PROTOCOL_UNDEFINED);
    reader.Disconnect();
}

LONG NtagDevice::GetVersion(NtagTagType &type)
{
    type = NtagTagType::Unknown;
    QByteArray answer;
    const LONG status = TagExchange(QByteArray(1, GetVersionCommand), answer, AnswerCapacity);
    if (status != SCARD_S_SUCCESS)
        return status;
    // 8 version bytes and the reader's 2 make 10; checking this first keeps the byte indexes below
    // in range.
    if (answer.size() != VersionSize + AnswerTrailer)
        return SCARD_E_COMM_DATA_LOST;
    const auto byte = [&answer](int i) { return static_cast<quint8>(answer[i]); };
    if (byte(MajorVersionByte) != NtagI2cMajorVersion)
        return SCARD_E_UNKNOWN_CARD;
    type = TagTypeFromVersion(byte(MinorVersionByte), byte(StorageSizeByte));
    return SCARD_S_SUCCESS;
}

LONG NtagDevice::FastRead(quint8 first, quint8 last, QByteArray &pages)
{
    if (last < first)
        return SCARD_E_INVALID_PARAMETER;
    QByteArray command(1, FastReadCommand);
    command += static_cast<char>(first);
    command += static_cast<char>(last);
    QByteArray answer;
    const LONG status = TagExchange(command, answer, AnswerCapacity);
    if (status != SCARD_S_SUCCESS)
        return status;
    // The arithmetic is done in int, so 00h to FFh gives 256 pages rather than wrapping to 0. That
    // is 1024 bytes, and with the trailer 1026, which just fills AnswerCapacity. Pages E3h to E4h
    // need an answer of 10 bytes, of which 8 are handed out.
    const int pageBytes = (last - first + 1) * PageSize;
    if (answer.size() != pageBytes + AnswerTrailer)
        return SCARD_E_COMM_DATA_LOST;
    pages = answer.left(pageBytes);
    return SCARD_S_SUCCESS;
}

LONG NtagDevice::WriteSram(const QByteArray &packet)
{
    if (packet.size() != SramSize)
        return SCARD_E_INVALID_PARAMETER;
    QByteArray answer;
    // The header's F0h and FFh are the first and last SRAM page, 16 pages of 4 bytes, which is why
    // only a packet of exactly 64 bytes is accepted.
    const LONG status = TagExchange(FastWriteSramHeader + packet, answer, AnswerCapacity);
    if (status != SCARD_S_SUCCESS)
        return status;
    return answer == TagAck ? SCARD_S_SUCCESS : SCARD_E_COMM_DATA_LOST;
}

LONG NtagDevice::SectorSelect(quint8 sector)
{
    // currentSector is constant at 0, so selecting sector 0 sends nothing and any other sector
    // runs the whole sequence each time.
    if (sector == currentSector)
        return SCARD_S_SUCCESS;
    // The reader must not wait for an answer to packet 2, which the tag acknowledges by silence.
    QByteArray answer;
    LONG status = ReaderModeSwitch(0x01, answer);
    if (status != SCARD_S_SUCCESS)
        return status;
    if (answer != ReaderOk)
        return SCARD_E_COMM_DATA_LOST;
    // Packet 1 announces the sector change and must be acknowledged before packet 2 names the
    // sector.
    status = TagExchange(SectorSelectPacket1, answer, AnswerCapacity);
    if (status != SCARD_S_SUCCESS)
        return status;
    if (answer != TagAck)
        return SCARD_E_COMM_DATA_LOST;
    // For sector 1 this is 01 00 00 00.
    QByteArray packet2(4, '\0');
    packet2[0] = static_cast<char>(sector);
    status = TagExchange(packet2, answer, AnswerCapacity);
    if (status != SCARD_S_SUCCESS)
        return status;
    // Silence shows as a successful exchange with no bytes; any byte here means that the tag did
    // not take the sector.
    return answer.isEmpty() ? SCARD_S_SUCCESS : SCARD_E_COMM_DATA_LOST;
}

LONG NtagDevice::EndSectorAccess()
{
    QByteArray answer;
    // The counterpart of the switch to 01h in SectorSelect. It goes first, so that the exchange
    // after it runs in the other reader mode.
    ReaderModeSwitch(0x00, answer);
    return TagExchange(QByteArray(1, '\0'), answer, 1);
}

LONG NtagDevice::TagExchange(const QByteArray &command, QByteArray &answer, DWORD capacity)
{
    QByteArray frame = TransparentExchange;
    // The frame carries the command's length in one byte, so a command may have at most 255 bytes.
    // A FAST_READ of E3h to E4h goes out as FF EF 00 00 03 3A E3 E4.
    frame += static_cast<char>(command.size());
    frame += command;
    return reader.Transmit(frame, answer, capacity);
}

LONG NtagDevice::ReaderModeSwitch(quint8 argument, QByteArray &answer)
{
    return reader.Transmit(ReaderModeSwitchHeader + static_cast<char>(argument), answer, AnswerCapacity);
}
