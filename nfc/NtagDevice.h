#pragma once

// The NTAG I2C plus tag seen through the reader: the tag commands the program
// needs, each sent inside the reader's transparent-exchange frame, and the
// reader operations built on PcscReader. Owned by NTAG_I2C_API. Answers of the
// wrong length or content give SCARD_E_COMM_DATA_LOST; PC/SC failures pass
// through unchanged; nothing is retried here.

#include "nfc/PcscReader.h"

#include <QByteArray>
#include <QtGlobal>

// The chip, from GET_VERSION. The application accepts only the plus chips.
enum class NtagTagType : quint8
{
    Unknown = 0, // anything else, or identification failed
    I2c1k = 1,
    I2c2k = 2,
    I2cPlus1k = 3,
    I2cPlus2k = 4,
};

inline bool IsNtagI2cPlus(NtagTagType type)
{
    return type == NtagTagType::I2cPlus1k || type == NtagTagType::I2cPlus2k;
}

// Access configuration of sector 0: AUTH0 (page E3h byte 3), ACCESS (page E4h
// byte 0) and PT_I2C (page E7h byte 0).
struct AccessConfig
{
    quint8 Auth0 = 0xFF; // first page protected by the password
    quint8 AuthLim = 0;  // 0..7
    bool NfcProt = false;
    bool NfcDisSec1 = false;
    quint8 I2cProt = 0; // 0..3
    bool SramProt = false;
    bool Prot2k = false;
};

class NtagDevice
{
public:
    static constexpr int PageSize = 4;
    static constexpr int SramSize = 64;
    static constexpr quint8 SramFirstPage = 0xF0;
    static constexpr quint8 SramLastPage = 0xFF;

    PcscReader &Reader() { return reader; }

    // Reader access.
    // Establishes a context and looks for the reader name, whole and case-sensitive.
    bool FindReader();
    // Releases the context; true if that failed.
    bool ReleaseReader();
    bool IsReaderFound() const { return reader.IsReaderFound(); }
    LONG ConnectTag(DWORD &activeProtocol);
    void DisconnectTag();

    // Tag commands.
    LONG GetVersion(NtagTagType &type);
    // Pages `first`..`last` of the selected sector; `pages` gets exactly 4 bytes a page, and is
    // left alone unless the answer has exactly the right length.
    LONG FastRead(quint8 first, quint8 last, QByteArray &pages);
    // FAST_WRITE of one 64-byte packet into the pass-through SRAM.
    LONG WriteSram(const QByteArray &packet);
    LONG SectorSelect(quint8 sector);
    LONG EndSectorAccess();

private:
    // One tag command inside the reader's transparent-exchange frame.
    LONG TagExchange(const QByteArray &command, QByteArray &answer, DWORD capacity);
    LONG ReaderModeSwitch(quint8 argument, QByteArray &answer);

    PcscReader reader;
    // Sector 0 is the resting sector: every access to another one ends with EndSectorAccess.
    const quint8 currentSector = 0;
};
