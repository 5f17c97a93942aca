/*
 * Builds the report in two forms from the same input: Text joins the sections into one string, and
 * DrawPdf lays them out as tables, charts and an optional signatures page. Device state and
 * settings supply the head of both, while the statistics and archive sections write their own
 * values, statistics first. The model decides which settings appear, and Source picks the section
 * that stands for the results when a single start, end or count is needed. DrawPdf takes the text
 * report's digest from its caller, so the text has to exist before the PDF is drawn.
 */
#include "reports/ReportContent.h"

#include "base/Language.h"
#include "model/DeviceIdentity.h"
#include "model/DeviceText.h"
#include "model/ModelCodes.h"
#include "reports/PdfChart.h"
#include "reports/ReportSigning.h"
#include "reports/SigningSequence.h"
#include "reports/TMakePdf.h"
#include "session/SettingsRules.h"

#include <QFileInfo>
#include <QTextStream>

using namespace VialtoDataStruct;

namespace {
// The PDF content is translated where the engine's texts are.
class Pdf
{
    Q_DECLARE_TR_FUNCTIONS(TMakePdf)
};

constexpr float TitleSize = 18;
constexpr float HeaderSize = 18;
constexpr float RowSize = 16;
constexpr float DigestSize = 12;
constexpr double TitleBlockHeight = 161;
constexpr double CompanyBlockGap = 80; // below the logo
const TMakePdf::Colour Black{0, 0, 0};
const TMakePdf::Colour HeaderColour{216 / 255.f, 255 / 255.f, 251 / 255.f};
const TMakePdf::Colour ViolationsColour{143 / 255.f, 0, 3 / 255.f};
const TMakePdf::Colour NoViolationsColour{0, 127 / 255.f, 14 / 255.f};
// Also decides in DrawPdf whether the settings table has a storage mode column, so a model added
// here must have a mode that StoreMode can return.
constexpr quint32 ViolationBannerModels = AlarmModelsMask | ProfileModelsMask;
constexpr quint32 TextViolationsModels = (1u << ModelUsbAlarm) | (1u << ModelUsbProfile);

// Pads to two digits: 7 gives 07, while 123 stays whole. Callers pass absolute values and write
// the sign themselves, since a minus would use up one of the two places.
QString TwoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
}

QString StartTimeText(const SettingsStruct::TSettings &s)
{
    // The stored year counts from 2000, so 24 means 2024.
    const QDate day(2000 + s.startYear, s.startMonth, s.startDay);
    return DeviceDateTime(day, QTime(s.startHour, s.startMinute)).toString(DeviceTimeFormat);
}

QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString DateText(const QDateTime &time)
{
    return time.isValid() ? time.toString(DeviceTimeFormat) : QString();
}

void Header(TMakePdf &pdf, const QStringList &cells, const QVector<double> &widths = {}, int lines = 1)
{
    pdf.AddTableRow(cells, widths, HeaderSize, 0, 1, lines, HeaderColour.r, HeaderColour.g, HeaderColour.b);
}

// White row without fixed widths. `column` and `columns` put it in a part of the page's width,
// which is how DrawAlarmBoxes sets two boxes side by side.
void Row(TMakePdf &pdf, const QStringList &cells, int lines = 1, float size = RowSize, int column = 0,
         int columns = 1)
{
    pdf.AddTableRow(cells, {}, size, column, columns, lines, 1, 1, 1);
}
} // namespace

// Modes are looked up by number in StoreModeText, so the order of a list used there carries the
// meaning: a text inserted in front would shift all later modes.
QStringList TStoreModes::Texts()
{
    return QStringList{tr("все значения"), tr("значения с нарушениями"), tr("без значений")};
}

TReportContent::TReportContent(const TReportInput &input, TReportSection &statistics, TReportSection &archive)
    : input(input), statistics(statistics), archive(archive)
{
}

bool TReportContent::clockSet() const
{
    return input.state.status & StatusClockSet;
}

// The archive stands for the results as soon as it shows any value, otherwise the statistics do.
// Start, end and count taken from one Source() call therefore belong together.
TReportSection &TReportContent::Source() const
{
    return archive.ShownValuesCount() != 0 ? archive : statistics;
}

