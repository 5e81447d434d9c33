#include "PhotoView.h"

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
  if (m_fitted.size() != fitted)
    m_fitted = m_image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QRect target(QPoint(0, 0), m_fitted.size());
  target.moveCenter(rect().center());
  QPainter painter(this);
  painter.drawImage(target.topLeft(), m_fitted);
}
