#pragma once

// The program's one tag object: the main window holds it by value and hands
// out pointers to the detector, the Modbus client and the status panel. It
// owns the tag device (and through it the reader). GUI thread only.

#include "nfc/NtagDevice.h"

#include <QByteArray>

class NTAG_I2C_API
{
public:
    NtagDevice &Device() { return device; }

    bool IsReaderFound() const { return device.IsReaderFound(); }
    bool FindReader() { return device.FindReader(); }
    bool ReleaseReader() { return device.ReleaseReader(); }
    // The detector forgets the reader when the service lost it, so that it searches again.
    void ClearReaderFound() { device.Reader().SetReaderFound(false); }
    void DisconnectTag() { device.DisconnectTag(); }

    // The tag's chip; Unknown when GET_VERSION fails.
    NtagTagType GetTagType();
    // GET_VERSION asked a second time unless the first answer is the plus 1k,
    // so that one stray answer does not reject a good tag.
    NtagTagType IdentifyTagType();
    // Decodes AUTH0 and ACCESS when their pages can be read, then PT_I2C; the status is that of
    // the PT_I2C read.
    LONG ReadAccessConfig(AccessConfig &config);
    // The 64 bytes of the pass-through SRAM, from the sector where the chip shows them.
    LONG ReadSram(QByteArray &sram);

private:
    NtagDevice device;
};
