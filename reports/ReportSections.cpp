/*
 * Prepares session statistics and archive values as display texts and lays them out as plain text
 * and as PDF tables. ReportSession and ArchiveRowTexts do the formatting once, and the model
 * decides which cells exist; the writers then arrange the ready strings, stripping units where the
 * column header names them. The archive table runs in two columns per page, and TableFlow decides
 * where each row goes. The same flow runs once without drawing to learn the page count, so the
 * counting and the drawing must use equal row heights and starting points.
 */
#include "reports/ReportSections.h"

#include "model/ModelCodes.h"
#include "reports/PdfChartData.h"
#include "reports/TMakePdf.h"

#include <QTextStream>

namespace {
// One bit of a value's violation mask for each range, shown as the digits 1 to 8.
constexpr int ProfileRangeBits = 8;
constexpr float HeaderSize = 18;
constexpr float RowSize = 16;
constexpr float NoteSize = 12;
constexpr float TitleSize = 18;
constexpr int ChartFontSize = 16;
// The limit given to RowLinesNeeded for a row that grows to hold its remark.
constexpr int MaxArchiveRowLines = 3;
// Colour components run from 0 to 1, hence the division by 255; DataRow's 1, 1, 1 is white.
const TMakePdf::Colour HeaderColour{216 / 255.f, 255 / 255.f, 251 / 255.f};

// 23.5 gets one leading blank, -20.0 none; wider numbers are not cut.
QString Celsius(float value)
{
    return QStringLiteral("%1°C").arg(double(value), 5, 'f', 1);
}

bool HeaderRow(TMakePdf &pdf, const QStringList &cells, const QVector<double> &widths, int column = 0,
               int columns = 1, int lines = 1)
{
    return pdf.AddTableRow(cells, widths, HeaderSize, column, columns, lines, HeaderColour.r, HeaderColour.g,
                           HeaderColour.b);
}

bool DataRow(TMakePdf &pdf, const QStringList &cells, const QVector<double> &widths, float size = RowSize,
             int column = 0, int columns = 1, int lines = 1)
{
    return pdf.AddTableRow(cells, widths, size, column, columns, lines, 1, 1, 1);
}
} // namespace

// Formats one session for both report forms. The raw times and count are kept beside the texts
// because the file name and totals are computed from them.
TReportSession ReportSession(const SessionStatistics &s, quint32 shownNumber, quint32 model)
{
    TReportSession session;
    session.number = QStringLiteral("%1").arg(shownNumber, 3);
    session.recording = s.InProgress();
    // Models outside this mask get a number and the recording state only; the other fields keep
    // their defaults.
    if (!IsModelIn(model, ArchiveModelsMask))
        return session;
    session.startTime = s.sessionStart;
    session.endTime = s.sessionEnd;
    session.valuesCount = s.valuesCount;
    session.start = DeviceTimeText(s.sessionStart);
    session.end = DeviceTimeText(s.sessionEnd);
    session.closed = s.closed != 0;
    session.values = QString::number(s.valuesCount);
    session.tMin = Celsius(s.tMin);
    session.tMax = Celsius(s.tMax);
    session.tAvg = Celsius(s.tAvg);
    session.mkt = Celsius(s.mkt);
    const QString yes = TStatisticsReport::tr("Да");
    const QString no = TStatisticsReport::tr("Нет");
    if (IsModelIn(model, AlarmModelsMask)) {
        session.violationsShown = true;
        session.violationsLabel = TStatisticsReport::tr("Нарушения");
        session.violations = s.violationFlag ? yes : no;
    } else if (IsModelIn(model, ProfileModelsMask)) {
        session.violationsShown = true;
        const int shown = s.ShownViolations();
        // The Russian label agrees with the answer that follows it: the genitive plural goes with
        // "Нет", the plain plural with "Да".
        session.violationsLabel =
            shown == 0 ? TStatisticsReport::tr("Нарушений") : TStatisticsReport::tr("Нарушения");
        session.violations = shown == 0 ? no : yes;
        // Only the shown violations are read from the record array. Range indexes count from 0, so
        // index 0 is printed as №1.
        for (int i = 0; i < shown; ++i) {
            const ViolationRecord &record = s.violations[i];
            session.ranges << TReportViolation{DeviceTimeText(record.time),
                                               QStringLiteral("№%1").arg(record.RangeIndex() + 1),
                                               QObject::tr("%1 мин.").arg(record.Duration())};
        }
    }
    return session;
}

