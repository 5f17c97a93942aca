#pragma once

// logger-sim running on a scenario, as a card in one of pcscd's virtual
// readers, for tests that drive the program's NFC stack through a real pcscd.
// The NFC stack's tests use "Virtual PCD 00 01" (the second one, so that a
// developer's demo on the first one does not get in the way); the window's
// test uses the first, which the application picks at start-up. The CTest fixture "vpcd" provides the pcscd
// (tools/with-logger.sh); tests using it hold the resource lock "vpcd", so one card at a time.

#include "FrameLog.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SimulatorProcess
{
public:
    static constexpr int SecondReader = 1;
    static QString ReaderName(int reader = SecondReader);
    // Why the virtual reader cannot be used; empty when it can.
    static QString Unavailable(int reader = SecondReader);

    explicit SimulatorProcess(int reader = SecondReader) : reader(reader) {}
    // Stops the simulator and waits until the reader is empty again.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Starts logger-sim on the scenario text and waits until pcscd sees the card.
    bool Start(const QString &scenario, QString &error);
    void Stop();

    // The recorded APDUs and answers, in order.
    QList<QByteArray> Received() const;
    QList<QByteArray> Answered() const;
    // The record since it was last cleared, intervals included.
    FrameLog Record() const;
    // Forgets the frames recorded so far.
    void ClearRecord();

private:
    bool WaitForReader(unsigned long state) const;

    int reader;
    QTemporaryDir directory;
    QProcess process;
    int recordOffset = 0;
};

// Skips the test when the virtual reader cannot be used, and fails it under CI=true.
#define REQUIRE_VIRTUAL_READER(...)                                                                          \
    REQUIRE_REAL_COMPONENT(SimulatorProcess::Unavailable(__VA_ARGS__).isEmpty(),                             \
                           SimulatorProcess::Unavailable(__VA_ARGS__))

// Starts `sim` on `scenario` or fails the test.
#define START_SIMULATOR(sim, scenario)                                                                       \
    do {                                                                                                     \
        QString startError;                                                                                  \
        QVERIFY2((sim).Start((scenario), startError), qPrintable(startError));                               \
    } while (false)