QString TReportContent::StoreModeText(qint32 storeMode) const
{
    // A mode outside the list (a zeroed or foreign image) must not pick a neighbour's text.
    return storeMode >= 0 && storeMode < input.storeModes.size() ? input.storeModes[storeMode]
                                                                 : QStringLiteral("???");
}

// Serial 123 with a device time of 5 March 2024, 14:07:09 gives 123_05032024_140709. Without a set
// clock the last shown time is used, and if that is invalid too the name ends after the
// underscore.
QString ReportName(const StateStruct &state, quint64 tagUid, const QDateTime &lastShownEnd)
{
    const QDateTime time = (state.status & StatusClockSet) ? DeviceTimeToDateTime(state.time) : lastShownEnd;
    return DescribeDevice(state, tagUid).serialText + '_' + time.toString("ddMMyyyy_hhmmss");
}

QString TReportContent::DefaultName() const
{
    // The section is asked only when the clock is not set, because ReportName ignores this
    // argument otherwise.
    return ReportName(input.state, input.tagUid, clockSet() ? QDateTime() : Source().LastShownEnd());
}

QString TReportContent::Text() const
{
    QString text;
    QTextStream stream(&text);
    // The pieces carry their own line breaks, at the front in nearly all cases, so their order and
    // their first characters together make the layout.
    stream << tr("ОТЧЁТ\nВремя прибора: %1")
                  .arg(clockSet() ? DeviceTimeText(input.state.time) : tr("не установлено"))
           << ownerText() << deviceText() << settingsText() << modelSettingsText() << resultsText();
    statistics.WriteTextReport(stream);
    if (!input.statisticsOnly)
        archive.WriteTextReport(stream);
    // The string is returned while the stream still exists, so whatever it holds back has to be
    // written out first.
    stream.flush();
    return text;
}

QString TReportContent::ownerText() const
{
    const SettingsStruct::TSettings &s = input.settings;
    const int zone = SettingsRules::StoredOffset(s.utcHours, s.utcMinutes);
    // The offset is in minutes and the sign is split off first, as division and remainder would
    // both come out negative: -210 becomes "-", 03 and 30, printed as UTC-03:30.
    QString text = tr("\nЧасовой пояс: UTC%1%2:%3")
                       .arg(zone < 0 ? "-" : "+", TwoDigits(qAbs(zone) / 60), TwoDigits(qAbs(zone) % 60));
    text += tr("\nОрганизация: ") + FromDeviceText(s.company);
    text += tr("\nПродукция: ") + FromDeviceText(s.product);
    text += tr("\nФИО: ") + FromDeviceText(s.person);
    // The NFC models never had this line in the text report; the PDF shows it for both.
    if (IsModelIn(input.state.model, TextViolationsModels))
        text +=
            (input.state.options & OptionViolationsRecorded) ? tr("\nНарушения: ДА") : tr("\nНарушения: Нет");
    return text;
}

QString TReportContent::deviceText() const
{
    const DeviceIdentity identity = DescribeDevice(input.state, input.tagUid);
    return tr("\n\nТЕРМОРЕГИСТРАТОР %1\nВерсия ПО: %2.%3\nЗаводской номер: %4\n")
        .arg(identity.shortName)
        .arg(input.state.version >> 16)
        .arg(input.state.version & 0xFFFF)
        .arg(identity.serialText);
}

QString TReportContent::settingsText() const
{
    const SettingsStruct::TSettings &s = input.settings;
    QString text =
        tr("\nНАСТРОЙКИ\nПериод измерений: %1мин.\nВремя задержки старта: %2мин.").arg(s.period).arg(s.delay);
    text += tr("\nСтарт: ") + (s.startByButton ? tr("по кнопке") : tr("по времени"));
    // A start by button has no planned time, so the stored date is left out rather than printed as
    // if it applied.
    if (!s.startByButton)
        text += tr("\nВремя старта: %1").arg(StartTimeText(s));
    return text;
}