// Keeps the order of the input, on which FirstShownStart and LastShownEnd rely, and replaces each
// stored session number by the one shown to the user.
QVector<TReportSession> ReportSessions(const QVector<SessionStatistics> &sessions, quint32 model,
                                       quint32 currentSession)
{
    QVector<TReportSession> shown;
    for (const SessionStatistics &statistics : sessions)
        shown << ReportSession(statistics, statistics.ShownNumber(currentSession), model);
    return shown;
}

QString TStatisticsReport::RecordingMark()
{
    return tr(" (идёт запись)");
}

QString TStatisticsReport::NotClosedMark()
{
    return tr(" (сессия не закрыта)");
}

// Takes the session at the front of the list without comparing times; no sessions give an invalid
// QDateTime.
QDateTime TStatisticsReport::FirstShownStart() const
{
    return sessions.isEmpty() ? QDateTime() : DeviceTimeToDateTime(sessions.first().startTime);
}

QDateTime TStatisticsReport::LastShownEnd() const
{
    return sessions.isEmpty() ? QDateTime() : DeviceTimeToDateTime(sessions.last().endTime);
}

int TStatisticsReport::ShownValuesCount() const
{
    int count = 0;
    for (const TReportSession &session : sessions)
        count += int(session.valuesCount);
    return count;
}

void TStatisticsReport::WriteTextReport(QTextStream &stream)
{
    stream << tr("\nДАННЫЕ ПО СЕССИЯМ\nCес.      Начало          Окончание       Наруш.\n");
    for (const TReportSession &s : sessions)
        stream << s.number << "  " << s.start << "  " << s.end << "  "
               << (s.violationsShown ? s.violations : QString()) << '\n';
    stream << tr("\nСТАТИСТИКА ПО СЕССИЯМ, °C\nСес. Tмин   Tмакс  Tсред  СКТ\n");
    for (const TReportSession &s : sessions) {
        stream << s.number;
        // A value that fills its column (-50.0) must not run into the number.
        if (!s.tMin.startsWith(' '))
            stream << ' ';
        // The degree sign and letter become two blanks, so the columns keep their width: " 23.5°C"
        // turns into " 23.5  ".
        for (const QString &value : {s.tMin, s.tMax, s.tAvg, s.mkt})
            stream << QString(value).replace("°C", "  ");
        stream << '\n';
    }
    // The heading waits for the first violation range, so a report without any has no empty table.
    bool headerWritten = false;
    for (const TReportSession &s : sessions) {
        for (const TReportViolation &range : s.ranges) {
            if (!headerWritten)
                stream << tr("\nСТАТИСТИКА ПО НАРУШЕНИЯМ\nДата время       Cес. Профиль Длит.,мин.\n");
            headerWritten = true;
            stream << range.date << s.number << "  " << QString(range.range).remove("№") << "       "
                   << QString(range.duration).remove(QObject::tr("мин.")) << '\n';
        }
    }
}

// True when at least one session has a violations cell; the PDF table then carries that column for
// all of them.
bool TStatisticsReport::anyViolationsShown() const
{
    for (const TReportSession &s : sessions)
        if (s.violationsShown)
            return true;
    return false;
}

void TStatisticsReport::WritePdfTables(TMakePdf &pdf)
{
    pdf.AddSectionTitle(tr("СТАТИСТИКА ПО СЕССИЯМ"), TitleSize);
    const bool withViolations = anyViolationsShown();
    QStringList header{tr("№ сессии")};
    QVector<double> widths{0};
    // Header and widths must grow together, since the two 160s belong to the start and end times.
    // They are columns 2 and 3 without violations and columns 3 and 4 with them.
    if (withViolations) {
        header << tr("Нарушения");
        widths << 0;
    }
    header << tr("Начало") << tr("Окончание") << tr("Tмин,°C") << tr("Tмакс,°C") << tr("Tсред,°C")
           << tr("СКТ,°C");
    widths << 160 << 160;
    HeaderRow(pdf, header, widths);
    for (const TReportSession &s : sessions) {
        QStringList cells{s.number};
        // A session without violation data still gets an empty cell; otherwise its times would
        // slide under the wrong headers.
        if (withViolations)
            cells << (s.violationsShown ? s.violations : QString());
        cells << s.start << s.end;
        for (const QString &value : {s.tMin, s.tMax, s.tAvg, s.mkt})
            cells << QString(value).remove("°C");
        DataRow(pdf, cells, widths);
    }
    // ReportSession fills ranges only for sessions whose violations are shown, so nothing can be
    // left to print here.
    if (!withViolations)
        return;
    bool headerWritten = false;
    for (const TReportSession &s : sessions) {
        for (const TReportViolation &range : s.ranges) {
            if (!headerWritten) {
                pdf.AddSectionTitle(tr("СТАТИСТИКА ПО НАРУШЕНИЯМ"), TitleSize);
                HeaderRow(
                    pdf, {tr("Дата время"), tr("№ сессии"), tr("№ диапазона"), tr("Длительность.,мин.")}, {});
                headerWritten = true;
            }
            // The unit is looked up in QObject's context, as in ReportSession. A translation of
            // "%1 мин." has to contain that of "мин.", or the unit stays in the cell.
            DataRow(pdf,
                    {range.date, s.number, QString(range.range).remove("№"),
                     QString(range.duration).remove(QObject::tr("мин."))},
                    {});
        }
    }
}

