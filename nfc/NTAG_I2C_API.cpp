/*
 * Tells which chip the tag is, decodes its access bits and reads its SRAM, all through the one
 * NtagDevice. Nothing here connects or disconnects: the caller must have connected the tag before
 * and must disconnect it afterwards. ReadSram asks for the chip first, because the chip decides
 * which sector is read, while ReadAccessConfig expects the tag to rest in sector 0.
 */
#include "nfc/NTAG_I2C_API.h"

namespace {
// Access configuration pages of sector 0 and their bits.
constexpr quint8 Auth0Page = 0xE3;
constexpr quint8 AccessPage = 0xE4;
constexpr quint8 PtI2cPage = 0xE7;
constexpr int Auth0Byte = 3;                         // of page E3h
constexpr int AccessByte = NtagDevice::PageSize + 0; // page E4h byte 0, in the E3h-E4h read
constexpr quint8 NfcProtBit = 0x80;
constexpr quint8 NfcDisSec1Bit = 0x20;
constexpr quint8 AuthLimMask = 0x07;
constexpr quint8 Prot2kBit = 0x08;
constexpr quint8 SramProtBit = 0x04;
constexpr quint8 I2cProtMask = 0x03;
} // namespace

NtagTagType NTAG_I2C_API::GetTagType()
{
    NtagTagType type = NtagTagType::Unknown;
    device.GetVersion(type);
    return type;
}

NtagTagType NTAG_I2C_API::IdentifyTagType()
{
    // A plus 2k is therefore asked twice, and the second answer counts even when it is Unknown.
    const NtagTagType first = GetTagType();
    return first == NtagTagType::I2cPlus1k ? first : GetTagType();
}

LONG NTAG_I2C_API::ReadAccessConfig(AccessConfig &config)
{
    QByteArray pages;
    // The two pages give 8 bytes, AUTH0 at index 3 and ACCESS at index 4. An ACCESS byte of 85h
    // decodes to NfcProt true, NfcDisSec1 false and AuthLim 5. When this read fails, these four
    // fields keep the values the caller passed in.
    if (device.FastRead(Auth0Page, AccessPage, pages) == SCARD_S_SUCCESS) {
        config.Auth0 = static_cast<quint8>(pages[Auth0Byte]);
        const auto access = static_cast<quint8>(pages[AccessByte]);
        config.NfcProt = access & NfcProtBit;
        config.NfcDisSec1 = access & NfcDisSec1Bit;
        config.AuthLim = access & AuthLimMask;
    }
    const LONG status = device.FastRead(PtI2cPage, PtI2cPage, pages);
    if (status != SCARD_S_SUCCESS)
        return status;
    // For example, 0Dh gives Prot2k true, SramProt true and I2cProt 1.
    const auto ptI2c = static_cast<quint8>(pages[0]);
    config.Prot2k = ptI2c & Prot2kBit;
    config.SramProt = ptI2c & SramProtBit;
    config.I2cProt = ptI2c & I2cProtMask;
    return SCARD_S_SUCCESS;
}

LONG NTAG_I2C_API::ReadSram(QByteArray &sram)
{
    NtagTagType type = NtagTagType::Unknown;
    LONG status = device.GetVersion(type);
    if (status != SCARD_S_SUCCESS)
        return status;
    switch (type) {
    case NtagTagType::I2c1k:
    case NtagTagType::I2cPlus1k:
    case NtagTagType::I2cPlus2k:
        status = device.SectorSelect(0);
        if (status == SCARD_S_SUCCESS)
            status = device.FastRead(NtagDevice::SramFirstPage, NtagDevice::SramLastPage, sram);
        return status;
    case NtagTagType::I2c2k: {
        // This chip shows its SRAM in sector 1. A failed read is not hidden by a good return to
        // the resting sector.
        status = device.SectorSelect(1);
        if (status != SCARD_S_SUCCESS)
            return status;
        status = device.FastRead(NtagDevice::SramFirstPage, NtagDevice::SramLastPage, sram);
        // Runs after a failed read too, because the next SectorSelect takes it for granted that
        // the tag is back in sector 0.
        const LONG endStatus = device.EndSectorAccess();
        return status != SCARD_S_SUCCESS ? status : endStatus;
    }
    case NtagTagType::Unknown:
        break;
    }
    return SCARD_S_SUCCESS;
}