// Each model family reads its own part of the settings, including its own storage mode; models in
// neither family add nothing. A limit whose duration is 0 is switched off and left out together
// with its duration line.
QString TReportContent::modelSettingsText() const
{
    const SettingsStruct::TSettings &s = input.settings;
    const quint32 model = input.state.model;
    if (IsModelIn(model, AlarmModelsMask)) {
        QString text;
        if (s.alarm.timeUp)
            text += tr("\nВерхний порог сигнализации: %1°C").arg(OneDecimal(s.alarm.alarmHigh)) +
                    tr("\nДлительность до нарушения: %1 мин.").arg(s.alarm.timeUp);
        if (s.alarm.timeDown)
            text += tr("\nНижний порог сигнализации: %1°C").arg(OneDecimal(s.alarm.alarmLow)) +
                    tr("\nДлительность до нарушения: %1 мин.").arg(s.alarm.timeDown);
        return text + tr("\nРежим записи: ") + StoreModeText(s.alarm.storeMode) + '\n';
    }
    if (IsModelIn(model, ProfileModelsMask))
        return tr("\nРежим записи: ") + StoreModeText(s.profile.storeMode) + profileText();
    return QString();
}

QString TReportContent::profileText() const
{
    QString text = tr(
        "\n\nТЕМПЕРАТУРНЫЙ ПРОФИЛЬ, °C\n№  Нижний  Верхн.  Наруш.  Длит.\n   порог   порог    Тип    мин.\n");
    for (int i = 0; i < ProfileRangeCount; ++i) {
        const ProfileRange &range = input.settings.profile.range[i];
        // A duration of 0 marks an unused range. The printed number still comes from the index, so
        // with the second range unused the table lists 1 and 3.
        if (range.duration == 0)
            continue;
        text += QString::number(i + 1);
        // Aligns by character count: an upper threshold takes 14 characters plus 3 blanks, a lower
        // one 7 plus 10. Both make 17, so the columns after it line up.
        text += (range.flags & ProfileRangeAbove)
                    ? QStringLiteral("%1   ").arg(double(range.threshold), 14, 'f', 1)
                    : QStringLiteral("%1          ").arg(double(range.threshold), 7, 'f', 1);
        // Both words fill eight characters so that the duration stays in its column; a translation
        // has to keep them equally long.
        text += (range.flags & ProfileRangeOnce) ? tr("разово  ") : tr("суммарно");
        text += QStringLiteral(" %1\n").arg(range.duration);
    }
    return text;
}

QString TReportContent::resultsText() const
{
    // Counts archive values only, unlike the results row of the PDF, which takes its count from
    // Source().
    const int shown = archive.ShownValuesCount();
    // A settings read that failed leaves 0 lines per page.
    const qint32 linesPerPage = input.settings.linesPerPage;
    QString text =
        tr("\nРЕЗУЛЬТАТЫ\nЗаписано: %1 сессий, %2 значений всего, \n%3 значений отображено (%4 страниц)\n")
            .arg(input.state.sessions)
            .arg(input.state.records)
            .arg(shown)
            .arg(linesPerPage > 0 ? shown / linesPerPage : 0);
    if (input.leftOut.Any())
        text += LeftOutText() + '\n';
    return text;
}

// Shared by the text report and the PDF so that both name the same counts. Callers check
// leftOut.Any() first, otherwise it would report two zeros.
QString TReportContent::LeftOutText() const
{
    return tr("Не показано блоков архива: %1 (ошибка контрольной суммы), %2 (значений больше, чем вмещает "
              "блок)")
        .arg(input.leftOut.badCrc)
        .arg(input.leftOut.overfull);
}