// Builds the cells of one archive row: session, time, temperature with its remarks and, for models
// that report violations, a fourth cell. The number of cells has to agree with ArchiveColumnCount.
QStringList ArchiveRowTexts(const ArchiveValue &value, quint32 model, const TArchiveCellTexts &texts)
{
    QString temperature =
        QString::number(value.celsius, 'f', 1) + ' ' + (value.sensorError ? texts.error : QString());
    // The low battery remark is added only for models with two-byte records; it follows a sensor
    // error in the same cell.
    if (ArchiveRecordSize(model) == 2)
        temperature += ' ' + (value.lowBattery ? texts.lowCharge : QString());
    QStringList cells{QString::number(value.session), DeviceTimeText(value.time), temperature};
    if (IsModelIn(model, AlarmModelsMask)) {
        cells << (value.violation ? texts.yes : texts.no);
    } else if (IsModelIn(model, ProfileModelsMask)) {
        QString ranges;
        // Each range has its own place, with a blank where its bit is clear: mask 5 (bits 0 and 2)
        // gives "1 3" and five blanks, so digits line up from row to row.
        for (int bit = 0; bit < ProfileRangeBits; ++bit)
            ranges += value.violationMask & (1 << bit) ? QChar('1' + bit) : QChar(' ');
        cells << (value.violationMask == 0 ? texts.no : ranges);
    }
    return cells;
}

// Tests the same two masks as ArchiveRowTexts; a model group added to one must be added to the
// other.
int ArchiveColumnCount(quint32 model)
{
    return IsModelIn(model, AlarmModelsMask | ProfileModelsMask) ? 4 : 3;
}

// Keeps all values but formats only the chosen rows, so the chart and the first and last times
// cover the whole archive even when the table shows violations alone. An unset kept means every
// value is printed.
TArchiveReport::TArchiveReport(const TArchiveRows &rows)
    : values(rows.values), note(rows.note), columns(rows.columns)
{
    const TArchiveCellTexts texts;
    if (!rows.kept) {
        printed.reserve(values.size());
        for (const ArchiveValue &value : values)
            printed << ArchiveRowTexts(value, rows.model, texts);
        return;
    }
    // Only a choice of the values with violations leaves nothing to print.
    if (rows.kept->isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(";")) + tr("Значений с нарушением нет");
    printed.reserve(rows.kept->size());
    // Indexes outside the values are skipped, so the printed rows can be fewer than the choice.
    for (int index : *rows.kept)
        if (index >= 0 && index < values.size())
            printed << ArchiveRowTexts(values[index], rows.model, texts);
}

QDateTime TArchiveReport::FirstShownStart() const
{
    return values.isEmpty() ? QDateTime() : DeviceTimeToDateTime(values.first().time);
}

// The last value in the list, whether or not its row is printed; an empty archive gives an invalid
// QDateTime.
QDateTime TArchiveReport::LastShownEnd() const
{
    return values.isEmpty() ? QDateTime() : DeviceTimeToDateTime(values.last().time);
}

void TArchiveReport::WriteTextReport(QTextStream &stream)
{
    stream << tr("\nАРХИВ\n");
    // Semicolons separate the note's remarks; here each gets its own line, while the PDF gives
    // each its own cell.
    if (!note.isEmpty())
        stream << QString(note).replace(';', '\n') << '\n';
    stream << tr("Сес.\t Дата время\t\tT,°C\tНаруш.\n");
    for (const QStringList &cells : printed) {
        for (const QString &cell : cells)
            stream << cell << '\t';
        stream << '\n';
    }
}

