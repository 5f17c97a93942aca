// Draws the application's bitmap resources (nine-patch borders, spin arrows,
// switches, icons, product picture and maker logo) to the palette of the
// shared style sheets, and the desktop icon in the hicolor theme's sizes.
// Run by tools/render-images.sh; the output is committed.

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Text(66, 130, 175);
const QColor Emphasis(5, 116, 174);
const QColor Disabled(154, 154, 154);
const QColor Background(235, 236, 236);

// Set once by main() before anything is drawn; save() reads it, while desktopIcon() gets its
// directory as an argument.
QString outputDir;

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, stray ones would show around the shapes
    // and through their antialiased edges.
    image.fill(Qt::transparent);
    return image;
}

void save(const QImage &image, const QString &name)
{
    // The suffix selects the PNG writer. qFatal() aborts, so the first file that cannot be written
    // ends the run.
    if (!image.save(QDir(outputDir).filePath(name + ".png")))
        qFatal("cannot write %s", qPrintable(name));
}

// 40 x 40 with rounded corners inside the 10-pixel border, so that the
// centre stretches and the corners stay crisp.
void ninePatch(const QString &name, const QBrush &fill, const QColor &edge, qreal edgeWidth)
{
    QImage image = canvas(40, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, edgeWidth));
    p.setBrush(fill);
    // The pen is centred on the outline, so half its width plus 1 leaves a clear pixel outside the
    // stroke: an edge of 1.5 gives an inset of 1.75 and a side of 36.5. The corners end at inset +
    // 7, which is 9.25 for the widest edge used, 2.5; an edge wider than 4 would push them past
    // the 10-pixel border.
    const qreal inset = edgeWidth / 2 + 1;
    p.drawRoundedRect(QRectF(inset, inset, 40 - 2 * inset, 40 - 2 * inset), 7, 7);
    save(image, name);
}

QLinearGradient vertical(const QColor &top, const QColor &bottom)
{
    // Canvas coordinates, matching the 40-pixel height in ninePatch(); another canvas height would
    // need another end point.
    QLinearGradient g(0, 0, 0, 40);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void borders()
{
    // The blue button changes its gradient by state and keeps the edge at 1.5; the white one has
    // flat fills that differ little, so hover and pressed also widen its edge to 2.5.
    ninePatch("border_but0_enabled", vertical(QColor("#72B2E2"), QColor("#5393C3")), Emphasis, 1.5);
    ninePatch("border_but0_hover", vertical(QColor("#70B9EF"), QColor("#5FA8DE")), Emphasis, 1.5);
    ninePatch("border_but0_pressed", vertical(QColor("#5393C3"), QColor("#3F7FAF")), Emphasis, 1.5);
    ninePatch("border_but0_disabled", vertical(QColor("#F3F3F3"), QColor("#E5E5E5")), Disabled, 1.5);
    ninePatch("border_but3_enabled", QBrush(Qt::white), Text, 1.5);
    ninePatch("border_but3_hover", QBrush(QColor(243, 249, 253)), Emphasis, 2.5);
    ninePatch("border_but3_pressed", QBrush(QColor(228, 240, 249)), Emphasis, 2.5);
    ninePatch("border_but3_disabled", QBrush(QColor(245, 245, 245)), Disabled, 1.5);
    ninePatch("border_title", vertical(Qt::white, QColor(228, 240, 249)), Text, 2);
}

void arrow(const QString &name, bool up, const QColor &colour)
{
    QImage image = canvas(20, 14);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Both triangles are 14 wide and 8 high around x = 10; the down one is the up one mirrored in
    // the 14-pixel height, y becoming 14 - y, so 11 turns into 3.
    QPolygonF triangle;
    if (up)
        triangle << QPointF(3, 11) << QPointF(17, 11) << QPointF(10, 3);
    else
        triangle << QPointF(3, 3) << QPointF(17, 3) << QPointF(10, 11);
    p.drawPolygon(triangle);
    save(image, name);
}

void arrows()
{
    for (bool up : {true, false}) {
        const QString base = up ? "spin_up_" : "spin_down_";
        arrow(base + "enabled", up, Text);
        arrow(base + "hover", up, Emphasis);
        arrow(base + "pressed", up, QColor("#3F7FAF"));
        arrow(base + "disabled", up, Disabled);
    }
}

// A 78 x 30 slide switch; the knob stands right when on.
void slideSwitch(const QString &name, const QColor &track, bool knobRight, const QString &glyph)
{
    QImage image = canvas(78, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Text, 1.5));
    p.setBrush(track);
    p.drawRoundedRect(QRectF(2, 3, 74, 24), 12, 12);
    // The knob keeps 2 pixels from either end of the track, which spans x 2 to 76: it covers 4 to
    // 28 on the left and 50 to 74 on the right. The same rectangle centres the glyph.
    const QRectF knob(knobRight ? 50 : 4, 5, 24, 20);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    if (!glyph.isEmpty()) {
        QFont font("DejaVu Sans");
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Emphasis);
        p.drawText(knob, Qt::AlignCenter, glyph);
    }
    save(image, name);
}

