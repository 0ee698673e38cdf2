#include "PictureImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstdint>

TPictureImage::TPictureImage(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TPictureImage::SetPicture(const QImage& picture) {
  // Kept as it is: a repaint converts only the part it draws, where converting the whole
  // picture up front would cost a large texture's load as much as its decoding.
  FPicture = picture;
  update();
}

void TPictureImage::SetStretch(bool stretch) {
  FStretch = stretch;
  update();
}

void TPictureImage::SetProportional(bool proportional) {
  FProportional = proportional;
  update();
}

void TPictureImage::SetCenter(bool center) {
  FCenter = center;
  update();
}

QRect TPictureImage::DestRect() const {
  const int64_t pictureWidth = FPicture.width(), pictureHeight = FPicture.height();
  int64_t w = pictureWidth, h = pictureHeight;
  if (FStretch) {
    w = width();
    h = height();
    if (FProportional && pictureWidth > 0 && pictureHeight > 0) {
      // The largest size of the picture's ratio that fits, rounded down.
      if (pictureWidth * h <= pictureHeight * w) w = pictureWidth * h / pictureHeight;
      else h = pictureHeight * w / pictureWidth;
    }
  }
  int64_t x = 0, y = 0;
  if (FCenter) {
    x = (width() - w) / 2;
    y = (height() - h) / 2;
  }
  return QRect(int(x), int(y), int(w), int(h));
}

void TPictureImage::paintEvent(QPaintEvent* event) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  painter.setClipRegion(event->region());
  const QRect target = DestRect();
  // Enlarged pictures keep their pixels sharp; reduced ones are filtered.
  painter.setRenderHint(QPainter::SmoothPixmapTransform,
                        target.width() < FPicture.width() || target.height() < FPicture.height());
  painter.drawImage(target, FPicture);
}
