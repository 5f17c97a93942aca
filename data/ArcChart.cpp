/*
 * Paints temperature over time as a Qt widget and turns mouse input into changes of the shown
 * range. The setters store their input and mark the points stale; whichever paint, show, query or
 * input handler next needs the points rebuilds them and returns to the full range. A paint builds
 * one mapping from the range and the plot rectangle and hands it to the drawing steps, while the
 * mouse handlers use such a mapping backwards, from pixels to time and degrees. Zooming and
 * panning end in setRange, which schedules the repaint. The hover state is an index into the
 * points, so it lasts only until the next rebuild.
 */
#include "data/ArcChart.h"

#include "reports/ChartMarks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The margins, in pixels, hold what is drawn outside the plot: degree labels on the left, the
// unit, legend and reset button on top, and time labels of up to two lines at the bottom.
constexpr int LeftMargin = 56;
constexpr int RightMargin = 16;
constexpr int TopMargin = 32;
constexpr int BottomMargin = 40;
constexpr int MaxCelsiusTicks = 8;
// Both the width of a time label's box and the least room reckoned for each time tick.
constexpr int TimeLabelWidth = 110;
constexpr int MinRubberBand = 5;
// Qt reports wheel turns in eighths of a degree, and a usual notch of 15 degrees arrives as 120.
constexpr double WheelStep = 120.0;
constexpr double ZoomPerStep = 0.8;

const QColor LineColor(66, 130, 175);
// Translucent, because the band is filled after the grid and must let it show through.
const QColor BandColor(120, 200, 120, 45);
const QColor ThresholdColor(210, 60, 60);
const QColor SessionColor(120, 120, 120);
const QColor SensorErrorColor(SensorErrorMark.red, SensorErrorMark.green, SensorErrorMark.blue);
const QColor LowBatteryColor(LowBatteryMark.red, LowBatteryMark.green, LowBatteryMark.blue);
const QColor GridColor(225, 225, 225);
const QColor LabelBackground(255, 255, 255, 190);

QString TimeLabel(double time, double step)
{
    const QDateTime at = DeviceTimeToDateTime(DeviceTime(time));
    // Whole days need no clock time; shorter steps need the date for orientation.
    return step >= 86400 ? at.toString("dd.MM.yyyy") : at.toString("hh:mm\ndd.MM.yyyy");
}
} // namespace

ArcChart::ArcChart(QWidget *parent)
    : QWidget(parent), rubberBand(new QRubberBand(QRubberBand::Rectangle, this)),
      resetButton(new QToolButton(this))
{
    setObjectName("arcChart");
    // Without tracking, move events come only while a button is held, and hovering would name
    // nothing.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resetButton->setObjectName("chartResetButton");
    resetButton->setEnabled(false);
    connect(resetButton, &QToolButton::clicked, this, &ArcChart::ResetZoom);
    // Gives the button its text, and with it the size that its placing depends on.
    retranslate();
}

QSize ArcChart::sizeHint() const
{
    return {800, 320};
}

QSize ArcChart::minimumSizeHint() const
{
    return {300, 160};
}

void ArcChart::retranslate()
{
    resetButton->setText(tr("Весь график"));
    resetButton->adjustSize();
    placeResetButton();
}

void ArcChart::placeResetButton()
{
    // Lines the button up with the plot's right edge. It depends on the widget's and the button's
    // width, so it is repeated after a resize and after a new text.
    resetButton->move(width() - RightMargin - resetButton->width(), 0);
}

void ArcChart::resizeEvent(QResizeEvent *event)
{
    placeResetButton();
    QWidget::resizeEvent(event);
}

void ArcChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ArcChart::SetValues(const QVector<ArchiveValue> &newValues)
{
    values = newValues;
    pointsChanged();
}

void ArcChart::SetThresholds(const QVector<ChartThreshold> &newThresholds)
{
    thresholds = newThresholds;
    pointsChanged();
}

void ArcChart::SetHiddenSessions(const QSet<quint32> &sessions)
{
    // A rebuild resets the zoom, so handing over the same set again must not trigger one.
    if (sessions == hiddenSessions)
        return;
    hiddenSessions = sessions;
    pointsChanged();
}

void ArcChart::Clear()
{
    // Thresholds and hidden sessions stay, and apply to the next values set.
    values.clear();
    pointsChanged();
}

