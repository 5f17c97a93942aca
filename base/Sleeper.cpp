#include "base/Sleeper.h"

#include <QThread>

namespace {
class ThreadSleeper final : public Sleeper
{
public:
    void SleepFor(int milliseconds) override
    {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

ThreadSleeper threadSleeper;
Sleeper *current = &threadSleeper;
} // namespace

Sleeper &Sleeper::Current()
{
    return *current;
}

Sleeper *Sleeper::Install(Sleeper *sleeper)
{
    Sleeper *previous = current;
    current = sleeper ? sleeper : &threadSleeper;
    return previous;
}
