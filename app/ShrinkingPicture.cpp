/*
 * Scales a label's picture by the height of its window: the size hints carry the scale to the
 * layout, and painting fits the picture into whatever space the layout grants.
 */
#include "app/ShrinkingPicture.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
// Window heights: a maximised window on a 1366 x 768 screen is about 700
// pixels high, one on a 1920 x 1080 screen about 1000.
constexpr int shortWindow = 760;
constexpr int tallWindow = 900;
constexpr qreal smallestPart = 0.4;
} // namespace

ShrinkingPicture::ShrinkingPicture(QWidget *window) : QLabel(window)
{
    window->installEventFilter(this);
}

QSize ShrinkingPicture::pictureSize() const
{
    // Layout sizes are device-independent: 400 pixels at ratio 2 count as 200.
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    return picture.isNull() ? QSize() : picture.size() / picture.devicePixelRatio();
}

QSize ShrinkingPicture::sizeHint() const
{
    // A window 830 high gives 70 / 140 = 0.5, so the part is 0.4 + 0.6 * 0.5 = 0.7. The clamp
    // holds it between 0.4 and 1.
    const qreal tallness = qreal(window()->height() - shortWindow) / (tallWindow - shortWindow);
    const qreal part = smallestPart + (1 - smallestPart) * std::clamp(tallness, 0.0, 1.0);
    return pictureSize() * part;
}

QSize ShrinkingPicture::minimumSizeHint() const
{
    return sizeHint();
}

bool ShrinkingPicture::eventFilter(QObject *watched, QEvent *event)
{
    // The hint depends on the window's height, so the layout must be told to ask again.
    if (watched == window() && event->type() == QEvent::Resize)
        updateGeometry();
    return QLabel::eventFilter(watched, event);
}

void ShrinkingPicture::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return;
    const QSize size = pictureSize().scaled(contentsRect().size(), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect()), picture);
}