// The points of a full archive take milliseconds: they are made when the chart
// is next drawn or used, once for everything set meanwhile.
void ArcChart::pointsChanged()
{
    pointsStale = true;
    update();
}

void ArcChart::rebuildPoints()
{
    // Lowered before anything else: ResetZoom below calls freshPoints, which would enter this
    // method again without end if the flag were still up.
    pointsStale = false;
    points = ChartPoints(values, hiddenSessions);
    // The index refers to the old points and could lie beyond the end of the new ones.
    hoverIndex = -1;
    hoverText.clear();
    ResetZoom();
}

// Called first by the methods that read points or range on behalf of a caller or an event. The
// const drawing helpers do not call it and rely on paintEvent having done so.
void ArcChart::freshPoints()
{
    if (pointsStale)
        rebuildPoints();
}

const QVector<ChartPoint> &ArcChart::Points()
{
    freshPoints();
    return points;
}

ChartRange ArcChart::ShownRange()
{
    freshPoints();
    return range;
}

void ArcChart::showEvent(QShowEvent *event)
{
    freshPoints();
    QWidget::showEvent(event);
}

void ArcChart::ResetZoom()
{
    freshPoints();
    setRange(FullChartRange(points, thresholds));
    // Must follow setRange, which enables the button whenever there are points; at the full range
    // there is nothing to reset.
    resetButton->setEnabled(false);
}

void ArcChart::setRange(const ChartRange &shown)
{
    range = shown;
    resetButton->setEnabled(!points.isEmpty());
    update();
}

// At the preferred 800 x 320 the plot is 800 - 56 - 16 = 728 wide and 320 - 32 - 40 = 248 high. A
// widget smaller than its margins still gets a plot of 1 x 1, never an empty or negative one.
QRectF ArcChart::PlotRect() const
{
    return QRectF(LeftMargin, TopMargin, std::max(1, width() - LeftMargin - RightMargin),
                  std::max(1, height() - TopMargin - BottomMargin));
}

void ArcChart::paintEvent(QPaintEvent *)
{
    freshPoints();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (points.isEmpty() || range.IsEmpty()) {
        painter.setPen(SessionColor);
        painter.drawText(rect(), Qt::AlignCenter, tr("Нет значений для графика"));
        return;
    }
    const ChartMapping mapping(range, PlotRect());
    // Drawn before the clip is set, since the tick labels lie outside the plot.
    drawAxes(painter, mapping);
    painter.setClipRect(mapping.Plot());
    drawBand(painter, mapping);
    const QVector<ChartSessionMark> marks = SessionMarks();
    drawSessionMarks(painter, mapping, marks);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel cosmetic pen: wider pens stroke the whole polyline as one
    // path, which takes seconds on a dense envelope.
    painter.setPen(QPen(LineColor, 1));
    // Computed once per paint, both for drawing and for finding threshold labels a place off the
    // curve.
    const QVector<QPolygonF> lines = EnvelopeLines(points, mapping);
    for (const QPolygonF &line : lines)
        painter.drawPolyline(line);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawLabels(painter, labels(mapping, lines, marks));
    drawFlags(painter, mapping);
    drawHover(painter, mapping);
    // The legend lies in the top margin, which the clip would cut away.
    painter.setClipping(false);
    drawLegend(painter);
}

void ArcChart::drawLegend(QPainter &painter) const
{
    // Only the marks that occur are named, right to left before the reset button.
    const auto has = [this](bool ChartPoint::*flag) {
        return std::any_of(points.begin(), points.end(), [flag](const ChartPoint &p) { return p.*flag; });
    };
    const QFontMetrics metrics(font());
    // Entries are laid out leftwards from here. With right at 700 and a text 80 wide, left is 608:
    // the swatch covers 608 to 614, the text starts at 618, and the next entry ends at 596.
    double right = resetButton->x() - 12;
    const auto entry = [&](const QColor &color, const QString &text) {
        const double left = right - metrics.horizontalAdvance(text) - 12;
        painter.fillRect(QRectF(left, TopMargin / 2 - 4, 6, 8), color);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(left + 10, 0, right - left, TopMargin), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        right = left - 12;
    };
    if (has(&ChartPoint::lowBattery))
        entry(LowBatteryColor, tr("низкий заряд"));
    if (has(&ChartPoint::sensorError))
        entry(SensorErrorColor, tr("ошибка датчика"));
}

