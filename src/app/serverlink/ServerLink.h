#pragma once

#include "app/serverlink/ServerLinkValues.h"
#include "app/serverlink/SessionLanes.h"
#include "app/viewercore/AutoReconnect.h"
#include "app/viewercore/MissedPunches.h"
#include "json/JsonValue.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class OutageSearch;
class ProgramSettings;
class PongWatch;
class PunchFeed;
class TDM_BS2API;
struct TResponse;
namespace net {
class AbortSwitch;
}

// The program's API client, REST and event channel together, on the server worker's thread. Every
// request is one job; jobs run one at a time in the order they came, each to its end. The channel's
// messages go to the punch feed, which fetches each person on a session lane beside this thread (so a
// slow fetch never holds the channel) and hands the punches on in order. Results leave as queued
// signals carrying plain values; nothing here touches a window. The request methods may be called
// from any thread.
class ServerLink : public QObject {
  Q_OBJECT
public:
  using UpdateQuery = std::function<bool(const QString &aplicacio, QString &version, QString &text)>;

  // How many calls on the viewer's session may run at once beside the channel.
  static constexpr int sessionLanes = 4;
  static constexpr std::chrono::milliseconds defaultSessionCheck{5000};

  ServerLink(std::shared_ptr<net::AbortSwitch> abort, UpdateQuery updateQuery,
             std::function<QDateTime()> now);
  ~ServerLink() override;

  // The program's settings: the stored connection, the filters (any thread; in force for the jobs
  // asked after it).
  void setSettings(std::shared_ptr<ProgramSettings> settings);

  // The size the photos are decoded for (any thread).
  void setPhotoSize(QSize size);

  // How often the open channel is pinged and how long a pong may take, and how often the session is
  // checked with a cheap call while the channel is open (any thread; the next opening uses them).
  void setPongPeriods(std::chrono::milliseconds interval, std::chrono::milliseconds timeout);
  void setSessionCheckInterval(std::chrono::milliseconds interval);
  // How long after it happened a punch may still be shown as happening now (any thread).
  void setLateAfter(std::chrono::milliseconds lateAfter);
  // The time-outs of an automatic attempt's calls, by its number (recoveryTimeouts unless set).
  void setRecoveryTimeouts(std::function<RecoveryTimeouts(int attempt)> timeouts);

  // --- Requests, each queued as one job ---
  void setTrustedCaFile(const QString &pemPath);
  // Returns the test's number, for cancelLoginTest.
  quint64 testLogin(const LoginRequest &request);
  // Ends that login test at once (any thread): a call on its way fails now, a test still waiting
  // its turn sends nothing, and its outcome carries the cancelled failure. Other calls go on; a test
  // that has ended is not touched.
  void cancelLoginTest(quint64 test);
  // The viewer's (re)open: the old channel and session closed, a new login, the channel opened, and a
  // search of what the old feed may have missed. recoveryAttempt: an automatic attempt of the link's
  // recovery (its number in the outage), whose calls have time-outs that fit a retry.
  void openViewer(std::optional<int> recoveryAttempt = std::nullopt);
  void listDevices();
  void checkUpdate(const QString &aplicacio);
  // Shuts the channel (the client's disconnection handler); errors are ignored.
  void closeChannel();
  // Any other work on the client, in turn with the rest.
  void run(std::function<void(TDM_BS2API &api)> work);

Q_SIGNALS:
  void loginTested(const LoginOutcome &outcome);
  void openStarted(); // a (re)open of the viewer's channel begins
  void channelOpened();
  // The (re)open failed with this message; loginRefused: the server refused the stored login;
  // retryAfterSeconds: a busy server asked for that wait (-1: it did not).
  void channelFailed(const QString &message, bool loginRefused, int retryAfterSeconds = -1);
  void channelClosed(); // an open channel was closed by the server or network
  // The open channel can no longer deliver: closed, silent (no pong), or its session ended
  // (sessionEnded: the server answered so, and a new login mends it). Once per opened channel.
  void linkLost(const QString &reason, bool sessionEnded = false);
  void devicesListed(const DeviceListing &listing);
  void updateChecked(const UpdateAnswer &answer);
  void messageArrived();                     // every channel message, first of all
  void punchAccepted();                      // an accepted event, before its user is fetched
  void frameReady(const ViewerFrame &frame); // what the viewer shows for an accepted event
  void messageWanted(const QString &text);   // a message box the handling asks for
  void messageHandled();                     // a channel message's handling has ended
  // The accepted event types as a message's handling read them (the page's hint follows them).
  void acceptedCodesRead(const QString &acceptedCodes);
  // Punches made during the outage from `from` to `to` (this computer's clock), read back from the
  // server's log, oldest first within a batch; cut: the log held more than the list takes;
  // unreadable: rows of the log that could not be read.
  void punchesListed(const QDateTime &from, const QDateTime &to, const std::vector<MissedPunch> &punches,
                     bool cut, int unreadable);
  // Punches whose person could not be shown in time: listed as late, never shown as now.
  void latePunchesListed(const std::vector<MissedPunch> &punches);

private:
  void post(std::function<void()> job);
  void runJobs();
  void doOpenViewer(std::optional<int> recoveryAttempt);
  void watchChannel();
  void watchPongs();
  void reportLoss(const QString &reason, bool sessionEnded = false);
  void checkSession();
  void readClock();

  TDM_BS2API *m_api; // child of this object
  std::shared_ptr<net::AbortSwitch> m_abort;
  UpdateQuery m_updateQuery;
  std::function<QDateTime()> m_now;
  std::deque<std::function<void()>> m_jobs;
  bool m_running = false;
  bool ViewerEventsActive = false;
  bool m_reopening = false;
  bool m_lossReported = false;
  bool m_channelWatched = false;
  PongWatch *m_pongWatch = nullptr; // made on the worker's thread, beside the socket
  std::chrono::milliseconds m_pongInterval;
  std::chrono::milliseconds m_pongTimeout;
  mutable QMutex m_sizeLock;
  QSize m_photoSize;
  std::shared_ptr<ProgramSettings> m_settings;
  std::unique_ptr<SessionLanes> m_lanes;
  PunchFeed *m_feed;      // child
  OutageSearch *m_outage; // child
  SessionSnapshot m_session;
  QString m_ownUserId; // the logged-in administrator, whose record the session check reads
  QTimer m_sessionCheck{this};
  bool m_checkRunning = false;
  std::function<RecoveryTimeouts(int attempt)> m_recoveryTimeouts = recoveryTimeouts;
  std::atomic<quint64> m_lastTest{0};
  QMutex m_testLock;                  // the four below
  std::set<quint64> m_cancelledTests; // cancelled before their turn
  quint64 m_startedTest = 0;          // the latest test that began
  quint64 m_runningTest = 0;
  std::shared_ptr<net::AbortSwitch> m_testSwitch;
};
