#include "app/serverlink/ServerLink.h"

#include "app/serverlink/PhotoFromBase64.h"
#include "app/viewercore/AutoReconnect.h"
#include "app/viewercore/ConnectionSettings.h"
#include "app/viewercore/LinkFailure.h"
#include "app/viewercore/LoginFailure.h"
#include "app/viewercore/PongWatch.h"
#include "app/viewercore/PunchFilter.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "core/Exception.h"
#include "net/AbortSwitch.h"
#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

QString folder() { return AppIdentity().AppSettingsFolder; }

} // namespace

ServerLink::ServerLink(std::shared_ptr<net::AbortSwitch> abort, UpdateQuery updateQuery,
                       std::function<QDateTime()> now)
    : m_api(new TDM_BS2API(this)), m_updateQuery(std::move(updateQuery)), m_now(std::move(now)),
      m_pongInterval(PongWatch::defaultInterval), m_pongTimeout(PongWatch::defaultTimeout) {
  qRegisterMetaType<LoginOutcome>();
  qRegisterMetaType<DeviceListing>();
  qRegisterMetaType<ViewerFrame>();
  qRegisterMetaType<UpdateAnswer>();
  m_api->setAbortSwitch(std::move(abort));
  watchChannel();
}

ServerLink::~ServerLink() = default;

void ServerLink::setPhotoSize(QSize size) {
  const QMutexLocker lock(&m_sizeLock);
  m_photoSize = size;
}

void ServerLink::setPongPeriods(std::chrono::milliseconds interval, std::chrono::milliseconds timeout) {
  post([this, interval, timeout] {
    m_pongInterval = interval;
    m_pongTimeout = timeout;
    if (m_pongWatch) {
      m_pongWatch->deleteLater();
      m_pongWatch = nullptr;
    }
  });
}

void ServerLink::post(std::function<void()> job) {
  QMetaObject::invokeMethod(
      this,
      [this, job = std::move(job)]() mutable {
        m_jobs.push_back(std::move(job));
        runJobs();
      },
      Qt::QueuedConnection);
}

void ServerLink::runJobs() {
  // A job that waits inside a local event loop (the channel's opening) lets queued calls in: they
  // only join the queue, so jobs never overlap.
  if (m_running)
    return;
  m_running = true;
  while (!m_jobs.empty()) {
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    job();
  }
  m_running = false;
}

void ServerLink::watchChannel() {
  auto *socket = m_api->findChild<QWebSocket *>(u"ipeWSC"_s);
  if (!socket)
    return;
  connect(socket, &QWebSocket::disconnected, this, [this] {
    if (ViewerEventsActive && !m_reopening) {
      Q_EMIT channelClosed();
      reportLoss(u"The server closed the event channel"_s);
    }
  });
}

void ServerLink::watchPongs() {
  if (!m_pongWatch) {
    // Created here, on the worker's thread: its timers must run beside the socket.
    m_pongWatch = new PongWatch(this, m_pongInterval, m_pongTimeout);
    connect(m_pongWatch, &PongWatch::silent, this, [this] {
      reportLoss(u"No answer from the server to the channel's ping"_s);
      m_reopening = true; // our own close is not another loss
      try {
        m_api->ipeWebSocketClientDisconnected(nullptr, 0, {});
      } catch (const std::exception &) {
        // the next opening starts from a closed socket anyway
      }
    });
  }
  m_pongWatch->watch(m_api->findChild<QWebSocket *>());
}

void ServerLink::reportLoss(const QString &reason) {
  if (!ViewerEventsActive || m_lossReported)
    return;
  m_lossReported = true;
  if (m_pongWatch)
    m_pongWatch->stop();
  Q_EMIT linkLost(reason);
}

void ServerLink::setTrustedCaFile(const QString &pemPath) {
  post([this, pemPath] {
    try {
      m_api->setTrustedCaFile(pemPath);
    } catch (const Exception &e) {
      Q_EMIT messageWanted(e.message());
    }
  });
}

void ServerLink::testLogin(const LoginRequest &request) {
  post([this, request] {
    LoginOutcome outcome;
    outcome.tested = request;
    try {
      TResponse response;
      const json::Value reply = m_api->Login(response, request.https, request.ip, request.port,
                                             request.loginId, request.password, request.taPort);
      outcome.ok = true;
      try {
        if (const std::optional<json::Value> version = reply.path("version.dbBiostarVersion"))
          outcome.biostarVersion = version->text();
      } catch (const Exception &) {
        // the version is for information only
      }
    } catch (const Exception &e) {
      outcome.ok = false;
      outcome.error = e.message();
      outcome.failure = std::current_exception(); // its type tells why, on the window's thread too
    }
    Q_EMIT loginTested(outcome);
  });
}

void ServerLink::openViewer() {
  post([this] { doOpenViewer(); });
}

