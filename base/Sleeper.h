#pragma once

// The millisecond sleep of the calling thread. The exchanges with a logger
// pause at fixed points (the tag's firmware needs the time); a test installs
// its own Sleeper (tests/support/FakeSleep.h) to see those pauses without
// waiting for them.

class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void SleepFor(int milliseconds) = 0;

    // Sleeps through the installed Sleeper.
    static void Sleep(int milliseconds) { Current().SleepFor(milliseconds); }
    static Sleeper &Current();
    // Installs `sleeper` (nullptr: the real sleep again) and returns the one it replaces.
    static Sleeper *Install(Sleeper *sleeper);
};
