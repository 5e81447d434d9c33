#include "app/viewer/RecentStrip.h"

#include "app/common/Silhouette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kAlarmRed(0xc0, 0, 0);
constexpr int kCellGap = 2;     // between a box and its neighbour's, on each side
constexpr int kInnerMargin = 4; // inside the box's border

QString markWord(RecentPunch::Mark mark) {
  switch (mark) {
  case RecentPunch::Mark::Missed:
    return u"missed"_s;
  case RecentPunch::Mark::Late:
    return u"late"_s;
  case RecentPunch::Mark::Alarm:
    return u"ALARM"_s;
  case RecentPunch::Mark::Shown:
    break;
  }
  return {};
}

} // namespace

RecentStrip::RecentStrip(QWidget *parent) : QWidget(parent) {
  setObjectName(u"RecentStrip"_s);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent); // it fills itself: nothing under it is painted
}

void RecentStrip::setCount(int count) {
  if (count == m_punches.count())
    return;
  m_punches.setCount(count);
  setVisible(shownBoxes() > 0);
  update();
}

void RecentStrip::setRoom(int boxes) {
  if (boxes == m_room)
    return;
  m_room = boxes;
  setVisible(shownBoxes() > 0);
  update();
}

int RecentStrip::shownBoxes() const { return std::max(0, std::min(m_punches.count(), m_room)); }

std::size_t RecentStrip::drawnEntries() const {
  return std::min(m_punches.entries().size(), static_cast<std::size_t>(shownBoxes()));
}

int RecentStrip::leastBoxWidth() const {
  return fontMetrics().horizontalAdvance(u"00:00:00"_s) + 2 * (kCellGap + kInnerMargin);
}

void RecentStrip::add(RecentPunch punch) {
  if (m_punches.add(std::move(punch)))
    update();
}

void RecentStrip::addListed(const std::vector<MissedPunch> &listed) {
  bool changed = false;
  for (const MissedPunch &row : listed)
    changed = m_punches.add(recentListed(row)) || changed;
  if (changed)
    update();
}

QRect RecentStrip::cellRect(int index) const {
  const int count = std::max(1, shownBoxes());
  const int left = width() * index / count;
  const int right = width() * (index + 1) / count;
  return QRect(left, 0, right - left, height()).adjusted(kCellGap, kCellGap, -kCellGap, -kCellGap);
}

const QImage &RecentStrip::thumbnail(const QImage &photo, QSize box) {
  // A box too flat for the photo's shape rounds to no pixels: nothing to draw (a null image).
  const QSize fitted = photo.size().scaled(box, Qt::KeepAspectRatio);
  auto it = m_thumbnails.find(photo.cacheKey());
  // The boxes' widths differ by a pixel as the entries move along; a portrait's height decides its
  // size in each, so the thumbnail made for one box usually fits the next.
  const bool fits = it != m_thumbnails.end() && (fitted.isEmpty() ? it->isNull() : it->size() == fitted);
  if (!fits) {
    QImage image;
    if (!fitted.isEmpty()) {
      // Bilinear filtering while drawing costs the thumbnail's pixels, not the photo's.
      image = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter scaler(&image);
      scaler.setRenderHint(QPainter::SmoothPixmapTransform);
      scaler.drawImage(image.rect(), photo);
      scaler.end();
    }
    it = m_thumbnails.insert(photo.cacheKey(), std::move(image));
  }
  return *it;
}

void RecentStrip::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const std::vector<RecentPunch> &entries = m_punches.entries();
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  QFont bold = font();
  bold.setBold(true);
  const qreal ratio = devicePixelRatio();
  QHash<qint64, QImage> kept;
  for (std::size_t i = 0; i < drawnEntries(); ++i) {
    const RecentPunch &entry = entries[i];
    const QRect cell = cellRect(static_cast<int>(i));
    const bool alarm = entry.mark == RecentPunch::Mark::Alarm;
    painter.setPen(QPen(alarm ? kAlarmRed : palette().mid().color(), alarm ? 3 : 1));
    painter.setBrush(alarm ? QColor(0xff, 0xe0, 0xe0) : palette().base().color());
    painter.drawRect(cell.adjusted(0, 0, -1, -1));

    const QRect inner = cell.adjusted(kInnerMargin, kInnerMargin, -kInnerMargin, -kInnerMargin);
    const QRect picture(inner.left(), inner.top(), inner.width(), std::max(0, inner.height() - 2 * line));
    if (!entry.photo.isNull() && !picture.isEmpty()) {
      const QSize box = (QSizeF(picture.size()) * ratio).toSize();
      const QImage &thumb = thumbnail(entry.photo, box);
      kept.insert(entry.photo.cacheKey(), thumb);
      if (!thumb.isNull()) {
        QRect target(QPoint(0, 0), (QSizeF(thumb.size()) / ratio).toSize());
        target.moveCenter(picture.center());
        painter.drawImage(target, thumb);
      }
    } else if (!picture.isEmpty()) {
      drawSilhouette(painter, QRectF(picture), palette().mid().color()); // as the page shows them
    }
    const QRect nameRect(inner.left(), picture.bottom() + 1, inner.width(), line);
    const QRect timeRect(inner.left(), nameRect.bottom() + 1, inner.width(), line);
    painter.setPen(alarm ? kAlarmRed : QColor(0, 0, 0x8b));
    painter.setFont(bold);
    painter.drawText(nameRect, Qt::AlignCenter,
                     QFontMetrics(bold).elidedText(entry.name, Qt::ElideRight, nameRect.width()));
    painter.setFont(font());
    const QString mark = markWord(entry.mark);
    const QString when = entry.time.mid(11); // the date goes: the strip is the last minutes
    const QString timeText = mark.isEmpty() ? when : when + u' ' + mark;
    painter.setPen(entry.mark == RecentPunch::Mark::Shown ? palette().text().color()
                   : alarm                                ? kAlarmRed
                                                          : QColor(0x80, 0x50, 0));
    painter.drawText(timeRect, Qt::AlignCenter,
                     metrics.elidedText(timeText, Qt::ElideRight, timeRect.width()));
  }
  m_thumbnails.swap(kept); // the photos of entries that left the strip are let go
}

void RecentStrip::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  const std::vector<RecentPunch> &entries = m_punches.entries();
  for (std::size_t i = 0; i < drawnEntries(); ++i) {
    if (cellRect(static_cast<int>(i)).contains(event->position().toPoint())) {
      Q_EMIT chosen(entries[i]);
      return;
    }
  }
}
