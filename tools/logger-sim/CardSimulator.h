#pragma once

// The simulator's main loop: keeps the card in the vpcd reader, answers the
// driver's control codes at any moment (the ATR every few hundred ms while the
// card is present) and hands each APDU to the contactless card. When pcscd
// goes away it waits for it to come back; when the tag leaves the field on a
// fault it comes back after the scenario's pause.

#include "ContactlessCard.h"
#include "FrameRecord.h"
#include "LoggerFirmware.h"
#include "LoggerMemory.h"
#include "Scenario.h"
#include "VpcdLink.h"

#include <QString>

namespace LoggerSim {

struct LinkOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 35963; // reader "Virtual PCD 00 00"; 35964 is "... 00 01"
    QString framesPath;   // record of the frames, none when empty
};

class CardSimulator
{
public:
    CardSimulator(const Scenario &scenario, const LinkOptions &options);

    bool Start(QString &error);
    // Serves the reader until the process is stopped.
    [[noreturn]] void Run();

private:
    // One stay in the reader; false when the tag left the field on a fault.
    bool Serve();
    void WaitForDriver();

    const Scenario scenario;
    const LinkOptions options;
    LoggerMemory memory;
    LoggerFirmware firmware;
    ContactlessCard card;
    FrameRecord record;
    VpcdLink link;
};

} // namespace LoggerSim