namespace {
QString OffsetCell(const QString &time, bool negative, qint64 hours, qint64 minutes)
{
    // The underscore holds time and offset together, since the cell layout breaks at blanks but
    // not at underscores. The strings go in with one arg call, so a percent sign in the time is
    // not taken for a placeholder.
    return Pdf::tr("%1_(UTC%2%3:%4)").arg(time, negative ? "-" : "+", TwoDigits(hours), TwoDigits(minutes));
}

QString OffsetCell(const QString &time, int offsetSeconds)
{
    // Splits seconds into hours and minutes after removing the sign: -12600 gives "-", 3 and 12600
    // % 3600 / 60 = 30.
    return OffsetCell(time, offsetSeconds < 0, qAbs(offsetSeconds) / 3600, qAbs(offsetSeconds) % 3600 / 60);
}

QString LoggerClockCell(const TReportInput &input)
{
    const bool clockSet = input.state.status & StatusClockSet;
    const QString clock = clockSet ? DeviceTimeText(input.state.time) : Pdf::tr("не_установлено");
    if (clockSet && input.clockIsFileTime) {
        const QDateTime fileTime = DeviceTimeToDateTime(input.state.time);
        // Reads the same date and time as local time of this PC, so the offset is the one in force
        // on that date, summer time included, and not the one of today.
        return OffsetCell(clock, QDateTime(fileTime.date(), fileTime.time(), Qt::LocalTime).offsetFromUtc());
    }
    const SettingsStruct::TSettings &s = input.settings;
    // The settings hold minutes while OffsetCell takes seconds. A clock that is not set ends here
    // as well and shows its text with the configured offset.
    return OffsetCell(clock, SettingsRules::StoredOffset(s.utcHours, s.utcMinutes) * 60);
}

// Places everything by fixed distances from the block's top y0 or bottom y1, so the block keeps
// its height even when the violations line is absent. The texts in the middle share the span from
// a quarter to three quarters of the usable width, 275 to 725.
void DrawTitleBlock(TMakePdf &pdf, const TReportInput &input, const QString &pdfPath)
{
    const double y0 = pdf.Y();
    const double y1 = y0 - TitleBlockHeight;
    const double left = PdfPage::LeftMargin;
    const double quarter = left + PdfPage::UsableWidth * 0.25;
    const double threeQuarters = left + PdfPage::UsableWidth * 0.75;
    pdf.DrawLogo(left, y0);
    pdf.DrawText(pdf.Deployment().companyText, left, y0 - CompanyBlockGap, quarter, 13, TMakePdf::Align::Left,
                 Black);
    pdf.DrawText(Pdf::tr("ОТЧЁТ"), quarter, y1 + TitleBlockHeight, threeQuarters, 40, TMakePdf::Align::Centre,
                 Black);
    // baseName drops the folder and all from the first dot on, so the page shows the report name
    // without its extension.
    pdf.DrawText(QFileInfo(pdfPath).baseName(), quarter, y1 + 107 - 5, threeQuarters, 14,
                 TMakePdf::Align::Centre, Black);
    if (IsModelIn(input.state.model, ViolationBannerModels)) {
        const bool violations = input.state.options & OptionViolationsRecorded;
        pdf.DrawText(violations ? Pdf::tr("Нарушения: ДА") : Pdf::tr("Нарушения: Нет"), quarter, y1 + 53 + 5,
                     threeQuarters, 28, TMakePdf::Align::Centre,
                     violations ? ViolationsColour : NoViolationsColour);
    }
    // The texts above were placed by coordinates, so the writing position is moved below the block
    // by hand; without this the next title would overlap it.
    pdf.SetY(y1);
}

void DrawClockTable(TMakePdf &pdf, const TReportInput &input)
{
    // Time and offset both come from pcNow, so the pair stays consistent even if the PC's zone
    // changes before the drawing.
    const QString pc = OffsetCell(input.pcNow.toString(DeviceTimeFormat), input.pcNow.offsetFromUtc());
    const SettingsStruct::TSettings &s = input.settings;
    Header(pdf, {Pdf::tr("Время_ПК"), Pdf::tr("Время_прибора")});
    Row(pdf, {pc, LoggerClockCell(input)});
    Header(pdf, {Pdf::tr("Наименование_организации"), Pdf::tr("Наименование_продукции"),
                 Pdf::tr("ФИО_ответственного")});
    // Two lines per cell leave room for long names; text beyond the second line is dropped by the
    // cell layout.
    Row(pdf, {FromDeviceText(s.company), FromDeviceText(s.product), FromDeviceText(s.person)}, 2);
}

QString BatteryCell(const StateStruct &state)
{
    if (!(state.status & StatusClockSet))
        return Pdf::tr("неизвестно");
    // The status panel's rule, so that the two never disagree.
    const std::optional<quint32> days = BatteryResourceDays(state);
    // Tests whether there is a value, not its size: 0 days left still prints as a number, and only
    // a missing value reads as discharged.
    return days ? Pdf::tr("%1_дней").arg(*days) : Pdf::tr("элемент_питания разряжен");
}

void DrawDeviceTable(TMakePdf &pdf, const TReportInput &input, const DeviceIdentity &identity)
{
    const StateStruct &state = input.state;
    Header(pdf, {Pdf::tr("Версия ПО"), Pdf::tr("Заводской_номер"), Pdf::tr("Ресурс_памяти"),
                 Pdf::tr("Ресурс_батареи")});
    Row(pdf,
        {QStringLiteral("%1.%2").arg(state.version >> 16).arg(state.version & 0xFFFF), identity.serialText,
         Pdf::tr("%1_значений %2_дней")
             .arg(ArchiveResourceValues(state))
             .arg(ArchiveResourceDays(state, input.settings)),
         BatteryCell(state)});
}

void DrawAlarmBoxes(TMakePdf &pdf, const SettingsStruct::AlarmTail &alarm)
{
    const double top = pdf.Y();
    if (alarm.timeUp)
        Row(pdf,
            {Pdf::tr("Верхний_порог_сигнализации:_%1°C Длительность_до_нарушения:_%2_мин.")
                 .arg(OneDecimal(alarm.alarmHigh))
                 .arg(alarm.timeUp)},
            2, RowSize, 0, 2);
    if (alarm.timeDown) {
        // The first box moved the writing position down, so it goes back to the common top to put
        // the second box beside it. Both rows have two lines and thus equal height, so the
        // position ends below both.
        pdf.SetY(top);
        Row(pdf,
            {Pdf::tr("Нижний_порог_сигнализации:_%1°C Длительность_до_нарушения:_%2_мин.")
                 .arg(OneDecimal(alarm.alarmLow))
                 .arg(alarm.timeDown)},
            2, RowSize, 1, 2);
    }
}

void DrawProfile(TMakePdf &pdf, const SettingsStruct::ProfileTail &profile)
{
    pdf.AddSectionTitle(Pdf::tr("ТЕМПЕРАТУРНЫЙ ПРОФИЛЬ"), TitleSize);
    Header(pdf,
           {Pdf::tr("№ диапазона"), Pdf::tr("Нижний порог"), Pdf::tr("Верхний порог"),
            Pdf::tr("Тип нарушения"), Pdf::tr("Длительность до нарушения, мин.")},
           {}, 3);
    for (int i = 0; i < ProfileRangeCount; ++i) {
        const ProfileRange &range = profile.range[i];
        // Skips unused ranges as the text report does and keeps the same numbering, so a range has
        // one number in both forms.
        if (range.duration == 0)
            continue;
        const QString threshold = OneDecimal(range.threshold);
        const bool above = range.flags & ProfileRangeAbove;
        // A range has a single threshold, which goes under the lower or the upper heading by its
        // flag, and the other cell stays blank.
        Row(pdf, {QString::number(i + 1), above ? QString() : threshold, above ? threshold : QString(),
                  (range.flags & ProfileRangeOnce) ? Pdf::tr("разово") : Pdf::tr("суммарно"),
                  QString::number(range.duration)});
    }
}
} // namespace

