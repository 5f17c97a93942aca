// The ARCHIVE page's chart on a full archive (about 62,000 values): its first
// paint and the paint after a wheel zoom, against painting the same number of
// points as one bare QPainter polyline of the same pen on a pixmap of the same
// size, in the same run. Medians of several paints; prints the ratios.
//
//   build/bench/chart

#include "FullArchive.h"

#include "data/ArcChart.h"
#include "model/ArchiveValues.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
constexpr quint32 Model = ModelUsb;
constexpr QSize ChartSize(1200, 500);
constexpr int Runs = 15;

double MedianMs(const std::function<void()> &paint)
{
    QVector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        paint();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[Runs / 2];
}

double BarePolylineMs(const QVector<ChartPoint> &points, const ChartRange &range, const QRectF &plot)
{
    QPixmap pixmap(ChartSize);
    return MedianMs([&] {
        const ChartMapping mapping(range, plot);
        QPolygonF line;
        line.reserve(points.size());
        for (const ChartPoint &point : points)
            line << QPointF(mapping.X(point.time), mapping.Y(point.celsius));
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(66, 130, 175), 1));
        painter.drawPolyline(line);
    });
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto image = std::make_unique<VialtoDataStruct::ArcStruct>();
    LoadArchiveBlockArea(FullArchive::Bytes(Model).mid(512), *image);
    image->count = ArcBlocksMax;
    const QVector<ArchiveValue> values = ArchiveValues(*image, Model);

    ArcChart chart;
    chart.resize(ChartSize);
    QElapsedTimer timer;
    timer.start();
    chart.SetValues(values);
    QPixmap target(ChartSize);
    chart.render(&target);
    const double firstMs = timer.nsecsElapsed() / 1e6;

    const QRectF plot = chart.PlotRect();
    const double fullMs = MedianMs([&] { chart.render(&target); });
    const double bareFullMs = BarePolylineMs(chart.Points(), chart.ShownRange(), plot);

    // Four wheel steps in, about the middle: a quarter of the archive is shown.
    const QPoint middle = plot.center().toPoint();
    QWheelEvent wheel(middle, chart.mapToGlobal(middle), QPoint(), QPoint(0, 4 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    timer.restart();
    QApplication::sendEvent(&chart, &wheel);
    chart.render(&target);
    const double firstZoomMs = timer.nsecsElapsed() / 1e6;
    const double zoomMs = MedianMs([&] { chart.render(&target); });
    const double bareZoomMs = BarePolylineMs(chart.Points(), chart.ShownRange(), plot);

    printf("values: %d, chart %dx%d\n", int(values.size()), ChartSize.width(), ChartSize.height());
    printf("first paint (values set, drawn): %.1f ms\n", firstMs);
    printf("full archive: chart %.1f ms, bare polyline %.1f ms, ratio %.2f (target <= 1.5)\n", fullMs,
           bareFullMs, fullMs / bareFullMs);
    printf("zoomed x%.1f:  first %.1f ms, chart %.1f ms, bare polyline %.1f ms, ratio %.2f (target <= 1.5)\n",
           1 / std::pow(0.8, 4), firstZoomMs, zoomMs, bareZoomMs, zoomMs / bareZoomMs);
    return 0;
}
