/*
 * Puts the record of a configuration series into two forms, a CSV list of its loggers and a PDF
 * with the series, its settings and the loggers. Small row builders turn the record into string
 * tables, DrawRecord lays these out one after another, and MakeConfigurationRecordPdf runs it
 * between opening the document and taking its bytes. IssueConfigurationRecord goes through that
 * same path and then signs the resulting bytes in place. The CSV needs none of the PDF steps and
 * shares just the time and seconds formatting with them. Failures come back as false with a text.
 */
#include "reports/ConfigurationRecord.h"

#include "base/CsvLine.h"
#include "model/ModelCodes.h"
#include "reports/ReportContent.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"

#include <QCoreApplication>

namespace {
class ConfigurationRecord
{
    // Gives the free functions below a static tr(). The class name is the translation context, so
    // renaming it would detach the existing translations of these texts.
    Q_DECLARE_TR_FUNCTIONS(ConfigurationRecord)
};

constexpr float TitleSize = 18;
constexpr float HeaderSize = 16;
constexpr float RowSize = 14;
constexpr int MaxRowLines = 6; // a long reason or owner text is shown whole
// A width of 0 takes what the other columns leave, as for the reason column below.
const QVector<double> LabelWidths{300, 0};
// No, serial, model, result, reason (the rest), time, seconds.
const QVector<double> LoggerWidths{50, 130, 140, 100, 0, 170, 70};

// ISO 8601 with the offset from UTC, which Qt leaves out of a local time.
QString IsoTime(const QDateTime &time)
{
    // The conversion to the time's own offset changes neither the instant nor the clock reading,
    // just the kind of time, and that makes Qt write the offset: 10:00:00 local at UTC+3 gives
    // 10:00:00+03:00. An invalid time gives an empty text.
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

QString Seconds(double seconds)
{
    // QString::number ignores the locale, so the decimal separator is a point in every language:
    // 12.34 gives "12.3".
    return QString::number(seconds, 'f', 1);
}

// The same time for people: a blank instead of the "T".
QString TimeText(const QDateTime &time)
{
    // The separator is the only T in the ISO text, so the replacement touches nothing else.
    return IsoTime(time).replace('T', ' ');
}

QVector<QStringList> SeriesRows(const SeriesRecord &record)
{
    using Result = SeriesLine::Result;
    // A series without a valid end time is still running and is shown as such instead of with a
    // blank.
    const QString ended = record.ended.isValid() ? TimeText(record.ended) : ConfigurationRecord::tr("идёт");
    return {{ConfigurationRecord::tr("Серия"), record.id},
            {ConfigurationRecord::tr("Шаблон"), record.templateName.isEmpty()
                                                    ? ConfigurationRecord::tr("значения редактора")
                                                    : record.templateName},
            {ConfigurationRecord::tr("SHA-256 шаблона"), record.templateSha256},
            {ConfigurationRecord::tr("Модель шаблона"), ModelName(record.templateModel)},
            {ConfigurationRecord::tr("Пользователь"), record.user},
            {ConfigurationRecord::tr("Компьютер"), record.host},
            {ConfigurationRecord::tr("Начало"), TimeText(record.started)},
            {ConfigurationRecord::tr("Окончание"), ended},
            {ConfigurationRecord::tr("Настроено"), QString::number(record.Count(Result::Configured))},
            {ConfigurationRecord::tr("Отказов"), QString::number(record.Count(Result::Refused))},
            {ConfigurationRecord::tr("Сбоев"), QString::number(record.Count(Result::Failed))}};
}

QVector<QStringList> SettingsRows(const SettingsFile::Entries &settings)
{
    QVector<QStringList> rows;
    rows.reserve(settings.size());
    for (const SettingsFile::Entry &entry : settings)
        rows.append({entry.first, entry.second});
    return rows;
}

QVector<QStringList> LoggerRows(const QVector<SeriesLine> &lines)
{
    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const SeriesLine &line = lines[i];
        // The number is the position in the record counted from 1, the same as in the CSV, so a
        // logger can be matched between the two. The order of the fields has to follow
        // loggersHeader and LoggerWidths.
        rows.append({QString::number(i + 1), line.serialText, ModelName(line.model),
                     SeriesLine::ResultText(line.result), line.reason, TimeText(line.at),
                     Seconds(line.seconds)});
    }
    return rows;
}

void DrawRecord(TMakePdf &pdf, const SeriesRecord &record)
{
    const QStringList settingsHeader{ConfigurationRecord::tr("Параметр"),
                                     ConfigurationRecord::tr("Значение")};
    const QStringList loggersHeader{
        ConfigurationRecord::tr("№"),       ConfigurationRecord::tr("Заводской номер"),
        ConfigurationRecord::tr("Модель"),  ConfigurationRecord::tr("Результат"),
        ConfigurationRecord::tr("Причина"), ConfigurationRecord::tr("Время"),
        ConfigurationRecord::tr("Секунд")};
    pdf.NewPage();
    pdf.AddSectionTitle(ConfigurationRecord::tr("ЖУРНАЛ НАСТРОЙКИ"), TitleSize);
    // The empty header list goes with the rows of SeriesRows, which carry their labels in the
    // first column.
    pdf.AddTable({{}, LabelWidths, HeaderSize, RowSize, MaxRowLines}, SeriesRows(record));
    pdf.AddSectionTitle(ConfigurationRecord::tr("ЗАПИСАННЫЕ НАСТРОЙКИ"), TitleSize);
    pdf.AddTable({settingsHeader, LabelWidths, HeaderSize, RowSize, MaxRowLines},
                 SettingsRows(record.settings));
    pdf.AddSectionTitle(ConfigurationRecord::tr("ТЕРМОРЕГИСТРАТОРЫ"), TitleSize);
    pdf.AddTable({loggersHeader, LoggerWidths, HeaderSize, RowSize, MaxRowLines}, LoggerRows(record.lines));
}
} // namespace

