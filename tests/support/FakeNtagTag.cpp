/*
 * Plays the tag behind the fake reader: the constructor makes Answer the reader's card function.
 * Answer peels off the reader's pseudo-APDU and passes the inner command to TagCommand, which
 * keeps the selected sector and the SRAM between calls. A write to the SRAM runs the logger
 * function at once, so the next read of those pages already finds its answer.
 */
#include "FakeNtagTag.h"

namespace {
const QByteArray ModeSwitch = QByteArray::fromHex("FFCC000002AC");
const QByteArray TransparentExchange = QByteArray::fromHex("FFEF0000");
const QByteArray ReaderOk = QByteArray::fromHex("9000");
const QByteArray Ack = QByteArray::fromHex("0A");
const QByteArray Nak = QByteArray::fromHex("00");
constexpr int PageSize = 4;
constexpr int SramFirstPage = 0xF0;
constexpr int SramSize = 64;
} // namespace

QByteArray FakeNtagTag::VersionI2c1k()
{
    return QByteArray::fromHex("0004040502011303");
}

QByteArray FakeNtagTag::VersionI2c2k()
{
    return QByteArray::fromHex("0004040502011503");
}

QByteArray FakeNtagTag::VersionPlus1k()
{
    return QByteArray::fromHex("0004040502021303");
}

QByteArray FakeNtagTag::VersionPlus2k()
{
    return QByteArray::fromHex("0004040502021503");
}

FakeNtagTag::FakeNtagTag(FakePcsc &pcsc) : pcsc(pcsc)
{
    pcsc.card = [this](const QByteArray &frame) { return Answer(frame); };
}

FakeNtagTag::~FakeNtagTag()
{
    pcsc.card = nullptr;
}

void FakeNtagTag::SetPage(quint8 page, const QByteArray &bytes, int sectorNumber)
{
    // The bytes must be at least four: fewer would shrink the sector and shift all later pages.
    sectors[sectorNumber].replace(page * PageSize, PageSize, bytes.left(PageSize));
}

PcscReply FakeNtagTag::Answer(const QByteArray &frame)
{
    if (frame.size() == ModeSwitch.size() + 1 && frame.startsWith(ModeSwitch)) {
        modeSwitches << static_cast<quint8>(frame.back());
        return {SCARD_S_SUCCESS, ReaderOk};
    }
    if (frame.size() > TransparentExchange.size() && frame.startsWith(TransparentExchange)) {
        const QByteArray command = frame.mid(TransparentExchange.size() + 1);
        // The length byte must match what follows it: FF EF 00 00 01 60 carries the single byte
        // 60. A mismatch falls through to the wrong-length status 6700.
        if (static_cast<quint8>(frame[TransparentExchange.size()]) == command.size())
            return TagCommand(command);
    }
    return {SCARD_S_SUCCESS, QByteArray::fromHex("6700")};
}

PcscReply FakeNtagTag::TagCommand(const QByteArray &command)
{
    const auto byte = [&command](int i) { return static_cast<quint8>(command[i]); };
    // Checked before the other commands, because the second packet has no command code of its own.
    // The flag drops whatever the packet holds, so a refused one needs a new C2 FF.
    if (sectorSelectArmed) {
        // Packet 2 of SECTOR_SELECT: the tag acknowledges passively, with silence.
        sectorSelectArmed = false;
        if (command.size() == 4 && byte(0) < sectors.size()) {
            sector = byte(0);
            return {SCARD_S_SUCCESS, {}};
        }
        return {SCARD_S_SUCCESS, Nak};
    }
    if (command == QByteArray::fromHex("60"))
        return {SCARD_S_SUCCESS, version + ReaderOk};
    if (command.size() == 3 && byte(0) == 0x3A && byte(1) <= byte(2))
        return {SCARD_S_SUCCESS, Pages(byte(1), byte(2)) + ReaderOk};
    // Pages F0h to FFh are 16 pages of 4 bytes, so the command is 3 + 64 = 67 bytes long.
    if (command.size() == 3 + SramSize && command.startsWith(QByteArray::fromHex("A6F0FF"))) {
        sram = command.mid(3);
        sramWrites << sram;
        // The answer overwrites the packet just written, padded with zeros or cut to 64 bytes.
        if (logger)
            sram = logger(sram).leftJustified(SramSize, '\0', true);
        return {SCARD_S_SUCCESS, Ack};
    }
    if (command == QByteArray::fromHex("C2FF")) {
        sectorSelectArmed = true;
        return {SCARD_S_SUCCESS, Ack};
    }
    return {SCARD_S_SUCCESS, Nak};
}

QByteArray FakeNtagTag::Pages(quint8 first, quint8 last) const
{
    QByteArray pages;
    // The counter is an int because a quint8 could never pass a last page of FFh, and the loop
    // would not end.
    for (int page = first; page <= last; ++page) {
        if (sector == sramSector && page >= SramFirstPage)
            pages += sram.mid((page - SramFirstPage) * PageSize, PageSize);
        else
            pages += sectors[sector].mid(page * PageSize, PageSize);
    }
    return pages;
}
