#include "PhotoView.h"

#include <QPainter>

TPhotoView::TPhotoView(QWidget *parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPhotoView::setBitmap(QImage image) {
  m_image = std::move(image);
  update();
  Q_EMIT bitmapChanged();
}

void TPhotoView::clear() { setBitmap({}); }

void TPhotoView::paintEvent(QPaintEvent *) {
  if (m_image.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), fitted);
  target.moveCenter(rect().center());
  painter.drawImage(target, m_image);
}
