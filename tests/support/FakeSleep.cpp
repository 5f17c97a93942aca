#include "FakeSleep.h"

#include <numeric>

FakeSleep::FakeSleep(QStringList *journal) : journal(journal), previous(Sleeper::Install(this)) {}

FakeSleep::~FakeSleep()
{
    Sleeper::Install(previous);
}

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
