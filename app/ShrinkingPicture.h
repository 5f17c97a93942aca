#pragma once

// A picture in the window's header that keeps its proportions and gives up
// height when its window is short (a laptop's screen), where the device
// workspace below needs every line: its full size in a tall window, a part
// of it in a short one, in proportion between.

#include <QLabel>

class ShrinkingPicture : public QLabel
{
public:
    explicit ShrinkingPicture(QWidget *window);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSize pictureSize() const;
};
