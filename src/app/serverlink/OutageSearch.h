#pragma once

#include "app/serverlink/SessionLanes.h"
#include "app/viewercore/MissedPunches.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class ProgramSettings;

namespace viewercore {
class PunchLedger;
class ServerClock;
} // namespace viewercore

// The search of the server's event log for the punches the feed missed: from the last moment the feed
// was proven to work to the moment a new feed started, at the selected devices with the accepted event
// types, on a session lane. Each device is searched on its own; one that fails is tried again with a
// growing wait until it succeeds, and never forgotten. Every punch is listed once, and none that the
// desk already showed.
class OutageSearch : public QObject {
  Q_OBJECT
public:
  // At most this many punches are listed for one outage; the list says when there were more.
  static constexpr std::size_t rowBound = 5000;

  OutageSearch(SessionLanes &lanes, viewercore::PunchLedger &ledger, const viewercore::ServerClock &clock,
               QObject *parent = nullptr);

  // The selected devices and accepted codes are read from these at each search.
  void setSettings(std::shared_ptr<const ProgramSettings> settings) { m_settings = std::move(settings); }

  // The feed may miss punches from `provenAt` (this computer's clock) on: an outage begins there,
  // unless one has already begun. Nothing was proven (nullopt): nothing to search. `noticed`: the
  // link was seen to fail; otherwise the program closed a working feed itself to open a new one,
  // and that gap is listed only if its search finds punches (a silence nobody had noticed yet).
  void lost(const std::optional<QDateTime> &provenAt, bool noticed);
  // A new feed started at `at` on this session: the outage ends there and is searched; parts that
  // failed before are tried again now.
  void reconnected(const QDateTime &at, const SessionSnapshot &session);
  bool searching() const { return m_running > 0 || !m_pending.empty(); }
  // The program closes: no timer of this thread is left running.
  void shutdown() { m_retry.stop(); }

Q_SIGNALS:
  // Punches of the outage from `from` to `to` (this computer's clock), oldest first, one device's
  // search at a time; cut: the log held more than the list takes; unreadable: rows of the log that
  // could not be read.
  void listed(const QDateTime &from, const QDateTime &to, const std::vector<MissedPunch> &punches, bool cut,
              int unreadable);

private:
  struct Part {
    MissedPunchSearch search; // one device
    QDateTime outageFrom;     // the outage it belongs to, as the list dates it
    QDateTime outageTo;
    bool listedEmpty = true; // an empty result is listed too ("no punch missed")
    int attempt = 0;
  };
  void run(Part part);
  void done(Part part, const std::optional<DeviceMissed> &found, const QString &error);
  void retryLater();
  void retryNow();

  SessionLanes &m_lanes;
  std::shared_ptr<const ProgramSettings> m_settings;
  viewercore::PunchLedger &m_ledger;
  const viewercore::ServerClock &m_clock;
  SessionSnapshot m_session;
  std::optional<QDateTime> m_outageFrom;
  bool m_outageNoticed = false;
  std::vector<Part> m_pending; // failed, waiting for their retry
  int m_running = 0;
  QTimer m_retry{this};
};
