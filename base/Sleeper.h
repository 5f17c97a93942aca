#pragma once

// The millisecond sleep of the calling thread. The exchanges with a logger
// pause at fixed points (the tag's firmware needs the time); a test installs
// its own Sleeper (tests/support/FakeSleep.h) to see those pauses without
// waiting for them.

#include "base/Seam.h"

class Sleeper : public SeamServed<Sleeper>
{
public:
    virtual ~Sleeper() = default;
    virtual void SleepFor(int milliseconds) = 0;

    // Sleeps through the installed Sleeper.
    static void Sleep(int milliseconds) { Current().SleepFor(milliseconds); }

private:
    friend class SeamServed<Sleeper>;
    static Seam<Sleeper> seam; // the real sleep unless a test installed another
};
