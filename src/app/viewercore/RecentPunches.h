#pragma once

#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/ViewerDisplay.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

struct Alarm;

// One entry of the viewer's strip of recent punches.
struct RecentPunch {
  enum class Mark { Shown, Missed, Late, Alarm };
  Mark mark = Mark::Shown;
  QString name;   // the person, or the event type for an event without one
  QString device; // the device's name
  QString time;   // its own time, local "yyyy-MM-dd HH:mm:ss" (never when it was clicked)
  QDateTime at;   // its own time for the order; when unknown, when it entered the strip
  // What the page shows when the entry is clicked: the punch again, marked as earlier, its own time.
  ViewerDisplay again;
  QImage photo; // the photo decoded for the punch (shared, never fetched again); null without one
  QString key;  // the event's identity, so that a punch enters once
};

// A punch that was shown: display is what the page showed (built for its own time), photo its photo.
RecentPunch recentShown(ViewerDisplay display, const QImage &photo, const QString &name,
                        const QString &device, const QString &time, const QDateTime &at, const QString &key);
// A punch of the link indicator's list (missed during an outage, or late).
RecentPunch recentListed(const MissedPunch &listed);
// An alarm; photo: the person's, when the event named one.
RecentPunch recentAlarm(const Alarm &alarm, const QImage &photo);

// The strip's entries: the last `count` punches by their own time, newest first. In memory only.
class RecentPunches {
public:
  static constexpr int kDefaultCount = 5;
  static constexpr int kMaxCount = 20;

  explicit RecentPunches(int count = kDefaultCount) { setCount(count); }
  // 0 hides the strip (and empties it); fewer than before drops the oldest.
  void setCount(int count);
  int count() const { return m_count; }
  // False when it did not enter: no strip, a punch already there, or older than all it keeps.
  bool add(RecentPunch punch);
  const std::vector<RecentPunch> &entries() const { return m_entries; }
  // The page's display for the entry at `index` (newest first); nullopt past the end.
  std::optional<ViewerDisplay> again(std::size_t index) const;

private:
  int m_count = kDefaultCount;
  std::vector<RecentPunch> m_entries;
};
