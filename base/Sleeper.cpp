#include "base/Sleeper.h"

#include "base/Seam.h"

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
Seam<Sleeper> seam(threadSleeper);
} // namespace

Sleeper &Sleeper::Current()
{
    return seam.Current();
}

Sleeper *Sleeper::Install(Sleeper *sleeper)
{
    return seam.Install(sleeper);
}
