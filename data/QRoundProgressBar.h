#pragma once

// A value between a minimum and a maximum drawn as a filled arc on a circle,
// with the value (by default the percentage) written in the centre. It paints
// off-screen into one image per paint event and takes every colour from its
// palette, so the owner styles it through palette roles: Window backdrop,
// Base disc and circle, Shadow ring and outline, Highlight arc (replaced by
// the gradient when stops are set), AlternateBase inner disc, Text label.

#include <QGradientStops>
#include <QWidget>

class QRoundProgressBar : public QWidget
{
    Q_OBJECT
public:
    enum Shape
    {
        ShapeRing = 0,
        ShapeDisc = 1,
        ShapeCircle = 2
    };

    explicit QRoundProgressBar(QWidget *parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double value() const { return m_value; }
    int labelDecimals() const { return m_decimals; }
    QString labelFormat() const { return m_format; }

    void setZeroAngle(double angle);
    void setShape(int shape);
    void setRimPenWidth(double width);
    void setArcPenWidth(double width);
    void setGradientStops(const QGradientStops &stops);
    void setLabelFormat(const QString &format);
    void clearLabelFormat();
    void setLabelDecimals(int decimals);

    // The filled share of the circle, 0..1; 0 for a range of zero width.
    double fraction() const;

public slots:
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setValue(double value);
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void paintBackdrop(QPainter &painter, const QRectF &rect);
    virtual void paintRing(QPainter &painter, const QRectF &rect);
    virtual void paintArc(QPainter &painter, const QRectF &rect, double value, double arc);
    virtual void innerCircle(const QRectF &base, double side, double &diameter, QRectF &inner);
    virtual void paintInnerDisc(QPainter &painter, const QRectF &inner);
    virtual void paintLabel(QPainter &painter, const QRectF &inner, double diameter, double value);
    virtual QString formatLabel(double value);
    virtual void labelFormatChanged();

private:
    enum Placeholder
    {
        ValueText = 1,
        PercentText = 2,
        MaximumText = 4
    };

    void rebuildArcBrush();
    QRectF circleRect(const QRectF &base) const;

    double m_min = 0;
    double m_max = 100;
    double m_value = 25;
    double m_zeroAngle = 90;
    int m_shape = ShapeRing;
    double m_rimPenWidth = 1.0;
    double m_arcPenWidth = 1.0;
    QGradientStops m_gradient;
    bool m_arcBrushStale = false;
    QString m_format = QStringLiteral("%p%");
    int m_decimals = 1;
    int m_placeholders = PercentText;
};