void switches()
{
    slideSwitch("but_on_enabled", QColor("#5FA8DE"), true, QString());
    slideSwitch("but_off_enabled", QColor(225, 226, 226), false, QString());
    slideSwitch("but_male", QColor("#72B2E2"), false, QString(QChar(0x2642)));
    slideSwitch("but_female", QColor(236, 160, 190), true, QString(QChar(0x2640)));
}

// A report icon: a sheet of paper with a temperature curve and a down arrow.
void saveIcon()
{
    QImage image = canvas(70, 70);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Text, 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 4, 46, 58), 4, 4);
    p.setPen(QPen(Emphasis, 3));
    QPainterPath curve(QPointF(18, 40));
    curve.cubicTo(QPointF(28, 14), QPointF(36, 52), QPointF(52, 22));
    // drawPath() fills even an open path with the current brush, and the curve is to be a line
    // only.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    p.setBrush(Emphasis);
    // The arrow starts on the sheet, whose lower edge is at 62, and its tip hangs 5 pixels below
    // it.
    p.drawPolygon(QPolygonF() << QPointF(26, 54) << QPointF(44, 54) << QPointF(35, 67));
    save(image, "save_settings");
}

// The logger's rounded case, white fading to grey from top to bottom.
void loggerCase(QPainter &p, const QRectF &rect, qreal radius, const QPen &edge)
{
    // The gradient is placed in the painter's coordinates, so it is computed from the rectangle, 2
    // units beyond it at both ends. Pen and brush stay set on return: productPicture() outlines
    // the display with the same pen, desktopIcon() switches it off first.
    QLinearGradient body(0, rect.top() - 2, 0, rect.bottom() + 2);
    body.setColorAt(0, Qt::white);
    body.setColorAt(1, QColor(214, 222, 228));
    p.setPen(edge);
    p.setBrush(body);
    p.drawRoundedRect(rect, radius, radius);
}

// The logger: a rounded white case with a display and an NFC mark.
void productPicture()
{
    QImage image = canvas(360, 150);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    loggerCase(p, QRectF(70, 12, 220, 126), 28, QPen(Text, 2));
    p.setBrush(QColor(38, 52, 64));
    p.drawRoundedRect(QRectF(100, 36, 120, 54), 8, 8);
    QFont digits("DejaVu Sans Mono");
    digits.setPixelSize(30);
    digits.setBold(true);
    p.setFont(digits);
    p.setPen(QColor(120, 220, 255));
    p.drawText(QRectF(100, 36, 120, 54), Qt::AlignCenter, "+4.5");
    p.setPen(QPen(Emphasis, 3));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, anticlockwise from three o'clock: start -60 and span
    // 120 make arcs that bulge to the right. Radii 8, 16 and 24 share the centre (250, 63), level
    // with the middle of the display, 36 + 54 / 2.
    for (int r = 8; r <= 24; r += 8)
        p.drawArc(QRectF(250 - r, 63 - r, 2 * r, 2 * r), -60 * 16, 120 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Emphasis);
    p.drawEllipse(QRectF(100, 104, 14, 14));
    QFont name("DejaVu Sans");
    name.setPixelSize(14);
    name.setBold(true);
    p.setFont(name);
    // drawText() draws with the pen, which was switched off for the dot.
    p.setPen(Text);
    p.drawText(QRectF(122, 100, 140, 22), Qt::AlignLeft | Qt::AlignVCenter, "VIALTO");
    save(image, "vialto");
}

