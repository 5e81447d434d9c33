#include "app/servicepanel/ServicePanelWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kSpokes = 12;
constexpr int kStepMs = 80;

} // namespace

TActivityIndicator::TActivityIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)) {
  m_timer->setInterval(kStepMs);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % kSpokes;
    update();
  });
}

bool TActivityIndicator::Animate() const { return m_timer->isActive(); }

void TActivityIndicator::setAnimate(bool animate) {
  if (animate) {
    m_timer->start();
  } else {
    m_timer->stop();
  }
}

void TActivityIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  QPen pen(palette().color(QPalette::WindowText));
  pen.setWidthF(side / 12.0);
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < kSpokes; ++i) {
    QColor colour = pen.color();
    colour.setAlphaF(0.15 + 0.85 * ((i + kSpokes - m_step) % kSpokes) / (kSpokes - 1.0));
    pen.setColor(colour);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
    painter.rotate(360.0 / kSpokes);
  }
}

void TDoubleClickImage::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    Q_EMIT doubleClicked();
  }
  QLabel::mouseDoubleClickEvent(event);
}
