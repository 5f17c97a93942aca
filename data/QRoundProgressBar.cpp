/*
 * Draws a value as an arc with a label in the middle. The setters store their state and request a
 * repaint; paintEvent() then runs the virtual paint steps in a fixed order on an off-screen image
 * and copies it to the widget. Later steps cover parts of earlier ones, so the order shapes the
 * picture. Gradient stops are turned into the palette's Highlight brush at the next paint, and the
 * label's placeholders are looked up when the format changes, not at each paint.
 */
#include "data/QRoundProgressBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

QRoundProgressBar::QRoundProgressBar(QWidget *parent) : QWidget(parent) {}

// Accepts the bounds in either order and pulls the value into the new range: with the value at 25,
// setRange(100, 50) gives 50 to 100 and a value of 50.
void QRoundProgressBar::setRange(double minimum, double maximum)
{
    m_min = qMin(minimum, maximum);
    m_max = qMax(minimum, maximum);
    m_value = qBound(m_min, m_value, m_max);
    if (!m_gradient.isEmpty())
        m_arcBrushStale = true;
    update();
}

// A minimum above the maximum swaps the two: 150 against a maximum of 100 gives the range 100 to
// 150.
void QRoundProgressBar::setMinimum(double minimum)
{
    setRange(minimum, m_max);
}

void QRoundProgressBar::setMaximum(double maximum)
{
    setRange(m_min, maximum);
}

void QRoundProgressBar::setValue(double value)
{
    // Clamped before the comparison, so repeated values beyond a bound cause no repaint.
    const double clamped = qBound(m_min, value, m_max);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

void QRoundProgressBar::setValue(int value)
{
    // The cast selects the double overload; without it this method would call itself.
    setValue(double(value));
}

// In degrees as Qt counts them, anticlockwise from three o'clock, so the default of 90 starts the
// arc at the top.
void QRoundProgressBar::setZeroAngle(double angle)
{
    if (angle == m_zeroAngle)
        return;
    m_zeroAngle = angle;
    if (!m_gradient.isEmpty())
        m_arcBrushStale = true;
    update();
}

void QRoundProgressBar::setShape(int shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    update();
}

void QRoundProgressBar::setRimPenWidth(double width)
{
    if (width == m_rimPenWidth)
        return;
    m_rimPenWidth = width;
    update();
}

void QRoundProgressBar::setArcPenWidth(double width)
{
    if (width == m_arcPenWidth)
        return;
    m_arcPenWidth = width;
    update();
}

void QRoundProgressBar::setGradientStops(const QGradientStops &stops)
{
    if (stops == m_gradient)
        return;
    m_gradient = stops;
    m_arcBrushStale = true;
    update();
}

void QRoundProgressBar::setLabelFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    labelFormatChanged();
}

void QRoundProgressBar::clearLabelFormat()
{
    m_format.clear();
    labelFormatChanged();
}

void QRoundProgressBar::setLabelDecimals(int decimals)
{
    // A negative count is ignored and the former one stays.
    if (decimals < 0 || decimals == m_decimals)
        return;
    m_decimals = decimals;
    labelFormatChanged();
}

double QRoundProgressBar::fraction() const
{
    const double width = m_max - m_min;
    return width > 0 ? (m_value - m_min) / width : 0.0;
}

void QRoundProgressBar::paintEvent(QPaintEvent *)
{
    const double edge = qMin(width(), height());
    const QRectF base(1, 1, edge - 2, edge - 2);

    // A new QImage holds undefined pixels, so paintBackdrop() has to fill it before anything else
    // is drawn.
    QImage image(qRound(edge), qRound(edge), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Before the paint steps, since paintArc() reads the Highlight brush from the palette.
    rebuildArcBrush();

    paintBackdrop(painter, image.rect());
    paintRing(painter, base);
    paintArc(painter, base, m_value, fraction() * 360.0);
    double diameter = 0;
    QRectF inner;
    innerCircle(base, edge, diameter, inner);
    paintInnerDisc(painter, inner);
    paintLabel(painter, inner, diameter, m_value);
    painter.end();

    QPainter widgetPainter(this);
    widgetPainter.fillRect(base, palette().window());
    widgetPainter.drawImage(0, 0, image);
}

void QRoundProgressBar::paintBackdrop(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, palette().window());
}

// Moves the rectangle in by half the pen, so that the line's outer edge stays inside base. With an
// edge of 200 and a pen of 10, base is 198 wide from 1 and the result 188 wide from 6.
QRectF QRoundProgressBar::circleRect(const QRectF &base) const
{
    const double half = m_rimPenWidth / 2;
    return base.adjusted(half, half, -half, -half);
}

