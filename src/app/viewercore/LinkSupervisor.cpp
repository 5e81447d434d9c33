#include "app/viewercore/LinkSupervisor.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace viewercore {

namespace {

// Whole seconds until `when`, never below zero; a fraction counts as a second.
qint64 secondsUntil(const QDateTime &now, const QDateTime &when) {
  const qint64 ms = std::max<qint64>(0, now.msecsTo(when));
  return (ms + 999) / 1000;
}

QString waitText(qint64 seconds) {
  if (seconds >= 120)
    return QString::number((seconds + 59) / 60) + u" min"_s;
  return QString::number(seconds) + u" s"_s;
}

} // namespace

LinkSupervisor::LinkSupervisor(std::function<double()> random) : m_random(std::move(random)) {}

void LinkSupervisor::enter(LinkState state, const QDateTime &now) {
  if (m_status.state != state)
    m_status.since = now;
  m_status.state = state;
}

void LinkSupervisor::notConfigured(const QDateTime &now) {
  enter(LinkState::NotConfigured, now);
  m_status.attempt = 0;
  m_status.nextTry.reset();
  m_status.lostSince = QDateTime();
  m_status.everConnected = false; // a connection stored later is a new link
}

void LinkSupervisor::attemptStarted(const QDateTime &now) {
  enter(LinkState::Connecting, now);
  m_status.nextTry.reset();
}

void LinkSupervisor::connected(const QDateTime &now) {
  enter(LinkState::Connected, now);
  m_status.everConnected = true;
  m_status.nextTry.reset();
  m_status.lostSince = QDateTime();
}

void LinkSupervisor::lost(const QString &error, const QDateTime &now,
                          std::optional<std::chrono::seconds> notBefore) {
  // A late sign of the link that was refused (its channel closing) must not turn the slow retry into
  // a fast one, and without a stored connection there is nothing to retry.
  if (m_status.state == LinkState::LoginRefused || m_status.state == LinkState::NotConfigured)
    return;
  m_status.lastError = error;
  // Several signs of one loss (a close and an error) wait for the one step already chosen.
  if (m_status.state == LinkState::Reconnecting)
    return;
  // A link that held starts the sequence over; one that just came up and fell again goes on with it.
  if (m_status.state == LinkState::Connected && m_status.since.secsTo(now) >= stableAfter.count())
    m_status.attempt = 0;
  ++m_status.attempt;
  // Each failed attempt enters Reconnecting anew; the outage began at the first loss.
  if (!m_status.lostSince.isValid())
    m_status.lostSince = now;
  enter(LinkState::Reconnecting, now);
  std::chrono::milliseconds wait = jittered(baseDelay(m_status.attempt));
  if (notBefore)
    wait = std::max<std::chrono::milliseconds>(wait, *notBefore);
  m_status.nextTry = now.addMSecs(wait.count());
}

void LinkSupervisor::sessionEnded(const QString &error, const QDateTime &now) {
  if (m_status.state == LinkState::Connected)
    m_status.attempt = 0;
  lost(error, now);
}

void LinkSupervisor::loginRefused(const QString &error, const QDateTime &now) {
  m_status.lastError = error;
  enter(LinkState::LoginRefused, now);
  m_status.attempt = 0;
  m_status.nextTry = now.addSecs(refusedDelay.count());
}

bool LinkSupervisor::attemptDue(const QDateTime &now) const {
  return m_status.nextTry && *m_status.nextTry <= now;
}

std::chrono::milliseconds LinkSupervisor::baseDelay(int attempt) {
  const int doublings = std::clamp(attempt - 1, 0, 30);
  const std::chrono::milliseconds delay = firstDelay * (qint64{1} << doublings);
  return std::min<std::chrono::milliseconds>(delay, maxDelay);
}

std::chrono::milliseconds LinkSupervisor::jittered(std::chrono::milliseconds delay) const {
  const double factor = 1.0 + jitter * (2.0 * std::clamp(m_random(), 0.0, 1.0) - 1.0);
  return std::chrono::milliseconds(std::llround(static_cast<double>(delay.count()) * factor));
}

QString LinkSupervisor::viewerLine(const QDateTime &now) const {
  switch (m_status.state) {
  case LinkState::NotConfigured:
    return u"No connection to the server - the connection is not configured"_s;
  case LinkState::Connecting:
    return u"No connection to the server - connecting"_s;
  case LinkState::Connected:
    return QString();
  case LinkState::Reconnecting:
    return u"No connection to the server - reconnecting in "_s +
           waitText(secondsUntil(now, m_status.nextTry.value_or(now)));
  case LinkState::LoginRefused:
    return u"The server refused the login - next try in "_s +
           waitText(secondsUntil(now, m_status.nextTry.value_or(now)));
  }
  return QString();
}

QString LinkSupervisor::tooltip(const QDateTime &now) const {
  // Nothing can be lost before the link was ever up (a start with the server down).
  QString text = m_status.state == LinkState::Reconnecting && !m_status.everConnected
                     ? u"Not connected yet, retrying"_s
                     : linkStateName(m_status.state);
  const bool reconnecting = m_status.state == LinkState::Reconnecting && m_status.lostSince.isValid();
  // "Lost, reconnecting since" tells when the link was lost, not when the last attempt failed.
  const QDateTime since = reconnecting ? m_status.lostSince : m_status.since;
  if (since.isValid())
    text += u" since "_s + since.toString(u"yyyy-MM-dd HH:mm:ss"_s);
  if (m_status.state == LinkState::Connecting && m_status.lostSince.isValid() && m_status.everConnected)
    text += u"\nLost since "_s + m_status.lostSince.toString(u"yyyy-MM-dd HH:mm:ss"_s);
  if (m_status.attempt > 0 &&
      (m_status.state == LinkState::Connecting || m_status.state == LinkState::Reconnecting))
    text += u"\nAttempt "_s + QString::number(m_status.attempt);
  if (m_status.state != LinkState::Connected && !m_status.lastError.isEmpty())
    text += u"\nLast error: "_s + m_status.lastError;
  if (m_status.nextTry)
    text += u"\nNext attempt in "_s + waitText(secondsUntil(now, *m_status.nextTry));
  return text;
}

QString linkStateName(LinkState state) {
  switch (state) {
  case LinkState::NotConfigured:
    return u"Not configured"_s;
  case LinkState::Connecting:
    return u"Connecting"_s;
  case LinkState::Connected:
    return u"Connected"_s;
  case LinkState::Reconnecting:
    return u"Lost, reconnecting"_s;
  case LinkState::LoginRefused:
    return u"Login refused"_s;
  }
  return QString();
}

} // namespace viewercore
