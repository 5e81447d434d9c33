#include "app/common/ClickableImage.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

TClickableImage::TClickableImage(const QPixmap &icon, QWidget *parent)
    : QLabel(parent), m_opacity(new QGraphicsOpacityEffect(this)) {
  setPixmap(icon);
  setFixedSize(icon.size());
  setCursor(Qt::PointingHandCursor);
  m_opacity->setOpacity(1.0);
  setGraphicsEffect(m_opacity);
}

void TClickableImage::setOpacity(qreal opacity) { m_opacity->setOpacity(opacity); }

qreal TClickableImage::opacity() const { return m_opacity->opacity(); }

void TClickableImage::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked();
  QLabel::mouseReleaseEvent(event);
}