// Draws the header over both halves of the page at once, so the move to the right column later
// needs no header of its own.
void TArchiveReport::writePdfHeaders(TMakePdf &pdf, const QStringList &header)
{
    const QVector<double> widths{0, 160};
    HeaderRow(pdf, header, widths, 0, 2);
    // The right column's header at the same height, also when the left one began a page.
    pdf.SetY(pdf.Y() + TableRowHeight(HeaderSize, 1));
    HeaderRow(pdf, header, widths, 1, 2);
}

namespace {
// Where the archive table's next row goes: down the left column, then down
// the right one from the same top, then onto a new page under its headers.
struct TableFlow
{
    enum Step
    {
        SameColumn,
        RightColumn,
        NextPage
    };
    double rowsTop;
    // Starts at rowsTop, which works because members are initialised in the order of declaration;
    // rowsTop must stay above y.
    double y = rowsTop;
    int column = 0;
    int pages = 1;

    // Reserves height for one row and tells the caller which move to make before drawing it. With
    // rows running from 100 down to a margin of 40, rows 20 high end at 80, 60 and 40; the fourth
    // goes to the right column and the seventh to a new page. A row that ends exactly on the
    // margin still fits.
    Step Place(double height)
    {
        Step step = SameColumn;
        if (y - height < PdfPage::BottomMargin) {
            if (column == 0) {
                step = RightColumn;
                column = 1;
            } else {
                step = NextPage;
                column = 0;
                // A new page carries only the header above its rows, so they start higher than on
                // the first page. This must match what NewPage and writePdfHeaders leave behind.
                rowsTop = PdfPage::FirstY - TableRowHeight(HeaderSize, 1);
                ++pages;
            }
            y = rowsTop;
        }
        y -= height;
        return step;
    }
};
} // namespace

// Draws the archive in two passes: the first measures rows and counts pages, because the count is
// printed above the table, and the second draws. Every archive begins on a page of its own.
void TArchiveReport::WritePdfTables(TMakePdf &pdf)
{
    pdf.NewPage();
    pdf.AddSectionTitle(tr("АРХИВ"), TitleSize);
    if (!note.isEmpty())
        DataRow(pdf, QString(note).replace(' ', '_').split(';'), {}, NoteSize, 0, 1, 2);
    const QVector<double> widths{0, 160};
    // A remark ("низкий заряд") cut short would read as another value: such a row grows instead.
    QVector<int> lines;
    lines.reserve(printed.size());
    for (const QStringList &cells : printed)
        lines << pdf.RowLinesNeeded(cells, widths, RowSize, 0, 2, MaxArchiveRowLines);
    // The pages the table takes, counted the way it is drawn below.
    TableFlow count{pdf.Y() - TableRowHeight(NoteSize, 1) - TableRowHeight(HeaderSize, 1)};
    // A dry run with the same heights as the drawing loop. Its start allows for the count line and
    // the header still to come; a row added between them must be subtracted there too, or the
    // printed page count can be wrong.
    for (int rowLines : lines)
        count.Place(TableRowHeight(RowSize, rowLines));
    DataRow(pdf, {tr("%1_значений_(%2_страниц)").arg(ShownValuesCount()).arg(count.pages)}, {}, NoteSize);
    QStringList header{tr("№ сессии"), tr("Дата время"), QStringLiteral("T,°C")};
    // The fourth header belongs to the violations cell that ArchiveRowTexts adds.
    if (columns > 3)
        header << tr("Нарушения");
    writePdfHeaders(pdf, header);
    TableFlow flow{pdf.Y()};
    for (int row = 0; row < printed.size(); ++row) {
        const TableFlow::Step step = flow.Place(TableRowHeight(RowSize, lines[row]));
        // Goes back up to the first row's height; the right column's header is already there.
        if (step == TableFlow::RightColumn) {
            pdf.SetY(flow.rowsTop);
        } else if (step == TableFlow::NextPage) {
            // Reports progress once for each new page: at row 150 of 600 it passes 0.25. A false
            // answer ends the table at once, before another page is begun.
            if (!pdf.Drawn(double(row) / printed.size()))
                return;
            pdf.NewPage();
            writePdfHeaders(pdf, header);
        }
        // The line count must be the one given to Place, or the drawn rows would drift from the
        // computed positions.
        DataRow(pdf, printed[row], widths, RowSize, flow.column, 2, lines[row]);
    }
}

void TArchiveReport::WritePdfChart(TMakePdf &pdf)
{
    // Draws from all values rather than the printed rows, so a table limited to violations still
    // comes with the full curve.
    DrawTemperatureChart(pdf, values, ChartFontSize, tr("ГРАФИК ТЕМПЕРАТУРЫ"), tr("Температура,°C"));
}
