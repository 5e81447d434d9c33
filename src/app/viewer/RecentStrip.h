#pragma once

#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/RecentPunches.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <vector>

// The strip along the bottom of the viewer with the last people shown, newest at the left: each a
// thumbnail of the photo already decoded for the punch, the name and its own time; missed and late
// punches marked, alarms in red. A click shows that punch again (RecentPunches decides what is kept
// and what a click shows).
class RecentStrip : public QWidget {
  Q_OBJECT
public:
  explicit RecentStrip(QWidget *parent);

  // 0 hides the strip and empties it.
  void setCount(int count);
  void add(RecentPunch punch);
  void addListed(const std::vector<MissedPunch> &listed);
  const RecentPunches &punches() const { return m_punches; }
  // How many boxes the page has room for (stripRoom): fewer than the count shows the newest ones
  // whole, 0 hides the strip. Until the page says, there is room for all.
  void setRoom(int boxes);
  // The boxes drawn: the count, or fewer when the page has no room for them all.
  int shownBoxes() const;
  // The narrowest box that still shows a time whole, in the strip's font.
  int leastBoxWidth() const;
  // Where the entry at `index` (newest first) is drawn.
  QRect cellRect(int index) const;
  // The thumbnail drawn for this photo at the last paint; null when none was.
  QImage thumbnailOf(const QImage &photo) const { return m_thumbnails.value(photo.cacheKey()); }

Q_SIGNALS:
  void chosen(const RecentPunch &punch);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  // The photo fitted into the box, kept while the same size fits the box it is drawn in.
  const QImage &thumbnail(const QImage &photo, QSize box);
  std::size_t drawnEntries() const; // the entries that have a box

  RecentPunches m_punches;
  int m_room = RecentPunches::kMaxCount;
  // Thumbnails by the photo's cache key, made when the entry is first painted at that size.
  QHash<qint64, QImage> m_thumbnails;
};
