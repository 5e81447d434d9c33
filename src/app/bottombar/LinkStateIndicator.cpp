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
constexpr std::size_t kTooltipRows = 10; // the list holds them all; the tooltip stays readable
const QString kCutLine = u"The server's log held more punches than the list takes."_s;

QString unreadableLine(int count) {
  return count == 1 ? u"1 event could not be read"_s : u"%1 events could not be read"_s.arg(count);
}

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

QString LinkStateIndicator::missedLine(const MissedPunch &punch) {
  const QString line =
      punch.time + u"  "_s + (punch.person.isEmpty() ? u"-"_s : punch.person) + u"  "_s + punch.device;
  return punch.kind == MissedPunch::Kind::Late ? line + u"  (late)"_s : line;
}

void LinkStateIndicator::setStatus(LinkState state, const QString &tooltip) {
  m_state = state;
  m_statusText = tooltip;
  updateToolTip();
  update();
}

void LinkStateIndicator::setMissedPunches(std::vector<MissedPunch> punches) {
  m_missed = std::move(punches);
  m_cut = false;
  m_unreadable = 0;
  updateToolTip();
  if (m_popup)
    m_popup->close();
}

void LinkStateIndicator::addPunches(const std::vector<MissedPunch> &punches, bool cut, int unreadable) {
  if (punches.empty() && !cut && unreadable <= 0)
    return;
  m_unreadable += std::max(0, unreadable);
  m_missed.insert(m_missed.end(), punches.begin(), punches.end());
  if (m_missed.size() > maxRows)
    m_missed.erase(m_missed.begin(),
                   m_missed.begin() + static_cast<std::ptrdiff_t>(m_missed.size() - maxRows));
  m_cut = m_cut || cut;
  updateToolTip();
  if (m_popup)
    m_popup->close();
}

void LinkStateIndicator::updateToolTip() {
  QString text = m_statusText;
  const auto late =
      static_cast<std::size_t>(std::count_if(m_missed.begin(), m_missed.end(), [](const MissedPunch &p) {
        return p.kind == MissedPunch::Kind::Late;
      }));
  if (m_missed.size() > late)
    text += u"\n\nPunches while the link was down: "_s + QString::number(m_missed.size() - late);
  if (late > 0)
    text += (m_missed.size() > late ? u"\n"_s : u"\n\n"_s) + u"Punches too late to show: "_s +
            QString::number(late);
  // The newest: an operator looks for what just happened.
  const std::size_t first = m_missed.size() > kTooltipRows ? m_missed.size() - kTooltipRows : 0;
  for (std::size_t i = first; i < m_missed.size(); ++i)
    text += u"\n"_s + missedLine(m_missed[i]);
  if (m_missed.size() > kTooltipRows)
    text += u"\n... (click for all)"_s;
  if (m_cut)
    text += u"\n"_s + kCutLine;
  if (m_unreadable > 0)
    text += u"\n"_s + unreadableLine(m_unreadable);
  setToolTip(text);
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
  if (m_missed.empty())
    list->addItem(u"No punches were missed"_s);
  for (const MissedPunch &punch : m_missed)
    list->addItem(missedLine(punch));
  if (m_cut)
    list->addItem(kCutLine);
  if (m_unreadable > 0)
    list->addItem(unreadableLine(m_unreadable));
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
