/*
 * Supplies the real sleep that the seam hands out by default.
 */
#include "base/Sleeper.h"

#include <QThread>

namespace {
class ThreadSleeper final : public Sleeper
{
public:
    void SleepFor(int milliseconds) override
    {
        // A negative value cast to unsigned would become an enormous pause.
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
};

ThreadSleeper threadSleeper;
} // namespace

Seam<Sleeper> Sleeper::seam(threadSleeper);
