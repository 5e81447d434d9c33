#include "app/serverlink/ServerLink.h"

#include "app/serverlink/OutageSearch.h"
#include "app/serverlink/PunchFeed.h"
#include "app/viewercore/AutoReconnect.h"
#include "app/viewercore/ConnectionSettings.h"
#include "app/viewercore/LinkFailure.h"
#include "app/viewercore/LoginFailure.h"
#include "app/viewercore/PongWatch.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "core/Exception.h"
#include "net/AbortSwitch.h"
#include "net/TransportError.h"
#include "settings/ProgramSettings.h"

#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

// The client's own defaults, back in force after an attempt of the recovery.
constexpr std::chrono::milliseconds kConnectTimeout{10000};
constexpr std::chrono::milliseconds kWholeTimeout{30000};
constexpr std::chrono::milliseconds kCheckTimeout{5000};

} // namespace

ServerLink::ServerLink(std::shared_ptr<net::AbortSwitch> abort, UpdateQuery updateQuery,
                       std::function<QDateTime()> now)
    : m_api(new TDM_BS2API(this)), m_abort(std::move(abort)), m_updateQuery(std::move(updateQuery)),
      m_now(std::move(now)), m_pongInterval(PongWatch::defaultInterval),
      m_pongTimeout(PongWatch::defaultTimeout),
      m_lanes(std::make_unique<SessionLanes>(m_abort, sessionLanes)),
      m_feed(new PunchFeed(
          *m_lanes, m_now,
          [this] {
            const QMutexLocker lock(&m_sizeLock);
            return m_photoSize;
          },
          this)),
      m_outage(new OutageSearch(*m_lanes, m_feed->ledger(), m_feed->clock(), this)) {
  qRegisterMetaType<LoginOutcome>();
  qRegisterMetaType<DeviceListing>();
  qRegisterMetaType<ViewerFrame>();
  qRegisterMetaType<UpdateAnswer>();
  qRegisterMetaType<std::vector<MissedPunch>>();
  m_api->setAbortSwitch(m_abort);

  connect(m_feed, &PunchFeed::messageArrived, this, &ServerLink::messageArrived);
  connect(m_feed, &PunchFeed::punchAccepted, this, &ServerLink::punchAccepted);
  connect(m_feed, &PunchFeed::frameReady, this, &ServerLink::frameReady);
  connect(m_feed, &PunchFeed::messageHandled, this, &ServerLink::messageHandled);
  connect(m_feed, &PunchFeed::acceptedCodesRead, this, &ServerLink::acceptedCodesRead);
  connect(m_feed, &PunchFeed::messageWanted, this, &ServerLink::messageWanted);
  connect(m_feed, &PunchFeed::lateListed, this, &ServerLink::latePunchesListed);
  connect(m_feed, &PunchFeed::sessionEnded, this,
          [this] { reportLoss(u"The server ended the session"_s, true); });
  connect(m_outage, &OutageSearch::listed, this, &ServerLink::punchesListed);

  m_sessionCheck.setInterval(defaultSessionCheck);
  connect(&m_sessionCheck, &QTimer::timeout, this, &ServerLink::checkSession);
}

ServerLink::~ServerLink() {
  // The lanes post to the feed and the search: they end before either goes.
  m_lanes->stop();
}

void ServerLink::setSettings(std::shared_ptr<ProgramSettings> settings) {
  post([this, settings = std::move(settings)] {
    m_settings = settings;
    m_feed->setSettings(settings);
    m_outage->setSettings(settings);
  });
}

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

void ServerLink::setSessionCheckInterval(std::chrono::milliseconds interval) {
  post([this, interval] { m_sessionCheck.setInterval(interval); });
}

void ServerLink::setLateAfter(std::chrono::milliseconds lateAfter) {
  post([this, lateAfter] { m_feed->setLateAfter(lateAfter); });
}

