#pragma once

#include "app/serverlink/ServerLinkValues.h"
#include "app/viewercore/PhotoDecode.h"
#include "json/JsonValue.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSize>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class PongWatch;
class TDM_BS2API;
struct TResponse;
namespace net {
class AbortSwitch;
}

// The program's one API client, REST and event channel together, on the server worker's thread.
// Every request (and every channel message) is one job; jobs run one at a time in the order they
// came, each to its end (a message: the filter, the blocking getUser, the photo's decoding) before
// the next starts. Results leave as queued signals carrying plain values; nothing here touches a
// window. The request methods may be called from any thread.
class ServerLink : public QObject {
  Q_OBJECT
public:
  using UpdateQuery = std::function<bool(const QString &aplicacio, QString &version, QString &text)>;

  ServerLink(std::shared_ptr<net::AbortSwitch> abort, UpdateQuery updateQuery,
             std::function<QDateTime()> now);
  ~ServerLink() override;

  // The size the photos are decoded for (any thread).
  void setPhotoSize(QSize size);

  // How often the open channel is pinged and how long a pong may take (any thread; the next opening
  // uses them).
  void setPongPeriods(std::chrono::milliseconds interval, std::chrono::milliseconds timeout);

  // --- Requests, each queued as one job ---
  void setTrustedCaFile(const QString &pemPath);
  void testLogin(const LoginRequest &request);
  // The viewer's (re)open: the old channel and session closed, a new login, the channel opened.
  void openViewer();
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
  // The (re)open failed with this message; loginRefused: the server refused the stored login.
  void channelFailed(const QString &message, bool loginRefused);
  void channelClosed(); // an open channel was closed by the server or network
  // The open channel can no longer deliver: closed, silent (no pong), or its session ended. Once
  // per opened channel.
  void linkLost(const QString &reason);
  void devicesListed(const DeviceListing &listing);
  void updateChecked(const UpdateAnswer &answer);
  void messageArrived();                     // every channel message, first of all
  void punchAccepted();                      // an accepted event, before its user is fetched
  void frameReady(const ViewerFrame &frame); // what the viewer shows for an accepted event
  void messageWanted(const QString &text);   // a message box the handling asks for
  void messageHandled();                     // a channel message's handling has ended
  // The accepted event types as a message\'s handling read them (the page\'s hint follows them).
  void acceptedCodesRead(const QString &acceptedCodes);

private:
  void post(std::function<void()> job);
  void runJobs();
  void doOpenViewer();
  void handleMessage(const std::optional<json::Value> &jv);
  void watchChannel();
  void watchPongs();
  void reportLoss(const QString &reason);
  // Logs in again with the stored connection; false when that fails.
  bool loginAgain();
  // mayLogInAgain: the viewer's recovery is on, so an ended session is logged in again once.
  void showPerson(const json::Value &event, const QString &userId, bool mayLogInAgain);
  QImage photoFor(const ViewerDisplay &display);

  TDM_BS2API *m_api; // child of this object
  UpdateQuery m_updateQuery;
  std::function<QDateTime()> m_now;
  std::deque<std::function<void()>> m_jobs;
  bool m_running = false;
  bool ViewerEventsActive = false;
  bool m_reopening = false;
  bool m_lossReported = false;
  PongWatch *m_pongWatch = nullptr; // made on the worker's thread, beside the socket
  std::chrono::milliseconds m_pongInterval;
  std::chrono::milliseconds m_pongTimeout;
  mutable QMutex m_sizeLock;
  QSize m_photoSize;
  PhotoDecoder m_photoDecoder; // the worker's only
};