void ServerLink::doOpenViewer() {
  Q_EMIT openStarted();
  m_reopening = true;
  if (m_pongWatch)
    m_pongWatch->stop();
  bool refused = false;
  try {
    TAPIRegistry store(folder(), true);
    if (ViewerEventsActive) {
      m_api->EventsDeactivate();
      TResponse loggedOut;
      m_api->Logout(loggedOut);
    }
    const ConnectionSettings connection = ConnectionSettings::read(store);
    TResponse response;
    try {
      m_api->Login(response, connection.url, connection.loginId, connection.password, QString());
    } catch (const std::exception &e) {
      refused = classifyLoginFailure(e, connection.address + u':' + connection.port).isRefusedLogin();
      throw;
    }
    if (!response.ok) {
      refused = loginFailure(response) == LinkFailure::LoginRefused;
      throw Exception(u"Error Login"_s);
    }
    // Each message becomes a job of its own, handled in arrival order.
    m_api->EventsActivate(connection.channelIsHttps(), connection.address, connection.port,
                          [this](const std::optional<json::Value> &jv) {
                            m_jobs.push_back([this, jv] { handleMessage(jv); });
                            runJobs();
                          });
    ViewerEventsActive = true;
    // The client opens the channel whatever events/start answered; without a started feed no
    // punch can arrive.
    const std::optional<TResponse> &started = m_api->lastEventsStartResponse();
    if (!started || !started->ok) {
      try {
        m_api->ipeWebSocketClientDisconnected(nullptr, 0, {});
      } catch (const std::exception &) {
        // closed all the same
      }
      throw Exception(u"events/start: "_s +
                      (started ? started->code + u" "_s + started->message : u"no reply"_s).trimmed());
    }
    m_reopening = false;
    m_lossReported = false;
    watchPongs();
    Q_EMIT channelOpened();
  } catch (const Exception &e) {
    m_reopening = false;
    Q_EMIT channelFailed(e.message(), refused);
  }
}

bool ServerLink::loginAgain() {
  try {
    TAPIRegistry store(folder(), true);
    const ConnectionSettings connection = ConnectionSettings::read(store);
    TResponse response;
    m_api->Login(response, connection.url, connection.loginId, connection.password, QString());
    return response.ok;
  } catch (const Exception &) {
    return false;
  }
}

void ServerLink::handleMessage(const std::optional<json::Value> &jv) {
  Q_EMIT messageArrived();
  const auto handled = qScopeGuard([this] { Q_EMIT messageHandled(); });
  std::optional<json::Value> event;
  if (jv)
    event = jv->member("Event");
  if (!event)
    return;
  const std::optional<PunchOrigin> origin = punchOrigin(*event);
  if (!origin)
    return;

  try {
    TAPIRegistry store(folder(), true);
    // Filters and display; a failure here ends this message silently.
    try {
      const QString acceptedCodes = store.ReadString(SettingsNames::EventTypePunches);
      Q_EMIT acceptedCodesRead(acceptedCodes);
      const DeviceSelection selected = [&store](const QString &deviceId) {
        return TryReadBool(store, SettingsNames::device(deviceId));
      };
      if (!isAcceptedPunch(*origin, acceptedCodes, selected))
        return;
    } catch (const Exception &) {
      return;
    }

    if (const std::optional<QString> userId = punchUserId(*event)) {
      Q_EMIT punchAccepted();
      showPerson(*event, *userId, viewerAutoReconnect(store));
    } else {
      Q_EMIT punchAccepted();
      ViewerFrame frame;
      frame.display = eventDisplay(*event, displayTimeText(m_now()));
      Q_EMIT frameReady(frame);
    }
  } catch (const Exception &e) {
    Q_EMIT messageWanted(u"WebSocketEvent ERROR: "_s + e.message());
  }
}

void ServerLink::showPerson(const json::Value &event, const QString &userId, bool mayLogInAgain) {
  ViewerFrame frame;
  try {
    TUser user;
    TResponse response;
    m_api->getUser(response, user, userId);
    if (mayLogInAgain && sessionEnded(response)) {
      // The server ended the session (its time-out): log in again and ask once more. The feed
      // belonged to the ended session, so the channel is opened again after this punch.
      if (loginAgain()) {
        user = TUser();
        response = TResponse();
        m_api->getUser(response, user, userId);
      }
      reportLoss(u"The server ended the session"_s);
    }
    // A refused call (401, "Login required") fills no record: never show an empty one.
    frame.display = response.ok ? personDisplay(event, user, displayTimeText(m_now()))
                                : failedUserDisplay(event, displayTimeText(m_now()));
    frame.photo = photoFor(frame.display);
  } catch (const Exception &) {
    // Unknown user (404) or a failed call: still this punch, never the previous person.
    frame = ViewerFrame();
    frame.display = failedUserDisplay(event, displayTimeText(m_now()));
  }
  Q_EMIT frameReady(frame);
}

QImage ServerLink::photoFor(const ViewerDisplay &display) {
  if (!display.photo)
    return {};
  QSize target;
  {
    const QMutexLocker lock(&m_sizeLock);
    target = m_photoSize;
  }
  return decodedPhoto(*display.photo, target, m_photoDecoder);
}

void ServerLink::listDevices() {
  post([this] {
    DeviceListing listing;
    TDevices devices;
    TResponse response;
    try {
      m_api->getDevicesList(response, devices); // a refused list is simply empty
      if (sessionEnded(response))
        reportLoss(u"The server ended the session"_s);
    } catch (const Exception &e) {
      listing.error = e.message();
    }
    for (const TDevice &device : devices.device)
      listing.devices.push_back({device.Id, device.Name, device.Status == 1});
    Q_EMIT devicesListed(listing);
  });
}

void ServerLink::checkUpdate(const QString &aplicacio) {
  post([this, aplicacio] {
    UpdateAnswer answer;
    try {
      if (!m_updateQuery)
        throw Exception(u"This build has no update service"_s);
      answer.answered = m_updateQuery(aplicacio, answer.newest, answer.releaseText);
    } catch (const Exception &e) {
      answer.error = e.message();
    }
    Q_EMIT updateChecked(answer);
  });
}

void ServerLink::closeChannel() {
  post([this] {
    m_reopening = true; // our own close is not a lost channel
    // Its timers belong to this thread: they go here, not with this object after the thread ends.
    delete m_pongWatch;
    m_pongWatch = nullptr;
    try {
      m_api->ipeWebSocketClientDisconnected(nullptr, 0, {});
    } catch (const std::exception &) {
      // the program closes all the same
    }
  });
}

void ServerLink::run(std::function<void(TDM_BS2API &api)> work) {
  post([this, work = std::move(work)] { work(*m_api); });
}