void ServerLink::setRecoveryTimeouts(std::function<RecoveryTimeouts(int attempt)> timeouts) {
  post([this, timeouts = std::move(timeouts)] {
    m_recoveryTimeouts = timeouts ? timeouts : recoveryTimeouts;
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
  // Whatever a job throws, the queue goes on: a worker stuck with m_running set would run nothing
  // again.
  const auto running = qScopeGuard([this] { m_running = false; });
  while (!m_jobs.empty()) {
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    try {
      job();
    } catch (const std::exception &e) {
      qWarning("Server worker: a job failed: %s", e.what());
    } catch (...) {
      qWarning("Server worker: a job failed");
    }
  }
}

// Once, before the channel first opens: the client makes its socket only then.
void ServerLink::watchChannel() {
  if (m_channelWatched)
    return;
  m_api->CrearWebSocketClient();
  auto *socket = m_api->findChild<QWebSocket *>(u"ipeWSC"_s);
  if (!socket)
    return;
  m_channelWatched = true;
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
    connect(m_pongWatch, &PongWatch::answered, this,
            [this] { m_feed->pongArrived(QDateTime::currentDateTimeUtc()); });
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

void ServerLink::reportLoss(const QString &reason, bool sessionEnded) {
  if (!ViewerEventsActive || m_lossReported)
    return;
  m_lossReported = true;
  m_sessionCheck.stop();
  if (m_pongWatch)
    m_pongWatch->stop();
  m_outage->lost(m_feed->provenAt(), true);
  Q_EMIT linkLost(reason, sessionEnded);
}

void ServerLink::readClock() { m_feed->clockRead(m_api->lastServerClock()); }

void ServerLink::setTrustedCaFile(const QString &pemPath) {
  post([this, pemPath] {
    try {
      m_api->setTrustedCaFile(pemPath);
    } catch (const Exception &e) {
      Q_EMIT messageWanted(e.message());
    }
  });
}

quint64 ServerLink::testLogin(const LoginRequest &request) {
  const quint64 test = ++m_lastTest;
  post([this, request, test] {
    LoginOutcome outcome;
    outcome.tested = request;
    const QString server = request.ip.trimmed() + u':' + request.port.trimmed();
    // The test's calls answer to a switch of their own, which the window's Cancel trips.
    const std::shared_ptr<net::AbortSwitch> cancel = net::AbortSwitch::branch(m_abort);
    {
      const QMutexLocker lock(&m_testLock);
      if (m_cancelledTests.erase(test) > 0)
        cancel->trip(); // cancelled while it waited its turn: nothing is sent
      m_startedTest = test;
      m_runningTest = test;
      m_testSwitch = cancel;
    }
    {
      // The client's own switch again when the test ends, however it ends.
      const auto restore = qScopeGuard([this] {
        {
          const QMutexLocker lock(&m_testLock);
          m_runningTest = 0;
          m_testSwitch.reset();
        }
        try {
          m_api->setAbortSwitch(m_abort);
        } catch (const Exception &e) {
          qWarning("%s", qUtf8Printable(e.message())); // the next call fails with the same words
        }
      });
      try {
        m_api->setAbortSwitch(cancel);
        TResponse response;
        const json::Value reply = m_api->Login(response, request.https, request.ip, request.port,
                                               request.loginId, request.password, request.taPort);
        try {
          if (const std::optional<json::Value> version = reply.path("version.dbBiostarVersion"))
            outcome.biostarVersion = version->text();
        } catch (const Exception &) {
          // the version is for information only
        }
      } catch (const Exception &e) {
        if (cancel->tripped() && !m_abort->tripped()) {
          const LoginFailure cancelled = cancelledLoginFailure();
          outcome.error = WorkerError{WorkerError::Kind::Cancelled, cancelled.text, cancelled};
        } else {
          WorkerError error = fromException(e);
          // Classified here, where the failure's type is known.
          error.login = classifyLoginFailure(e, server, request.https);
          outcome.error = std::move(error);
        }
      }
    }
    Q_EMIT loginTested(outcome);
  });
  return test;
}

void ServerLink::cancelLoginTest(quint64 test) {
  const QMutexLocker lock(&m_testLock);
  if (m_runningTest == test && m_testSwitch)
    m_testSwitch->trip(); // its sockets shut: a call waiting for the server wakes now
  else if (test > m_startedTest)
    m_cancelledTests.insert(test); // its job reads it when its turn comes
}

void ServerLink::openViewer(std::optional<int> recoveryAttempt) {
  post([this, recoveryAttempt] { doOpenViewer(recoveryAttempt); });
}

void ServerLink::doOpenViewer(std::optional<int> recoveryAttempt) {
  Q_EMIT openStarted();
  m_reopening = true;
  m_sessionCheck.stop();
  if (m_pongWatch)
    m_pongWatch->stop();
  // An attempt of the recovery must not hang on a link that has just healed: short time-outs.
  if (recoveryAttempt) {
    const RecoveryTimeouts timeouts = m_recoveryTimeouts(*recoveryAttempt);
    m_api->setTimeouts(timeouts.connect, timeouts.whole);
  }
  const auto defaults = qScopeGuard([this] { m_api->setTimeouts(kConnectTimeout, kWholeTimeout); });
  // The old feed ends here: what it may miss until the new one runs is searched afterwards.
  if (ViewerEventsActive)
    m_outage->lost(m_feed->provenAt(), false);
  bool refused = false;
  try {
    if (!m_settings)
      throw Exception(u"The settings are not open"_s);
    if (ViewerEventsActive) {
      m_api->EventsDeactivate();
      TResponse loggedOut;
      m_api->Logout(loggedOut);
    }
    // A session the client still holds (the start-up login test's) ends once the viewer has its own.
    const QString leftOver = m_api->bs_session_id;
    const ConnectionSettings connection = ConnectionSettings::read(*m_settings);
    TResponse response;
    json::Value reply;
    try {
      reply = m_api->Login(response, connection.url, connection.loginId, connection.password, QString());
    } catch (const std::exception &e) {
      readClock();
      refused = classifyLoginFailure(e, connection.address + u':' + connection.port).isRefusedLogin();
      throw;
    }
    readClock();
    if (!response.ok) {
      refused = loginFailure(response) == LinkFailure::LoginRefused;
      throw Exception(u"Error Login"_s);
    }
    if (!leftOver.isEmpty() && leftOver != m_api->bs_session_id) {
      const QString own = std::exchange(m_api->bs_session_id, leftOver);
      try {
        TResponse loggedOut;
        m_api->Logout(loggedOut);
      } catch (const Exception &) {
        // it ends by the server's time-out all the same
      }
      m_api->bs_session_id = own;
    }
    m_ownUserId = u"1"_s; // the administrator's usual id, when the reply does not say
    if (const std::optional<json::Value> own = reply.path("User.user_id"); own && !own->text().isEmpty())
      m_ownUserId = own->text();
    watchChannel();
    // Each message is handled in arrival order on this thread.
    m_api->EventsActivate(connection.channelIsHttps(), connection.address, connection.port,
                          [this](const std::optional<json::Value> &jv) { m_feed->handle(jv); });
    readClock();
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
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    m_session = SessionSnapshot{m_api->url, m_api->bs_session_id, m_api->trustedCaFile(),
                                m_api->pinnedPublicKey(), m_session.generation + 1};
    m_feed->sessionStarted(m_session, startedAt);
    m_outage->reconnected(startedAt, m_session);
    watchPongs();
    m_sessionCheck.start();
    Q_EMIT channelOpened();
  } catch (const Exception &e) {
    m_reopening = false;
    // Failed to open again: the link is down for all to see, and its outage is listed however it ends.
    m_outage->lost(std::nullopt, true);
    // A busy server (429, 503) says how long to leave it alone; the recovery waits at least that.
    const std::optional<BusyServer> busy = busyServer(e);
    Q_EMIT channelFailed(e.message(), refused,
                         busy && busy->retryAfter ? static_cast<int>(busy->retryAfter->count()) : -1);
  }
}

void ServerLink::checkSession() {
  // One check at a time: a slow server gets no second one on top.
  if (m_checkRunning || !ViewerEventsActive || m_lossReported)
    return;
  m_checkRunning = true;
  const QPointer<ServerLink> self(this);
  const std::uint64_t generation = m_session.generation;
  m_lanes->post(SessionLanes::Kind::Background, m_session, kCheckTimeout, kCheckTimeout,
                [self, generation, userId = m_ownUserId](TDM_BS2API *api, PhotoDecoder &) {
                  enum class Answer { Alive, Ended, Unknown } answer = Answer::Unknown;
                  std::optional<TServerClockReading> clock;
                  const QDateTime sentAt = QDateTime::currentDateTimeUtc();
                  if (api) {
                    try {
                      TUser user;
                      TResponse response;
                      api->getUser(response, user, userId);
                      answer = sessionEnded(response) ? Answer::Ended : Answer::Alive;
                    } catch (const net::TransportError &) {
                      // no answer says nothing of the session; the channel's ping watches the link
                    } catch (const Exception &e) {
                      // A 5xx or a stranger's reply says nothing of the session; a 4xx does.
                      if (answeredOnSession(e))
                        answer = Answer::Alive;
                    }
                    clock = api->lastServerClock();
                  }
                  QMetaObject::invokeMethod(
                      self.data(),
                      [self, generation, answer, clock, sentAt] {
                        if (!self)
                          return;
                        self->m_checkRunning = false;
                        self->m_feed->clockRead(clock);
                        if (generation != self->m_session.generation)
                          return; // a check of a session that is gone
                        if (answer == Answer::Alive)
                          self->m_feed->authenticated(sentAt);
                        else if (answer == Answer::Ended)
                          self->reportLoss(u"The server ended the session"_s, true);
                      },
                      Qt::QueuedConnection);
                });
}

void ServerLink::listDevices() {
  post([this] {
    DeviceListing listing;
    RowsRead<TDevice> devices;
    TResponse response;
    try {
      // Row by row: one odd row never costs the operator the other devices.
      m_api->getDevicesListByRow(response, devices); // a refused list is simply empty
      if (!response.ok)
        listing.error = WorkerError{
            WorkerError::Kind::Refused,
            response.message.isEmpty() ? u"code "_s + response.code : response.message, std::nullopt};
      if (sessionEnded(response))
        reportLoss(u"The server ended the session"_s, true);
    } catch (const Exception &e) {
      listing.error = fromException(e);
    }
    readClock();
    for (const RowRead<TDevice> &row : devices.rows) {
      if (row.record.Id.isEmpty()) {
        ++listing.withoutId;
        continue;
      }
      listing.devices.push_back({row.record.Id, row.record.Name, row.record.Status == 1, row.error});
    }
    Q_EMIT devicesListed(listing);
  });
}

void ServerLink::checkUpdate(const QString &aplicacio) {
  post([this, aplicacio] {
    UpdateAnswer answer; // nothing to say, until the service names a release
    try {
      if (!m_updateQuery)
        throw Exception(u"This build has no update service"_s);
      UpdateRelease release;
      if (m_updateQuery(aplicacio, release.newest, release.releaseText))
        answer = UpdateAnswer(std::optional<UpdateRelease>(std::move(release)));
    } catch (const Exception &e) {
      answer = fromException(e);
    }
    Q_EMIT updateChecked(answer);
  });
}

void ServerLink::closeChannel() {
  post([this] {
    m_reopening = true; // our own close is not a lost channel
    m_sessionCheck.stop();
    m_feed->shutdown();
    m_outage->shutdown();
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