void ArcChart::drawAxes(QPainter &painter, const ChartMapping &mapping) const
{
    const QRectF plot = mapping.Plot();
    const QFontMetrics metrics(font());
    for (double tick : CelsiusTicks(range.celsiusFrom, range.celsiusTo, MaxCelsiusTicks)) {
        const double y = mapping.Y(tick);
        painter.setPen(GridColor);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        // The box reaches one text height above and below the tick, so centring puts the label
        // level with its line. Whole ticks lose the decimal: 5 gives "5", 2.5 gives "2.5".
        painter.drawText(QRectF(0, y - metrics.height(), LeftMargin - 6, 2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick, 'f', tick == int(tick) ? 0 : 1));
    }
    // A plot 728 wide allows 728 / 110 = 6 ticks; one narrower than a label still asks for one.
    // The step and the ticks must be worked out from the same limit, as the step decides the label
    // format.
    const int maxTimeTicks = std::max(1, int(plot.width()) / TimeLabelWidth);
    const double step = TimeTickStep(range.timeFrom, range.timeTo, maxTimeTicks);
    for (double tick : TimeTicks(range.timeFrom, range.timeTo, maxTimeTicks)) {
        const double x = mapping.X(tick);
        painter.setPen(GridColor);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x - TimeLabelWidth / 2, plot.bottom() + 2, TimeLabelWidth, BottomMargin - 2),
                         Qt::AlignHCenter | Qt::AlignTop, TimeLabel(tick, step));
    }
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    painter.drawText(QRectF(0, 0, LeftMargin - 6, TopMargin), Qt::AlignRight | Qt::AlignVCenter, tr("°C"));
}

