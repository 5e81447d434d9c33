#include "app/viewer/AlarmFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kRed(0xd0, 0, 0);

int scaled(double value, double scale) { return static_cast<int>(std::lround(value * scale)); }

} // namespace

AlarmFrame::AlarmFrame(QWidget *page, QWidget *below) : QWidget(page), m_below(below) {
  setObjectName(u"AlarmFrame"_s);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
  page->installEventFilter(this);
  if (below)
    below->installEventFilter(this);
  hide();
}

bool AlarmFrame::offer(const Alarm &alarm, const QImage &photo) {
  if (!m_hold.offer(alarm))
    return false;
  m_photo = photo;
  place();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  update();
  Q_EMIT raisedAlarm();
  return true;
}

void AlarmFrame::acknowledge() {
  m_hold.acknowledge();
  m_photo = {};
  hide();
}

void AlarmFrame::setScale(double scale) {
  m_scale = scale;
  update();
}

void AlarmFrame::place() {
  QRect area = parentWidget()->rect();
  if (m_below && m_below->isVisible() && m_below->parentWidget() == parentWidget())
    area.setBottom(m_below->geometry().top() - 1);
  setGeometry(area);
}

bool AlarmFrame::eventFilter(QObject *, QEvent *event) {
  switch (event->type()) {
  case QEvent::Resize:
  case QEvent::Move:
  case QEvent::Show:
  case QEvent::Hide:
    if (m_hold.held())
      place();
    break;
  default:
    break;
  }
  return false;
}

void AlarmFrame::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xff, 0xf2, 0xf2));
  const int border = scaled(8, m_scale);
  painter.setPen(QPen(kRed, border));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(border / 2, border / 2, -(border + 1) / 2, -(border + 1) / 2));
  if (!m_hold.held())
    return;
  const Alarm &alarm = *m_hold.held();
  const QRect inner = rect().adjusted(2 * border, 2 * border, -2 * border, -2 * border);
  int y = inner.top();
  const auto line = [&](const QString &text, int points, bool bold, const QColor &colour) {
    if (text.isEmpty())
      return;
    QFont f = font();
    f.setPointSize(std::max(1, scaled(points, m_scale)));
    f.setBold(bold);
    const QFontMetrics metrics(f);
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(QRect(inner.left(), y, inner.width(), metrics.height()), Qt::AlignCenter,
                     metrics.elidedText(text, Qt::ElideRight, inner.width()));
    y += metrics.height();
  };
  const int base = font().pointSize() > 0 ? font().pointSize() : 9;
  line(alarm.typeName, 20, true, kRed);
  line(alarm.person, 15, true, QColor(0, 0, 0x8b));
  line(alarm.device, base + 2, false, Qt::black);
  line(alarm.time, base + 2, false, Qt::black);

  QFont hintFont = font();
  hintFont.setPointSize(std::max(1, scaled(base, m_scale)));
  const QFontMetrics hintMetrics(hintFont);
  const QRect hint(inner.left(), inner.bottom() - hintMetrics.height() + 1, inner.width(),
                   hintMetrics.height());
  const QRect picture(inner.left(), y + border, inner.width(), hint.top() - y - 2 * border);
  if (!m_photo.isNull() && picture.height() > 0) {
    QRect target(QPoint(0, 0), m_photo.size().scaled(picture.size(), Qt::KeepAspectRatio));
    target.moveCenter(picture.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_photo);
  }
  painter.setFont(hintFont);
  painter.setPen(Qt::darkGray);
  painter.drawText(
      hint, Qt::AlignCenter,
      hintMetrics.elidedText(u"Click or press Enter to acknowledge"_s, Qt::ElideRight, hint.width()));
}

void AlarmFrame::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton)
    acknowledge();
}

void AlarmFrame::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    acknowledge();
    return;
  }
  QWidget::keyPressEvent(event);
}
