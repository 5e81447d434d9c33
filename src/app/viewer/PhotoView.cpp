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

QSize TPhotoView::drawnSize() const {
  if (!isVisible())
    return {};
  return size() * devicePixelRatio();
}

void TPhotoView::paintEvent(QPaintEvent *) {
  if (m_image.isNull())
    return;
  const qreal ratio = devicePixelRatio();
  const QSize fitted = m_image.size().scaled(size() * ratio, Qt::KeepAspectRatio);
  if (m_fitted.size() != fitted) {
    if (fitted == m_image.size()) {
      // Decoded at the drawn size: nothing to scale.
      m_fitted = m_image;
    } else {
      // After a resize, or a photo decoded before its size was known. Bilinear filtering while
      // drawing is several times quicker than QImage's smooth scaling.
      m_fitted = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
      m_fitted.fill(Qt::transparent);
      QPainter scaler(&m_fitted);
      scaler.setRenderHint(QPainter::SmoothPixmapTransform);
      scaler.drawImage(m_fitted.rect(), m_image);
    }
    m_fitted.setDevicePixelRatio(ratio);
  }
  QRect target(QPoint(0, 0), m_fitted.deviceIndependentSize().toSize());
  target.moveCenter(rect().center());
  QPainter painter(this);
  painter.drawImage(target.topLeft(), m_fitted);
}
