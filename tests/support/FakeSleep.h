#pragma once

// A stand-in for the millisecond sleep, installed for its lifetime: it records
// each pause instead of waiting. Given a journal (FakePcsc::journal), it also
// writes "Sleep <ms>" there, so a test sees pauses in order with the PC/SC calls.

#include "base/Sleeper.h"

#include <QList>
#include <QStringList>

class FakeSleep final : public Sleeper
{
public:
    explicit FakeSleep(QStringList *journal = nullptr) : journal(journal) {}

    void SleepFor(int milliseconds) override;
    int Total() const;

    QList<int> sleeps;

private:
    QStringList *journal;
    ScopedInstall installed{this};
};
