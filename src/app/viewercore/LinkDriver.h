#pragma once

#include "app/viewercore/LinkSupervisor.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace viewercore {

// Runs a LinkSupervisor on the event loop: the caller reports what happened to the link, the driver
// says when an attempt is due and refreshes the countdown once a second while the link waits. Every
// state change is logged (the state and the error, never a credential).
class LinkDriver : public QObject {
  Q_OBJECT
public:
  using Clock = std::function<QDateTime()>;

  // `clock` gives the current time (a seam for tests); `random` is as for LinkSupervisor.
  LinkDriver(Clock clock, std::function<double()> random, QObject *parent = nullptr);

  const LinkStatus &status() const { return m_supervisor.status(); }
  QString viewerLine() const { return m_supervisor.viewerLine(m_clock()); }
  QString tooltip() const { return m_supervisor.tooltip(m_clock()); }

  void notConfigured();
  void attemptStarted();
  void connected();
  void lost(const QString &error, std::optional<std::chrono::seconds> notBefore = std::nullopt);
  void loginRefused(const QString &error);
  void sessionEnded(const QString &error);

  // What the timer runs; public so that a test with its own clock can step it.
  void poll();

Q_SIGNALS:
  // The status changed, or a second of the countdown passed.
  void statusChanged();
  // The wait is over: run the recovery sequence (and report attemptStarted). Once per wait.
  void attemptDue();

private:
  void reported(LinkState before);
  void arm();

  Clock m_clock;
  LinkSupervisor m_supervisor;
  QTimer m_timer;
  bool m_dueSent = false;
};

} // namespace viewercore
