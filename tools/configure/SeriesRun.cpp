/*
 * Turns each finished logger of a running series into an output line and an audit row, and settles
 * when the event loop stops and with what code. Signals from the series drive it: a handled logger
 * is printed, then audited, and an audit failure, the count or an interrupt asks the series to
 * finish. The series reports its end in a signal of its own, on which the summary is printed and
 * the loop is left.
 */
#include "tools/configure/SeriesRun.h"

#include "library/LoggerLibrary.h"
#include "model/ModelCodes.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
class ConfigureTool
{
    Q_DECLARE_TR_FUNCTIONS(ConfigureTool)
};

// The write end of the pipe the signal handler tells the event loop through.
int interruptWriter = -1;

// Runs in signal context, so it keeps to signal() and write(), which POSIX allows there, and
// leaves printing and finishing to the event loop.
void OnSignal(int)
{
    // The next one ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptWriter, &byte, 1);
}
} // namespace

SeriesRun::SeriesRun(SettingsSeries &series, Library::LoggerLibrary &library, Options options)
    : series(series), library(library), options(options)
{
    connect(&series, &SettingsSeries::LoggerHandled, this, &SeriesRun::OnLoggerHandled);
    connect(&series, &SettingsSeries::Ended, this, [this] {
        PrintSummary();
        QCoreApplication::exit(ExitCode());
    });
}

// Defined here because deleting interrupt needs the complete QSocketNotifier, which the header
// only forward-declares.
SeriesRun::~SeriesRun() = default;

void SeriesRun::FinishOnInterrupt()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    // Set before the handlers are installed, so that OnSignal has a descriptor to write to.
    interruptWriter = ends[1];
    interrupt = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    connect(interrupt.get(), &QSocketNotifier::activated, this, [this] {
        // The byte is not read, so the socket stays readable and an enabled notifier would fire
        // again and again.
        interrupt->setEnabled(false);
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(ConfigureTool::tr("Серия завершается после логгера в руках.")));
        series.Finish();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

int SeriesRun::ExitCode() const
{
    // An audit failure outranks the results. With no logger handled both counts are 0, which is
    // Good.
    if (auditFailed)
        return ToolExit::Unavailable;
    const SeriesRecord &record = series.Record();
    return record.Count(SeriesLine::Result::Configured) == record.lines.size() ? ToolExit::Good
                                                                               : ToolExit::Refused;
}

void SeriesRun::OnLoggerHandled(const SeriesLine &line)
{
    PrintLine(line);
    QString error;
    if (!library.Audit({Library::AuditKind::SettingsWrite, line.serialText, QString(),
                        SeriesAuditDetails(line, series.Record())},
                       error)) {
        // No logger more without its row.
        ToolExit::Fail(ToolExit::Unavailable, ConfigureTool::tr("запись аудита не сохранена: %1").arg(error));
        auditFailed = true;
        series.Finish();
        return;
    }
    // Counted only under a limit: with a count of 3 the third audited logger makes 3 >= 3 and ends
    // the series.
    if (options.count && ++handled >= *options.count)
        series.Finish();
}

void SeriesRun::PrintLine(const SeriesLine &line) const
{
    QByteArray text;
    if (options.json) {
        // Seconds are kept to the millisecond (12.34567 gives 12346 / 1000.0 = 12.346), and the
        // explicit offset makes the ISO time carry its zone.
        const QJsonObject object{
            {"serial", line.serialText},
            {"model", ModelName(line.model)},
            {"modelCode", qint64(line.model)},
            {"result", line.ResultName()},
            {"reason", line.reason},
            {"seconds", qRound(line.seconds * 1000) / 1000.0},
            {"time", line.at.toOffsetFromUtc(line.at.offsetFromUtc()).toString(Qt::ISODate)},
            {"usb", line.usb},
            {"series", series.Record().id}};
        text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else {
        QStringList fields{line.serialText, ModelName(line.model), SeriesLine::ResultText(line.result),
                           ConfigureTool::tr("%1 с").arg(line.seconds, 0, 'f', 1)};
        if (!line.reason.isEmpty())
            fields << line.reason;
        text = ToolFiles::Printable(fields.join(QStringLiteral("  "))).toUtf8();
    }
    std::fprintf(stdout, "%s\n", text.constData());
    // A piped stdout is buffered in blocks; the flush gets each line out as its logger is done.
    std::fflush(stdout);
}

void SeriesRun::PrintSummary() const
{
    const SeriesRecord &record = series.Record();
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(ConfigureTool::tr("Настроено: %1, отказов: %2, сбоев: %3.")
                                    .arg(record.Count(SeriesLine::Result::Configured))
                                    .arg(record.Count(SeriesLine::Result::Refused))
                                    .arg(record.Count(SeriesLine::Result::Failed))));
}
