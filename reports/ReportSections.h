#pragma once

// The statistics and archive sections of the text and PDF reports, computed
// from plain rows. The statistics tree and the archive table fill these rows
// from what they show (visible sessions, the report's value list), and the
// command-line reports fill them from the images, so that both print through
// the same code. No widgets here.

#include "model/ArchiveValues.h"
#include "model/StatisticsBlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <optional>

class QTextStream;
class TMakePdf;

// What a report asks of a view: its sections and the span and number of its values.
class TReportSection
{
public:
    virtual ~TReportSection() = default;
    virtual void WriteTextReport(QTextStream &stream) = 0;
    virtual void WritePdfTables(TMakePdf &pdf) = 0;
    // A section without a chart writes nothing.
    virtual void WritePdfChart(TMakePdf &pdf) = 0;
    // Invalid when nothing is shown.
    virtual QDateTime FirstShownStart() const = 0;
    virtual QDateTime LastShownEnd() const = 0;
    virtual int ShownValuesCount() const = 0;
};

// One violation range under a session, as the statistics tree shows it.
struct TReportViolation
{
    QString date;     // "dd.MM.yyyy hh:mm"
    QString range;    // "№3"
    QString duration; // "12 мин."
};

// One session item of the statistics tree: its texts and its figures.
struct TReportSession
{
    QString number; // right-aligned in 3 characters, without the recording mark
    bool recording = false;
    QString start;
    QString end; // without the "not closed" mark
    bool closed = true;
    QString values;
    QString tMin, tMax, tAvg, mkt; // "%5.1f°C"
    bool violationsShown = false;  // alarm and profile models
    QString violationsLabel;       // "Нарушения" or "Нарушений"
    QString violations;            // "Да" or "Нет"
    QVector<TReportViolation> ranges;
    DeviceTime startTime = 0;
    DeviceTime endTime = 0;
    quint32 valuesCount = 0;
};

// The session's texts as the tree shows them; shownNumber is the state's
// session count for the session still being recorded.
TReportSession ReportSession(const SessionStatistics &statistics, quint32 shownNumber, quint32 model);
// The decoded sessions as the report shows them, in slot order.
QVector<TReportSession> ReportSessions(const QVector<SessionStatistics> &sessions, quint32 model,
                                       quint32 currentSession);

class TStatisticsReport : public TReportSection
{
    Q_DECLARE_TR_FUNCTIONS(TStatViewTree)

public:
    explicit TStatisticsReport(QVector<TReportSession> sessions) : sessions(std::move(sessions)) {}

    void WriteTextReport(QTextStream &stream) override;
    void WritePdfTables(TMakePdf &pdf) override;
    void WritePdfChart(TMakePdf &) override {}
    QDateTime FirstShownStart() const override;
    QDateTime LastShownEnd() const override;
    int ShownValuesCount() const override;

    static QString RecordingMark();
    static QString NotClosedMark();

private:
    bool anyViolationsShown() const;

    QVector<TReportSession> sessions;
};

// The cell texts of the archive table, looked up once per fill rather than per row.
struct TArchiveCellTexts
{
    Q_DECLARE_TR_FUNCTIONS(ArcViewTable)

public:
    QString error = tr("ошибка");
    QString lowCharge = tr("низкий заряд");
    QString yes = tr("Да");
    QString no = tr("Нет");
};

// Session, time, temperature with its flags, and for the alarm and profile
// models the violations, as the archive table shows a value.
QStringList ArchiveRowTexts(const ArchiveValue &value, quint32 model, const TArchiveCellTexts &texts);

// Columns of the archive table: the alarm and profile models add the violations.
int ArchiveColumnCount(quint32 model);

struct TArchiveRows
{
    QVector<ArchiveValue> values;     // every value shown (the chart plots them all)
    std::optional<QVector<int>> kept; // the report's value list as indices into values; nullopt: every value
    quint32 model = 0;
    QString note; // parts separated by ";"
    int columns = 3;
};

class TArchiveReport : public TReportSection
{
    Q_DECLARE_TR_FUNCTIONS(ArcView)

public:
    // The printed rows' texts are made here once: a report writes them twice (text and PDF).
    explicit TArchiveReport(const TArchiveRows &rows);

    void WriteTextReport(QTextStream &stream) override;
    void WritePdfTables(TMakePdf &pdf) override;
    void WritePdfChart(TMakePdf &pdf) override;
    QDateTime FirstShownStart() const override;
    QDateTime LastShownEnd() const override;
    int ShownValuesCount() const override { return values.size(); }

private:
    void writePdfHeaders(TMakePdf &pdf, const QStringList &header);

    QVector<ArchiveValue> values;
    QVector<QStringList> printed;
    QString note;
    int columns;
};
