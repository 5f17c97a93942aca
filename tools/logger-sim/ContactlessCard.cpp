/*
 * Answers the reader's APDUs layer by layer: Transmit handles the reader's own frames, TagCommand
 * passes the wrapped command to the simulated tag, and WriteSram hands a full SRAM packet to the
 * firmware. The write itself returns only an acknowledgement; the firmware's answer waits in
 * pendingAnswer and shows up in a later FAST_READ once its delay has passed. The selected sector,
 * the armed sector select and the reader's mode carry over from one call to the next, so the order
 * of frames matters.
 */
#include "ContactlessCard.h"

namespace LoggerSim {
namespace {

const QByteArray TransparentExchange = QByteArray::fromHex("FFEF0000");
const QByteArray ModeSwitch = QByteArray::fromHex("FFCC000002AC");
const QByteArray ReaderOk = QByteArray::fromHex("9000");
const QByteArray ReaderNoAnswer = QByteArray::fromHex("6300"); // the tag kept silent where an answer was due
const QByteArray ReaderUnsupported = QByteArray::fromHex("6A81");
const QByteArray WrongLength = QByteArray::fromHex("6700");
const QByteArray Ack = QByteArray::fromHex("0A");
const QByteArray Nak = QByteArray::fromHex("00"); // NAK: invalid argument

constexpr quint8 GetVersionCommand = 0x60;
constexpr quint8 FastReadCommand = 0x3A;
constexpr quint8 FastWriteCommand = 0xA6;
constexpr quint8 SectorSelectCommand = 0xC2;
constexpr int PageSize = 4;
constexpr int SectorSize = 256 * PageSize;
constexpr quint8 SramFirstPage = 0xF0;
constexpr quint8 SramLastPage = 0xFF;
constexpr quint8 PageAuth0 = 0xE3;
constexpr quint8 PageAccess = 0xE4;
constexpr quint8 PagePtI2c = 0xE7;

QByteArray Version(TagChip chip)
{
    switch (chip) {
    case TagChip::Plus1k:
        return QByteArray::fromHex("0004040502021303");
    case TagChip::Plus2k:
        return QByteArray::fromHex("0004040502021503");
    case TagChip::I2c1k:
        return QByteArray::fromHex("0004040502011303");
    case TagChip::I2c2k:
        return QByteArray::fromHex("0004040502011503");
    case TagChip::Foreign:
        break;
    }
    return QByteArray::fromHex("0004040201001303"); // an NTAG216 sticker
}

} // namespace

QByteArray ContactlessCard::Atr()
{
    return QByteArray::fromHex("3B8F8001804F0CA0000003060300030000000068");
}

ContactlessCard::ContactlessCard(const Scenario &scenario, LoggerFirmware &firmware)
    : scenario(scenario), firmware(firmware)
{
    PowerUp();
}

void ContactlessCard::PowerUp()
{
    sectors = {QByteArray(SectorSize, '\0'), QByteArray(SectorSize, '\0')};
    QByteArray &memory = sectors[0];
    // The UID has to be 7 bytes long; with another length replace() would change the size of the
    // sector.
    memory.replace(0, 7, scenario.uid);
    memory[7] = char(scenario.uidByte7);
    memory[PageAuth0 * PageSize + 3] = char(scenario.auth0);
    memory[PageAccess * PageSize] = char(scenario.access);
    memory[PagePtI2c * PageSize] = char(scenario.ptI2c);
    sector = 0;
    sectorSelectArmed = false;
    passiveAckMode = false;
    sram = QByteArray(SramSize, '\0');
    pendingAnswer.clear();
}

ContactlessCard::Response ContactlessCard::Transmit(const QByteArray &apdu)
{
    Response response;
    // The seventh byte is the mode: 01 switches passive acknowledgement on, any other value
    // switches it off.
    if (apdu.size() == ModeSwitch.size() + 1 && apdu.startsWith(ModeSwitch)) {
        passiveAckMode = apdu.back() == '\x01';
        response.bytes = ReaderOk;
    } else if (apdu.size() > TransparentExchange.size() && apdu.startsWith(TransparentExchange)) {
        // One length byte stands between the prefix and the command. In FF EF 00 00 03 3A F0 FF it
        // is 3 and the command is 3A F0 FF.
        const QByteArray command = apdu.mid(TransparentExchange.size() + 1);
        const bool lengthOk =
            quint8(apdu[TransparentExchange.size()]) == command.size() && !command.isEmpty();
        response.bytes = lengthOk ? TagCommand(command, response.leaveField) : WrongLength;
    } else {
        response.bytes = ReaderUnsupported;
    }
    return response;
}

QByteArray ContactlessCard::TagCommand(const QByteArray &command, bool &leaveField)
{
    // This check comes first because the frame after packet 1 is taken as packet 2 whatever it
    // holds, even if it looks like another command.
    if (sectorSelectArmed)
        return SelectSector(command);
    const quint8 code = quint8(command[0]);
    if (code == GetVersionCommand && command.size() == 1)
        return Version(scenario.chip) + ReaderOk;
    if (code == FastReadCommand && command.size() == 3 && quint8(command[1]) <= quint8(command[2]))
        return FastRead(quint8(command[1]), quint8(command[2])) + ReaderOk;
    if (code == FastWriteCommand)
        return WriteSram(command, leaveField);
    if (code == SectorSelectCommand && command.size() == 2 && quint8(command[1]) == 0xFF) {
        sectorSelectArmed = true;
        return Ack;
    }
    return Nak;
}

QByteArray ContactlessCard::SelectSector(const QByteArray &command)
{
    // Disarmed before the checks, so a refused packet 2 also ends the sequence and the next frame
    // is an ordinary command again.
    sectorSelectArmed = false;
    // The tag acknowledges packet 2 passively, by keeping silent; a reader not
    // switched to expect that reports the missing answer. A reader would pass the
    // silence on as an empty answer, but the vpcd driver drops a card that gives
    // an empty answer, so the reader's bare status word stands for it.
    if (!passiveAckMode)
        return ReaderNoAnswer;
    if (command.size() != 4 || !HasSector(quint8(command[0])))
        return Nak;
    sector = quint8(command[0]);
    return ReaderOk;
}

QByteArray ContactlessCard::FastRead(quint8 first, quint8 last) const
{
    QByteArray pages;
    // The counter is an int because last may be 0xFF, where a quint8 would wrap to 0 and the loop
    // would not end. Pages F0 to FF give 16 * 4 = 64 bytes.
    for (int page = first; page <= last; ++page) {
        if (sector == SramSector() && page >= SramFirstPage)
            pages += Sram().mid((page - SramFirstPage) * PageSize, PageSize);
        else
            pages += sectors[sector].mid(page * PageSize, PageSize);
    }
    return pages;
}

QByteArray ContactlessCard::WriteSram(const QByteArray &command, bool &leaveField)
{
    const bool toSram = command.size() == 3 + SramSize && quint8(command[1]) == SramFirstPage &&
                        quint8(command[2]) == SramLastPage && sector == SramSector();
    // Only the plus chips get past this point, so sector 1 as the SRAM sector of I2c2k matters for
    // reads alone.
    if (!IsPlus() || !toSram)
        return Nak;
    // The request stays readable until the new answer is due. Clearing pendingAnswer keeps the
    // previous answer from showing in the meantime.
    sram = command.mid(3);
    pendingAnswer.clear();
    const FirmwareAnswer answer = firmware.PacketWritten(sram);
    if (answer.kind == FirmwareAnswer::Kind::LeaveField) {
        leaveField = true;
        return {};
    }
    if (answer.kind == FirmwareAnswer::Kind::Packet) {
        pendingAnswer = answer.packet;
        answerDelayMs = answer.delayMs;
        sinceWrite.start();
    }
    return Ack;
}

QByteArray ContactlessCard::Sram() const
{
    // Reading does not use the answer up: it is returned again on each read until the next
    // accepted write or PowerUp.
    if (!pendingAnswer.isEmpty() && sinceWrite.elapsed() >= answerDelayMs)
        return pendingAnswer;
    return sram;
}

bool ContactlessCard::HasSector(int number) const
{
    const bool twoK = scenario.chip == TagChip::Plus2k || scenario.chip == TagChip::I2c2k;
    return number == 0 || (twoK && number == 1);
}

bool ContactlessCard::IsPlus() const
{
    return scenario.chip == TagChip::Plus1k || scenario.chip == TagChip::Plus2k;
}

int ContactlessCard::SramSector() const
{
    // The 2k chip without "plus" shows its SRAM in sector 1.
    return scenario.chip == TagChip::I2c2k ? 1 : 0;
}

} // namespace LoggerSim
