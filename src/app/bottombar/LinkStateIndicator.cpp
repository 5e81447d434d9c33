#include "app/bottombar/LinkStateIndicator.h"

#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

constexpr int kDot = 12;

} // namespace

LinkStateIndicator::LinkStateIndicator(QWidget *parent) : QWidget(parent) {
  setObjectName(u"imgLinkState"_s);
  setFixedSize(kDot + 6, kDot + 6);
  setCursor(Qt::PointingHandCursor);
  m_statusText = viewercore::linkStateName(m_state);
  updateToolTip();
}

QSize LinkStateIndicator::sizeHint() const { return {kDot + 6, kDot + 6}; }

QColor LinkStateIndicator::colourOf(LinkState state) {
  switch (state) {
  case LinkState::Connected:
    return QColor(0x2e, 0x9d, 0x48);
  case LinkState::Connecting:
  case LinkState::Reconnecting:
    return QColor(0xe6, 0xa2, 0x00);
  case LinkState::LoginRefused:
    return QColor(0xd0, 0x30, 0x30);
  case LinkState::NotConfigured:
    break;
  }
  return QColor(0x9a, 0x9a, 0x9a);
}

void LinkStateIndicator::setStatus(LinkState state, const QString &tooltip) {
  m_state = state;
  m_statusText = tooltip;
  updateToolTip();
  update();
}

void LinkStateIndicator::addOutagePunches(const QDateTime &from, const QDateTime &to,
                                          const std::vector<MissedPunch> &punches, bool cut, int unreadable) {
  m_log.addOutage(from, to, punches, cut, unreadable);
  listChanged();
}

void LinkStateIndicator::addLatePunches(const std::vector<MissedPunch> &punches) {
  if (punches.empty())
    return;
  m_log.addLate(punches);
  listChanged();
}

void LinkStateIndicator::listChanged() {
  updateToolTip();
  if (m_popup)
    m_popup->close();
}

void LinkStateIndicator::updateToolTip() {
  const QString punches = m_log.tooltipText();
  setToolTip(punches.isEmpty() ? m_statusText : m_statusText + u"\n\n"_s + punches);
}

QListWidget *LinkStateIndicator::missedList() const {
  return m_popup ? m_popup->findChild<QListWidget *>(u"LinkStateMissedList"_s) : nullptr;
}

void LinkStateIndicator::openMissedList() {
  if (m_popup)
    m_popup->close();
  auto *popup = new QFrame(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setFrameShape(QFrame::StyledPanel);
  auto *list = new QListWidget(popup);
  list->setObjectName(u"LinkStateMissedList"_s);
  list->addItems(m_log.listLines());
  auto *layout = new QVBoxLayout(popup);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(list);
  popup->resize(420, 220);
  // Above the dot: the bar is at the bottom of the window.
  const QPoint corner = mapToGlobal(QPoint(width(), 0));
  popup->move(corner.x() - popup->width(), corner.y() - popup->height());
  m_popup = popup;
  popup->show();
}

void LinkStateIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour().darker(130), 1));
  painter.setBrush(colour());
  const QRectF dot((width() - kDot) / 2.0, (height() - kDot) / 2.0, kDot, kDot);
  painter.drawEllipse(dot);
}

void LinkStateIndicator::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    openMissedList();
  QWidget::mouseReleaseEvent(event);
}