void ArcChart::drawBand(QPainter &painter, const ChartMapping &mapping) const
{
    const QRectF plot = mapping.Plot();
    const ChartBand band = ThresholdBand(thresholds);
    if (!band.IsEmpty()) {
        // Pixel y grows downwards, so the upper limit gives the top edge. A side without a limit
        // runs to the plot's edge: with only an upper limit of 8 the band fills from 8 °C down to
        // the bottom.
        const double top = band.hasUpper ? mapping.Y(band.upper) : plot.top();
        const double bottom = band.hasLower ? mapping.Y(band.lower) : plot.bottom();
        if (bottom > top)
            painter.fillRect(QRectF(plot.left(), top, plot.width(), bottom - top), BandColor);
    }
    painter.setPen(QPen(ThresholdColor, 1, Qt::DashLine));
    for (const ChartThreshold &threshold : thresholds) {
        const double y = mapping.Y(threshold.celsius);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
}

// A threshold with a range number above 0 is named by it, as in "Диапазон 2: 8.0 °C"; otherwise
// the label is just "8.0 °C".
QString ArcChart::ThresholdText(const ChartThreshold &threshold)
{
    return threshold.range > 0
               ? tr("Диапазон %1: %2 °C").arg(threshold.range).arg(threshold.celsius, 0, 'f', 1)
               : QStringLiteral("%1 °C").arg(threshold.celsius, 0, 'f', 1);
}

QVector<ChartSessionMark> ArcChart::SessionMarks()
{
    freshPoints();
    const ChartMapping mapping(range, PlotRect());
    // The label widths come from the widget's font, as do those in labels(), so the rows found
    // here fit the boxes made there.
    const QFontMetrics metrics(font());
    // Label rows fill at most the upper half of the plot.
    const int rows = std::max(1, int(mapping.Plot().height() / 2) / metrics.lineSpacing());
    // The leading :: is needed to reach the free function, which this method's own name hides.
    return ::SessionMarks(
        points, mapping,
        [this, &metrics](quint32 session) { return metrics.horizontalAdvance(sessionLabel(session)); }, rows);
}

QString ArcChart::sessionLabel(quint32 session) const
{
    return tr("Сессия %1").arg(session);
}

void ArcChart::drawSessionMarks(QPainter &painter, const ChartMapping &mapping,
                                const QVector<ChartSessionMark> &marks) const
{
    const QRectF plot = mapping.Plot();
    painter.setPen(QPen(SessionColor, 1, Qt::DashLine));
    for (const ChartSessionMark &mark : marks)
        painter.drawLine(QPointF(mark.x, plot.top()), QPointF(mark.x, plot.bottom()));
}

// Works out afresh, for the current size and range, the same labels that paintEvent draws.
QVector<ChartLabel> ArcChart::Labels()
{
    freshPoints();
    if (points.isEmpty() || range.IsEmpty())
        return {};
    const ChartMapping mapping(range, PlotRect());
    return labels(mapping, EnvelopeLines(points, mapping), SessionMarks());
}

// The session labels keep their rows; the threshold labels go where they
// meet none of them nor each other and cover the least of the curve.
QVector<ChartLabel> ArcChart::labels(const ChartMapping &mapping, const QVector<QPolygonF> &lines,
                                     const QVector<ChartSessionMark> &marks) const
{
    const QFontMetrics metrics(font());
    QVector<ChartLabel> labels;
    QVector<QRectF> taken;
    for (const ChartSessionMark &mark : marks) {
        // A negative row means that no label is placed for this mark; its dashed line is drawn all
        // the same.
        if (mark.row < 0)
            continue;
        const QString text = sessionLabel(points[mark.point].session);
        // Rows count downwards from the plot's top: with the top at 32 and a line spacing of 16,
        // row 1 starts at 32 + 2 + 16 = 50.
        const QRectF box(mark.labelLeft, mapping.Plot().top() + 2 + mark.row * metrics.lineSpacing(),
                         metrics.horizontalAdvance(text), metrics.height());
        labels.append({text, box, SessionColor});
        taken.append(box);
    }
    // Kept in the order of thresholds, because the results are matched to them by index below.
    QVector<ThresholdLabel> wanted;
    for (const ChartThreshold &threshold : thresholds)
        wanted.append({mapping.Y(threshold.celsius), threshold.above,
                       QSizeF(metrics.horizontalAdvance(ThresholdText(threshold)), metrics.height())});
    const QVector<QRectF> placed =
        PlaceThresholdLabels(wanted, taken, mapping.Plot(), CurveColumns(lines, mapping.Plot()));
    for (int i = 0; i < thresholds.size(); ++i)
        if (!placed[i].isNull())
            labels.append({ThresholdText(thresholds[i]), placed[i], ThresholdColor});
    return labels;
}

void ArcChart::drawLabels(QPainter &painter, const QVector<ChartLabel> &labels) const
{
    for (const ChartLabel &label : labels) {
        // Over the lines, which may still run through a label.
        painter.fillRect(label.box, LabelBackground);
        painter.setPen(label.color);
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }
}

void ArcChart::drawFlags(QPainter &painter, const ChartMapping &mapping) const
{
    // Flagged values are marked along the bottom edge: a sensor error has no
    // temperature to place, and a mark on the line would hide the value.
    const double bottom = mapping.Plot().bottom();
    painter.setPen(QPen(SensorErrorColor, FlagMarkWidth, Qt::SolidLine, Qt::FlatCap));
    for (double x : FlagColumns(points, mapping, &ChartPoint::sensorError))
        painter.drawLine(QPointF(x, bottom), QPointF(x, bottom - FlagMarkHeight));
    painter.setPen(QPen(LowBatteryColor, FlagMarkWidth, Qt::SolidLine, Qt::FlatCap));
    // Stacked above the sensor error marks, so a column with both flags shows both. The flat caps
    // end each mark exactly at its height, keeping one from running into the other.
    for (double x : FlagColumns(points, mapping, &ChartPoint::lowBattery))
        painter.drawLine(QPointF(x, bottom - FlagMarkHeight), QPointF(x, bottom - 2 * FlagMarkHeight));
}

void ArcChart::drawHover(QPainter &painter, const ChartMapping &mapping) const
{
    if (hoverIndex < 0)
        return;
    const ChartPoint &point = points[hoverIndex];
    const double x = mapping.X(point.time);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLine(QPointF(x, mapping.Plot().top()), QPointF(x, mapping.Plot().bottom()));
    // A sensor error has no temperature, so it gets the vertical line without the dot.
    if (!point.sensorError) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(LineColor);
        painter.drawEllipse(QPointF(x, mapping.Y(point.celsius)), 4, 4);
    }
}

