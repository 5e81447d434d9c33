#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace viewercore {

// The viewer's link to the server as the operator sees it.
enum class LinkState {
  NotConfigured, // no stored connection to use
  Connecting,    // an attempt runs
  Connected,     // logged in and listening
  Reconnecting,  // lost; the next attempt waits for its back-off step
  LoginRefused,  // the server said the login id or password is wrong
};

struct LinkStatus {
  LinkState state = LinkState::NotConfigured;
  QDateTime since;                  // when the state was entered
  QDateTime lostSince;              // when the link was lost, kept through the outage's attempts
  int attempt = 0;                  // retries in this outage: the one that runs or comes next
  std::optional<QDateTime> nextTry; // Reconnecting and LoginRefused: when the next attempt starts
  QString lastError;                // why the link was last lost or refused
  bool everConnected = false;       // the link was up at least once since the program started
};

// Decides when the viewer tries to get its link back: exponential back-off with jitter after a loss,
// a slow retry after a refused login (a wrong stored password must not hammer the server or lock the
// account), and a fresh sequence once a link has held for a while. It only decides; the caller runs
// the attempts and reports what happened, with the time it happened.
class LinkSupervisor {
public:
  static constexpr std::chrono::seconds firstDelay{1};
  static constexpr std::chrono::seconds maxDelay{30};
  static constexpr std::chrono::seconds refusedDelay{300};
  // A link that held this long starts the back-off from the first step again.
  static constexpr std::chrono::seconds stableAfter{60};
  static constexpr double jitter = 0.2;

  // `random` returns a number in [0, 1); it spreads the retries of many desks.
  explicit LinkSupervisor(std::function<double()> random);

  const LinkStatus &status() const { return m_status; }

  void notConfigured(const QDateTime &now);
  void attemptStarted(const QDateTime &now);
  void connected(const QDateTime &now);
  // notBefore: the server asked not to be called again before that long (a busy server's
  // Retry-After); the wait is the longer of it and the back-off step.
  void lost(const QString &error, const QDateTime &now,
            std::optional<std::chrono::seconds> notBefore = std::nullopt);
  void loginRefused(const QString &error, const QDateTime &now);
  // The server answered that the open link's session has ended (its time-out): lost, but a new
  // login mends it, so a link that was working is tried again at the first step however short it
  // held.
  void sessionEnded(const QString &error, const QDateTime &now);

  // True when an attempt should start now.
  bool attemptDue(const QDateTime &now) const;
  // The back-off step before retry `attempt` (1-based), without jitter: 1, 2, 4, 8, 16, 30, 30 ... s.
  static std::chrono::milliseconds baseDelay(int attempt);

  // One line for the viewer while the link is not connected, e.g.
  // "No connection to the server - reconnecting in 8 s".
  QString viewerLine(const QDateTime &now) const;
  // The indicator's tooltip: the state, since when, the last error and the next attempt.
  QString tooltip(const QDateTime &now) const;

private:
  void enter(LinkState state, const QDateTime &now);
  std::chrono::milliseconds jittered(std::chrono::milliseconds delay) const;

  std::function<double()> m_random;
  LinkStatus m_status;
};

QString linkStateName(LinkState state);

} // namespace viewercore