QByteArray ConfigurationRecordCsv(const SeriesRecord &record)
{
    // Column names are fixed literals and the result comes from ResultName(), not from the
    // ResultText() of the PDF, so a program reading the CSV does not depend on the interface
    // language.
    QString csv = CsvLine({"number", "serial", "model", "result", "reason", "time", "seconds"});
    for (int i = 0; i < record.lines.size(); ++i) {
        const SeriesLine &line = record.lines[i];
        csv += CsvLine({QString::number(i + 1), line.serialText, ModelName(line.model), line.ResultName(),
                        line.reason, IsoTime(line.at), Seconds(line.seconds)});
    }
    return csv.toUtf8();
}

bool MakeConfigurationRecordPdf(const SeriesRecord &record, const TReportDeployment &deployment,
                                QByteArray &pdf, QString &error)
{
    TMakePdf document(deployment);
    // The series names the file the engine records as the document's subject.
    if (!document.BeginDocument(record.id + QStringLiteral(".pdf"),
                                ConfigurationRecord::tr("ЖУРНАЛ НАСТРОЙКИ"), record.id)) {
        // The engine is local to this function, so its error text has to be copied out before
        // returning.
        error = document.ErrorText();
        return false;
    }
    DrawRecord(document, record);
    // The signatures page has to be drawn before DocumentBytes() takes the file, because the
    // signing in IssueConfigurationRecord works on those bytes.
    if (deployment.signing.configured)
        DrawSignaturesPage(document, deployment.signing.sequence);
    if (!document.DocumentBytes(pdf)) {
        error = document.ErrorText();
        return false;
    }
    return true;
}

bool IssueConfigurationRecord(const SeriesRecord &record, const TReportDeployment &deployment,
                              QByteArray &pdf, QString &signer, QString &error)
{
    // Cleared first, so that a name left from an earlier call does not survive a failure to build
    // the PDF.
    signer.clear();
    if (!MakeConfigurationRecordPdf(record, deployment, pdf, error))
        return false;
    QString signingError;
    if (SignWhenConfigured(deployment.signing, pdf, signer, signingError))
        return true;
    // At this point pdf may hold a complete but unsigned record. Emptying it keeps a caller from
    // storing that as the issued one.
    pdf.clear();
    error = ConfigurationRecord::tr("Журнал настройки нельзя подписать: %1").arg(signingError);
    return false;
}
