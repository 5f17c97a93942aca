#include "reports/PdfChartData.h"

#include "reports/TMakePdf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr float MinimumRange = 2;

quint32 RecordInterval(const QVector<ArchiveValue> &values)
{
    for (int i = 1; i < values.size(); ++i) {
        if (values[i].slot == values[i - 1].slot && values[i].time > values[i - 1].time)
            return values[i].time - values[i - 1].time;
    }
    return 1;
}
} // namespace

TChartSeries TemperatureChartSeries(const QVector<ArchiveValue> &values, const QString &axisName)
{
    // Both ends rounded up, with a tenth of the range added below.
    double maximum = -50;
    double minimum = 200;
    bool measured = false;
    for (const ArchiveValue &value : values) {
        if (value.sensorError)
            continue;
        maximum = std::max(maximum, std::ceil(value.celsius));
        minimum = std::min(minimum, std::ceil(value.celsius));
        measured = true;
    }
    if (!measured)
        minimum = maximum = 0;

    TChartSeries series;
    series.axis.name = axisName;
    series.axis.range = std::max(MinimumRange, float(std::ceil((maximum - minimum) * 1.2)));
    series.axis.minimum = float(minimum - std::ceil(series.axis.range * 0.1));
    series.axis.step = std::ceil(series.axis.range / 10);

    series.interval = RecordInterval(values);
    const qint64 count = values.size();
    const qint64 labelStep = series.interval * (count < 11 ? count : count / 10);
    series.labelStep = int(std::clamp<qint64>(labelStep, 1, std::numeric_limits<int>::max()));
    return series;
}

void DrawTemperatureChart(TMakePdf &pdf, const QVector<ArchiveValue> &values, int fontSize,
                          const QString &title, const QString &axisName)
{
    if (values.size() < 2)
        return;
    const TChartSeries series = TemperatureChartSeries(values, axisName);
    pdf.BeginChart(fontSize, title, {series.axis}, series.interval, series.labelStep);
    pdf.SetChartPointCount(quint32(values.size()), float(fontSize));
    for (const ArchiveValue &value : values)
        pdf.AddChartPoint(0, float(value.celsius), {value.sensorError, value.lowBattery}, int(value.session),
                          DeviceTimeToDateTime(value.time));
}
