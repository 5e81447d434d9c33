#pragma once

#include "Http.h"
#include "Simulator.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace bs2sim {

// What tests ask of the next REST replies: canned failures, malformed bodies, a delay.
class ReplyControls {
public:
  void failNext(int status, QByteArray body, int count);
  void failNext(const CannedReply &canned, int count);
  void malformNext(int count) { m_malformed += std::max(0, count); }
  // The next `count` events/start requests are refused (400 with an error "Response"), while
  // everything else answers normally.
  void failFeedStarts(int count) { m_feedStartFailures += std::max(0, count); }
  bool takeFeedStartFailure();
  void setDelay(int ms) { m_delayMs = std::max(0, ms); }
  // Replies to one path only (e.g. "/api/users/7") wait this long, on top of the general delay;
  // 0 removes it. A stuck call is a long one.
  void setPathDelay(const QString &path, int ms);
  int delayMs() const { return m_delayMs; }
  int delayMs(const QString &path) const { return m_delayMs + m_pathDelays.value(path); }

  // The next `count` replies to this path only (e.g. "/api/events/search") are this status with a
  // "Response" error object; other paths answer normally.
  void failNextAt(const QString &path, int status, int count);

  // The canned failure for this reply, if one is queued (used up by the call).
  std::optional<HttpReply> takeFailure();
  std::optional<HttpReply> takeFailureAt(const QString &path);
  // Replaces the body by its first half when a malformed reply is due (used up by the call).
  void malformIfDue(HttpReply &reply);

private:
  QList<HttpReply> m_failures;
  int m_malformed = 0;
  int m_feedStartFailures = 0;
  int m_delayMs = 0;
  QHash<QString, int> m_pathDelays;
  QHash<QString, QList<HttpReply>> m_pathFailures;
};

} // namespace bs2sim
