#pragma once

// The configuration tool's series: one line per handled logger on standard
// output (text, or one JSON object per line), its audit row in the library
// before the next logger is taken, and the end at the count or at the first
// interrupt, once the logger in hand is finished.

#include "session/SettingsSeries.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Library {
class LoggerLibrary;
}
class QSocketNotifier;

class SeriesRun : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool json = false;
        std::optional<int> count; // loggers to handle; none: until interrupted
    };
    SeriesRun(SettingsSeries &series, Library::LoggerLibrary &library, Options options);
    ~SeriesRun() override;

    // The series ends at the first SIGINT or SIGTERM; a second one ends the program at once.
    void FinishOnInterrupt();
    // 0: every handled logger configured; 1: one refused or failed; 4: an audit row not written.
    int ExitCode() const;

private:
    void OnLoggerHandled(const SeriesLine &line);
    void PrintLine(const SeriesLine &line) const;
    void PrintSummary() const;

    SettingsSeries &series;
    Library::LoggerLibrary &library;
    Options options;
    std::unique_ptr<QSocketNotifier> interrupt;
    int handled = 0;
    bool auditFailed = false;
};