// Draws one text and one frame for each meaning, in the order of the sequence. The place depends
// on the index alone, so the meanings' order is also their order on the page.
void DrawSignaturesPage(TMakePdf &pdf, const TSigningSequence &sequence)
{
    const bool english = Language::EnglishInUse();
    pdf.NewPage();
    pdf.AddSectionTitle(Pdf::tr("ПОДПИСИ"), TitleSize);
    // Both limits are needed: the sequence may be shorter than the page's slots, and entries past
    // MaxMeanings get no slot.
    for (int i = 0; i < sequence.meanings.size() && i < TSigningSequence::MaxMeanings; ++i) {
        const QRectF slot = SignatureSlot(i);
        // Page coordinates grow upwards, so the rectangle's y is its lower edge and the text's top
        // is y plus the height.
        const double top = slot.y() + slot.height();
        pdf.DrawText(sequence.Text(i, english), PdfPage::LeftMargin, top, slot.left() - 10, 16,
                     TMakePdf::Align::Left, TMakePdf::Black);
        pdf.FrameRect(slot);
    }
}

// Draws the pages in a fixed order, each part going on from the writing position the last one
// left. It returns false only if the document cannot be begun, before anything is drawn.
bool TReportContent::DrawPdf(TMakePdf &pdf, const QString &pdfPath, const QByteArray &textSha256) const
{
    const DeviceIdentity identity = DescribeDevice(input.state, input.tagUid);
    if (!pdf.BeginDocument(pdfPath, Pdf::tr("ТЕРМОРЕГИСТРАТОР ") + identity.shortName, identity.serialText))
        return false;
    const quint32 model = input.state.model;
    const SettingsStruct::TSettings &s = input.settings;
    pdf.NewPage();
    DrawTitleBlock(pdf, input, pdfPath);
    pdf.AddSectionTitle(QString(), TitleSize);
    DrawClockTable(pdf, input);
    pdf.AddSectionTitle(Pdf::tr("ТЕРМОРЕГИСТРАТОР ") + identity.shortName, TitleSize);
    DrawDeviceTable(pdf, input, identity);

    pdf.AddSectionTitle(Pdf::tr("НАСТРОЙКИ"), TitleSize);
    const bool withMode = IsModelIn(model, ViolationBannerModels);
    QStringList header{Pdf::tr("Период измерений"), Pdf::tr("Время задержки старта"), Pdf::tr("Тип старта")};
    QStringList cells{Pdf::tr("%1мин.").arg(s.period), Pdf::tr("%1мин.").arg(s.delay),
                      s.startByButton ? Pdf::tr("по кнопке")
                                      : Pdf::tr("по времени:\n%1").arg(StartTimeText(s))};
    // Heading and cell are added together so that both rows keep the same number of columns.
    // StoreMode's result is dereferenced unchecked, so it must be non-null for these models.
    if (withMode) {
        header << Pdf::tr("Режим записи");
        cells << StoreModeText(*s.StoreMode(model));
    }
    Header(pdf, header);
    // A start by time has a line break in its cell and needs two lines; with one, the layout would
    // drop the date and time.
    Row(pdf, cells, s.startByButton ? 1 : 2);
    if (IsModelIn(model, AlarmModelsMask))
        DrawAlarmBoxes(pdf, s.alarm);
    if (IsModelIn(model, ProfileModelsMask))
        DrawProfile(pdf, s.profile);

    pdf.AddSectionTitle(Pdf::tr("РЕЗУЛЬТАТЫ"), TitleSize);
    Header(pdf, {Pdf::tr("Начало"), Pdf::tr("Окончание"), Pdf::tr("Сессий"), Pdf::tr("Значений"),
                 Pdf::tr("Нарушения")});
    const TReportSection &source = Source();
    Row(pdf,
        {DateText(source.FirstShownStart()), DateText(source.LastShownEnd()),
         QString::number(input.state.sessions), QString::number(source.ShownValuesCount()),
         (input.state.options & OptionViolationsRecorded) ? Pdf::tr("Да") : Pdf::tr("Нет")},
        1, HeaderSize);
    if (input.leftOut.Any())
        Row(pdf, {LeftOutText()}, 2);
    // The digest text gets a third line when a library head is present, as the row cuts off
    // whatever exceeds its line count.
    Row(pdf, {TReportDigests::Lines(textSha256, input.dataSha256, input.libraryHead)},
        input.libraryHead.isEmpty() ? 2 : 3, DigestSize);

    // The statistics chart comes before SetChartThresholds, so the limits set below do not reach
    // it. Moving that call up would draw the archive's thresholds on this chart as well.
    statistics.WritePdfChart(pdf);
    statistics.WritePdfTables(pdf);
    if (!input.statisticsOnly) {
        pdf.SetChartThresholds(ChartThresholds(s, model));
        archive.WritePdfChart(pdf);
        // chartOnly leaves out just the archive's tables; its chart and the statistics tables
        // still appear.
        if (!input.chartOnly)
            archive.WritePdfTables(pdf);
    }
    // Comes last so that the signatures follow all the pages they apply to, and only where the
    // deployment has signing configured.
    if (pdf.Deployment().signing.configured)
        DrawSignaturesPage(pdf, pdf.Deployment().signing.sequence);
    return true;
}
