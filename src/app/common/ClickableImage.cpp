#include "app/common/ClickableImage.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kMark = 7; // the mark's diameter
} // namespace

TClickableImage::TClickableImage(const QPixmap &icon, QWidget *parent)
    : QLabel(parent), m_opacity(new QGraphicsOpacityEffect(this)) {
  setPixmap(icon);
  setFixedSize(icon.size());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  m_opacity->setOpacity(1.0);
  setGraphicsEffect(m_opacity);
}

void TClickableImage::setOpacity(qreal opacity) { m_opacity->setOpacity(opacity); }

qreal TClickableImage::opacity() const { return m_opacity->opacity(); }

void TClickableImage::setMarked(bool marked) {
  if (m_marked == marked)
    return;
  m_marked = marked;
  update();
}

void TClickableImage::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT clicked();
  QLabel::mouseReleaseEvent(event);
}

void TClickableImage::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Q_EMIT clicked();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void TClickableImage::paintEvent(QPaintEvent *event) {
  QLabel::paintEvent(event);
  QPainter painter(this);
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(0, 0, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
  if (m_marked) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0xd0, 0x30, 0x30));
    painter.drawEllipse(QRectF(width() - kMark - 0.5, 0.5, kMark, kMark));
  }
}
