/*
 * Appends each requested pause to a list and returns at once; Total sums it.
 */
#include "FakeSleep.h"

#include <numeric>

void FakeSleep::SleepFor(int milliseconds)
{
    sleeps << milliseconds;
    if (journal)
        *journal << QStringLiteral("Sleep %1").arg(milliseconds);
}

int FakeSleep::Total() const
{
    return std::accumulate(sleeps.cbegin(), sleeps.cend(), 0);
}
