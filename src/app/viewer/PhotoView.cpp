#include "app/viewer/PhotoView.h"

#include <QPainter>

TPhotoView::TPhotoView(QWidget *parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPhotoView::setBitmap(QImage image) {
  m_image = std::move(image);
  m_fitted = {};
  update();
  Q_EMIT bitmapChanged();
}

void TPhotoView::clear() { setBitmap({}); }

void TPhotoView::paintEvent(QPaintEvent *) {
  if (m_image.isNull())
    return;
  const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
  if (m_fitted.size() != fitted) {
    // Bilinear filtering while drawing is several times quicker than QImage's smooth scaling.
    m_fitted = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
    m_fitted.fill(Qt::transparent);
    QPainter scaler(&m_fitted);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
    scaler.drawImage(m_fitted.rect(), m_image);
  }
  QRect target(QPoint(0, 0), m_fitted.size());
  target.moveCenter(rect().center());
  QPainter painter(this);
  painter.drawImage(target.topLeft(), m_fitted);
}
