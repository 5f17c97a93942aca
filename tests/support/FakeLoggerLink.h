#pragma once

// A logger's tag in the field of a fake reader, with the link (on the test's
// own thread, each request run at once, no detection) and the logger session
// over it: what a panel or the workspace is built on in a test. Tests linking
// it also link session.

#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"

#include "session/LoggerSession.h"

struct FakeLoggerLink
{
    explicit FakeLoggerLink(bool findReader)
    {
        if (findReader)
            link.Worker()->Tag().FindReader();
    }

    // Every request leaves the tag's port closed.
    bool PortOpen() { return link.Worker()->Client().Port().isOpen(); }

    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag{pcsc};
    FakeLoggerFirmware logger{tag};
    LoggerLink link{LoggerLink::Threading::CallerThread};
    LoggerSession session{&link};
};