// Reads points and range as they are, so a caller whose position may fall inside the plot must
// refresh them first.
void ArcChart::updateHover(const QPoint &position)
{
    const ChartMapping mapping(range, PlotRect());
    const int index = mapping.Plot().contains(position)
                          ? NearestPoint(points, mapping.Time(position.x()), mapping.Celsius(position.y()))
                          : -1;
    // Moves that stay with the same point cost neither a new tooltip nor a repaint.
    if (index == hoverIndex)
        return;
    hoverIndex = index;
    hoverText.clear();
    if (index >= 0) {
        const ChartPoint &point = points[index];
        hoverText = sessionLabel(point.session) + '\n' + DeviceTimeText(DeviceTime(point.time)) + '\n' +
                    (point.sensorError ? tr("ошибка датчика")
                                       : QStringLiteral("%1 °C").arg(point.celsius, 0, 'f', 1));
        if (point.lowBattery)
            hoverText += '\n' + tr("низкий заряд");
    }
    if (hoverText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(position), hoverText, this);
    update();
}

void ArcChart::wheelEvent(QWheelEvent *event)
{
    freshPoints();
    // Finer devices send parts of a notch, and a sideways turn gives 0 here and is left alone.
    const double steps = event->angleDelta().y() / WheelStep;
    if (steps == 0 || points.isEmpty())
        return;
    const ChartMapping mapping(range, PlotRect());
    // The power makes turns add up: one notch forward gives 0.8, one back 1.25, and together they
    // cancel out. Half a notch gives about 0.89.
    setRange(ZoomTime(range, mapping.Time(event->position().x()), std::pow(ZoomPerStep, steps)));
    event->accept();
}

void ArcChart::mousePressEvent(QMouseEvent *event)
{
    freshPoints();
    if (points.isEmpty())
        return;
    dragStart = event->pos();
    // Panning is reckoned from the range at the press, so it must be kept apart from the range
    // that each move changes.
    dragRange = range;
    const bool zoom = event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    // Other buttons, such as the middle one, start no drag.
    drag = zoom ? Drag::Zoom : event->button() == Qt::LeftButton ? Drag::Pan : Drag::None;
    if (drag == Drag::Zoom) {
        rubberBand->setGeometry(QRect(dragStart, QSize()));
        rubberBand->show();
    } else if (drag == Drag::Pan) {
        setCursor(Qt::ClosedHandCursor);
    }
}

void ArcChart::mouseMoveEvent(QMouseEvent *event)
{
    freshPoints();
    if (drag == Drag::Zoom) {
        rubberBand->setGeometry(QRect(dragStart, event->pos()).normalized());
    } else if (drag == Drag::Pan) {
        const ChartMapping mapping(dragRange, PlotRect());
        const QPoint moved = event->pos() - dragStart;
        // The shift is always the whole way from the press, applied to the range of that moment,
        // so steps do not pile up. At 10 s a pixel, 30 pixels to the right give -300 s, bringing
        // earlier times into view; dragging down gives a positive shift in degrees.
        setRange(Panned(
            dragRange, mapping.Time(mapping.Plot().left()) - mapping.Time(mapping.Plot().left() + moved.x()),
            mapping.Celsius(mapping.Plot().top()) - mapping.Celsius(mapping.Plot().top() + moved.y())));
    } else {
        updateHover(event->pos());
    }
}

void ArcChart::mouseReleaseEvent(QMouseEvent *event)
{
    freshPoints();
    if (drag == Drag::Zoom) {
        rubberBand->hide();
        // The drag may end outside the plot, even outside the widget; only the part over the plot
        // counts.
        const QRect band = QRect(dragStart, event->pos()).normalized() & PlotRect().toRect();
        // Keeps a plain right click, or a slip of a few pixels, from zooming into almost nothing.
        if (band.width() >= MinRubberBand && band.height() >= MinRubberBand) {
            const ChartMapping mapping(range, PlotRect());
            // Taken as time from and to, then degrees from and to: the band's bottom edge is the
            // lower temperature.
            setRange({mapping.Time(band.left()), mapping.Time(band.right()), mapping.Celsius(band.bottom()),
                      mapping.Celsius(band.top())});
        }
    }
    drag = Drag::None;
    unsetCursor();
}

// QWidget's own handler would pass the second press on to mousePressEvent; this one does not, so a
// double click starts no new drag.
void ArcChart::mouseDoubleClickEvent(QMouseEvent *)
{
    ResetZoom();
}

void ArcChart::leaveEvent(QEvent *)
{
    // This position lies left of and above the plot, so the hover is cleared without a look at the
    // points, and they need no refresh here.
    updateHover(QPoint(-1, -1));
}
