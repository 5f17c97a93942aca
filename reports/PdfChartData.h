#pragma once

// The archive's temperature chart from its values: the axis that holds them
// and the chart page drawn from them.

#include "model/ArchiveValues.h"
#include "reports/PdfChart.h"

class TMakePdf;

// The axis spans the measured values with a margin, at least two degrees,
// so that a flat temperature still has a plot. A sensor error carries no
// temperature (its number is a fault code), so it takes no part; a value on
// a low battery is measured and does.
TPdfAxis TemperatureAxis(const QVector<ArchiveValue> &values, const QString &axisName);

// A chart page of the values, each session its own line on one time scale;
// nothing with fewer than two values.
void DrawTemperatureChart(TMakePdf &pdf, const QVector<ArchiveValue> &values, int fontSize,
                          const QString &title, const QString &axisName);