// The maker's mark: a stylised thermometer in a circle beside the name.
void makerLogo()
{
    QImage image = canvas(300, 90);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Emphasis);
    p.drawEllipse(QRectF(6, 6, 78, 78));
    // Painted back to front around x = 45. The red bulb leaves a white rim of 4 pixels, and the
    // red column runs to y 58, 2 pixels into the bulb that begins at 56, so no gap shows between
    // them.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(38, 16, 14, 44), 7, 7);
    p.drawEllipse(QRectF(33, 52, 24, 24));
    p.setBrush(QColor(220, 70, 60));
    p.drawEllipse(QRectF(37, 56, 16, 16));
    p.drawRect(QRectF(42, 34, 6, 24));
    QFont font("DejaVu Sans");
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Text);
    p.drawText(QRectF(96, 0, 204, 90), Qt::AlignLeft | Qt::AlignVCenter, "VORLAN");
    save(image, "vorlan");
}

// The desktop icon: the logger's body with its display and the NFC waves,
// drawn on a 256-unit grid so that every size is the same picture.
void desktopIcon(const QString &hicolorDir, int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The image is made in real pixels first; from here on the numbers are grid units, pen widths
    // included: at size 16 the factor is 0.0625 and the case's edge of 10 becomes 0.625 pixel.
    p.scale(size / 256.0, size / 256.0);
    loggerCase(p, QRectF(14, 40, 228, 176), 44, QPen(Emphasis, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 52, 64));
    p.drawRoundedRect(QRectF(40, 72, 124, 84), 12, 12);
    p.setBrush(QColor(120, 220, 255));
    p.drawRoundedRect(QRectF(60, 96, 84, 16), 6, 6);
    p.drawRoundedRect(QRectF(60, 120, 52, 16), 6, 6);
    p.setPen(QPen(Emphasis, 12, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int r = 14; r <= 42; r += 14)
        p.drawArc(QRectF(186 - r, 114 - r, 2 * r, 2 * r), -60 * 16, 120 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 70, 60));
    p.drawEllipse(QRectF(44, 172, 24, 24));
    // arg(size) fills both places of %2, so 48 gives 48x48/apps under the theme directory.
    const QString dir = QString("%1/%2x%2/apps").arg(hicolorDir).arg(size);
    QDir().mkpath(dir);
    if (!image.save(dir + "/tevrok-vialto.png"))
        qFatal("cannot write the %dx%d icon", size, size);
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs the font database, which QGuiApplication sets up and QCoreApplication
    // does not.
    QGuiApplication app(argc, argv);
    // The program's name is counted, so 2 means the output directory alone; 3 adds the theme
    // directory, without which no desktop icon is drawn.
    if (app.arguments().size() != 2 && app.arguments().size() != 3) {
        qWarning("usage: image-gen OUTPUT_DIR [HICOLOR_DIR]");
        return 2;
    }
    outputDir = app.arguments().at(1);
    QDir().mkpath(outputDir);
    borders();
    arrows();
    switches();
    saveIcon();
    productPicture();
    makerLogo();
    if (app.arguments().size() == 3) {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            desktopIcon(app.arguments().at(2), size);
    }
    return 0;
}