void QRoundProgressBar::paintRing(QPainter &painter, const QRectF &rect)
{
    const QColor colour = m_shape == ShapeRing ? palette().shadow().color() : palette().base().color();
    painter.setPen(QPen(colour, m_rimPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    switch (m_shape) {
    case ShapeRing:
        // Fills the whole ellipse; the ring appears only once paintInnerDisc() has covered the
        // middle.
        painter.setBrush(colour);
        painter.drawEllipse(rect);
        break;
    case ShapeDisc:
        painter.setBrush(palette().base());
        painter.drawEllipse(rect);
        break;
    default:
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circleRect(rect));
        break;
    }
}

void QRoundProgressBar::paintArc(QPainter &painter, const QRectF &rect, double value, double arc)
{
    // A range of zero width also ends here, as its fraction is 0.
    if (value == m_min || arc <= 0)
        return;
    if (m_shape == ShapeCircle) {
        painter.setPen(
            QPen(palette().highlight().color(), m_arcPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // Qt's arc angles are in 1/16 degree; a negative sweep runs clockwise.
        painter.drawArc(circleRect(rect), int(m_zeroAngle * 16), int(-arc * 16));
        return;
    }
    QPainterPath sector;
    sector.moveTo(rect.center());
    // arcTo() takes whole degrees, unlike drawArc(). A quarter gives an arc of 90, which runs
    // clockwise from the top to three o'clock.
    sector.arcTo(rect, m_zeroAngle, -arc);
    sector.lineTo(rect.center());
    painter.setBrush(palette().highlight());
    painter.setPen(QPen(palette().shadow().color(), m_arcPenWidth));
    painter.drawPath(sector);
}

void QRoundProgressBar::innerCircle(const QRectF &, double side, double &diameter, QRectF &inner)
{
    // The outline-only circle leaves all the room inside its line to the label, the other shapes
    // 55 percent of the side: a side of 200 gives a diameter of 110 and a margin of 45.
    diameter = m_shape == ShapeCircle ? side - m_rimPenWidth : side * 0.55;
    const double margin = (side - diameter) / 2;
    inner = QRectF(margin, margin, diameter, diameter);
}

void QRoundProgressBar::paintInnerDisc(QPainter &painter, const QRectF &inner)
{
    if (m_shape != ShapeRing)
        return;
    // Sets no pen, so the outline uses the one left by paintArc(), or by paintRing() when no arc
    // was drawn.
    painter.setBrush(palette().alternateBase());
    painter.drawEllipse(inner);
}

void QRoundProgressBar::paintLabel(QPainter &painter, const QRectF &inner, double diameter, double value)
{
    if (m_format.isEmpty())
        return;
    QFont font = this->font();
    // More decimals make a longer text, hence a smaller font: a diameter of 110 gives 29.7 points
    // with one decimal and 5.5 with four, where the 0.05 floor applies. The outer limit keeps the
    // size positive, as setPointSizeF() requires.
    font.setPointSizeF(qMax(1.0, diameter * qMax(0.05, 0.35 - 0.08 * m_decimals)));
    painter.setFont(font);
    painter.setPen(palette().text().color());
    painter.drawText(inner, Qt::AlignCenter, formatLabel(value));
}

// The default "%p%" with 25 in the range 0 to 100 gives "25.0%": only "%p" is replaced and the
// last sign stays.
QString QRoundProgressBar::formatLabel(double value)
{
    QString text = m_format;
    if (m_placeholders & ValueText)
        text.replace("%v", QString::number(value, 'f', m_decimals));
    if (m_placeholders & PercentText)
        text.replace("%p", QString::number(fraction() * 100, 'f', m_decimals));
    if (m_placeholders & MaximumText)
        text.replace("%m", QString::number(m_max - m_min + 1, 'f', m_decimals));
    return text;
}

// Records which placeholders the format holds, so formatLabel() converts only the numbers it
// needs. An override has to call this one, because the mask is private and would otherwise stay at
// the old format.
void QRoundProgressBar::labelFormatChanged()
{
    m_placeholders = 0;
    if (m_format.contains("%v"))
        m_placeholders |= ValueText;
    if (m_format.contains("%p"))
        m_placeholders |= PercentText;
    if (m_format.contains("%m"))
        m_placeholders |= MaximumText;
    update();
}

void QRoundProgressBar::rebuildArcBrush()
{
    if (!m_arcBrushStale)
        return;
    // setPalette() below brings on another repaint; with the flag down, that one returns early
    // instead of setting the palette again.
    m_arcBrushStale = false;
    QRadialGradient gradient(0.5, 0.5, 0.6, 0.5, 0.5, 0.3);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    // The gradient runs outwards from radius 0.3 to 0.6 of the image, and the positions are
    // reversed: stop 0 lies at the outer edge, stop 1 at the inner, and stop 0.2 becomes 0.8, at
    // radius 0.54.
    for (const QGradientStop &stop : m_gradient)
        gradient.setColorAt(1.0 - stop.first, stop.second);
    QPalette p = palette();
    p.setBrush(QPalette::Highlight, gradient);
    setPalette(p);
}
