#pragma once

// The archive's temperature over time, on the ARCHIVE page above the table.
// Drawn with QPainter from the decoded values (never from the table's texts),
// each session as a line of its own (a logger whose clock was set back
// records sessions that overlap in time), decimated to a min/max envelope
// per pixel column so that a full archive paints as fast as a few thousand
// points. Wheel zooms the time axis about the cursor, a right-button (or
// Shift) drag zooms into a rectangle, a left drag pans, a double click or the
// reset button shows everything; hovering names the session, time and value
// of the nearest point.

#include "reports/ChartGeometry.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class QRubberBand;
class QToolButton;

// A text inside the plot: a session's or a threshold's label.
struct ChartLabel
{
    QString text;
    QRectF box;
    QColor color;
};

class ArcChart : public QWidget
{
    Q_OBJECT
public:
    explicit ArcChart(QWidget *parent = nullptr);

    void SetValues(const QVector<ArchiveValue> &values);
    void SetThresholds(const QVector<ChartThreshold> &thresholds);
    // Sessions unchecked in the report options are not drawn. A chart out of
    // sight (the report tab is in front) gathers its points when it shows or is asked.
    void SetHiddenSessions(const QSet<quint32> &sessions);
    void Clear();
    // Shows every drawn value again.
    void ResetZoom();

    ChartRange ShownRange();
    const QVector<ChartPoint> &Points();
    // The plot rectangle inside the widget (axes and labels lie outside).
    QRectF PlotRect() const;
    // What the hover tooltip says; empty when the cursor is off the plot.
    QString HoverText() const { return hoverText; }
    // The session starts drawn in the shown range, with their label rows.
    QVector<ChartSessionMark> SessionMarks();
    // The labels drawn inside the plot, none over another.
    QVector<ChartLabel> Labels();
    // What a threshold's label says.
    static QString ThresholdText(const ChartThreshold &threshold);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Drag
    {
        None,
        Pan,
        Zoom
    };

    void pointsChanged();
    void rebuildPoints();
    void freshPoints();
    void setRange(const ChartRange &shown);
    void updateHover(const QPoint &position);
    void retranslate();
    QString sessionLabel(quint32 session) const;
    void placeResetButton();
    void drawBand(QPainter &painter, const ChartMapping &mapping) const;
    void drawAxes(QPainter &painter, const ChartMapping &mapping) const;
    void drawSessionMarks(QPainter &painter, const ChartMapping &mapping,
                          const QVector<ChartSessionMark> &marks) const;
    QVector<ChartLabel> labels(const ChartMapping &mapping, const QVector<QPolygonF> &lines,
                               const QVector<ChartSessionMark> &marks) const;
    void drawLabels(QPainter &painter, const QVector<ChartLabel> &labels) const;
    void drawFlags(QPainter &painter, const ChartMapping &mapping) const;
    void drawHover(QPainter &painter, const ChartMapping &mapping) const;
    void drawLegend(QPainter &painter) const;

    QVector<ArchiveValue> values;
    QVector<ChartThreshold> thresholds;
    QSet<quint32> hiddenSessions;
    QVector<ChartPoint> points;
    bool pointsStale = false;
    ChartRange range;
    Drag drag = Drag::None;
    QPoint dragStart;
    ChartRange dragRange;
    QRubberBand *rubberBand;
    QToolButton *resetButton;
    int hoverIndex = -1;
    QString hoverText;
};
