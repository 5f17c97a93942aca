/*
 * Chooses a temperature axis that holds the measured values and hands it, with the values as chart
 * points, to the PDF writer. The axis leaves here without a scale.
 */
#include "reports/PdfChartData.h"

#include "reports/TMakePdf.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float MinimumRange = 2;
} // namespace

TPdfAxis TemperatureAxis(const QVector<ArchiveValue> &values, const QString &axisName)
{
    // Both ends rounded up, with a tenth of the range added below.
    double maximum = -50;
    // Start values that any usual reading replaces; readings beyond them are still held, as they
    // only widen the span.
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

    TPdfAxis axis;
    axis.name = axisName;
    // Readings from 1.4 to 11.7 round up to 2 and 12, giving a range of 12, a minimum of 0 and a
    // step of 2. A flat 5.0 gives 4 to 6.
    axis.range = std::max(MinimumRange, float(std::ceil((maximum - minimum) * 1.2)));
    axis.minimum = float(minimum - std::ceil(axis.range * 0.1));
    axis.step = std::ceil(axis.range / 10);
    return axis;
}

void DrawTemperatureChart(TMakePdf &pdf, const QVector<ArchiveValue> &values, int fontSize,
                          const QString &title, const QString &axisName)
{
    // Sensor errors count here, so two of them still draw a page, with an axis from -1 to 1.
    if (values.size() < 2)
        return;
    pdf.DrawChart(fontSize, title, TemperatureAxis(values, axisName), ChartPoints(values, {}));
}
