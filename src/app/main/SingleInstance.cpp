#include "app/main/SingleInstance.h"

#include "app/main/ConsoleOutput.h"
#include "app/main/SessionFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRaise = "raise\n";
const QByteArray kDone = "ok\n";
// Between a held lock and a listening server there is only the first copy's start.
constexpr std::chrono::milliseconds kConnectRetry{100};

} // namespace

namespace startup {

SingleInstance::Paths SingleInstance::sessionPaths() {
  const QDir folder(sessionFolder());
  return {folder.filePath(u"vistrel.lock"_s), folder.filePath(u"vistrel.socket"_s)};
}

SingleInstance::SingleInstance(Paths paths, QObject *parent)
    : QObject(parent), m_paths(std::move(paths)), m_lock(m_paths.lockFile) {
  // Only a lock whose process is gone is stale; a copy that runs for months keeps its lock.
  m_lock.setStaleLockTime(0);
  connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(std::chrono::milliseconds answerWait) {
  if (m_lock.tryLock(0))
    return listen() ? Outcome::First : Outcome::Unavailable;
  if (m_lock.error() != QLockFile::LockFailedError) {
    m_error = u"cannot make the lock file "_s + m_paths.lockFile;
    return Outcome::Unavailable;
  }
  return handOver(answerWait);
}

bool SingleInstance::listen() {
  // We hold the lock: a socket left there belongs to a copy that is gone.
  QLocalServer::removeServer(m_paths.serverName);
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (m_server.listen(m_paths.serverName))
    return true;
  m_error = u"cannot listen on "_s + m_paths.serverName + u": "_s + m_server.errorString();
  return false;
}

SingleInstance::Outcome SingleInstance::handOver(std::chrono::milliseconds answerWait) {
  const QDeadlineTimer deadline(answerWait);
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(m_paths.serverName);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
      break;
    socket.abort();
    // The running copy may have ended meanwhile, or crashed: then this start is the one.
    if (m_lock.tryLock(0))
      return listen() ? Outcome::First : Outcome::Unavailable;
    if (deadline.hasExpired()) {
      qint64 pid = 0;
      QString host, application;
      m_lock.getLockInfo(&pid, &host, &application);
      m_error = u"another copy (process "_s + QString::number(pid) + u") runs but takes no requests"_s;
      return Outcome::NoServer;
    }
    QThread::msleep(static_cast<unsigned long>(kConnectRetry.count()));
  }
  socket.write(kRaise);
  socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
  QByteArray answer;
  while (!answer.contains('\n') &&
         socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0))))
    answer += socket.readAll();
  socket.disconnectFromServer();
  if (answer == kDone)
    return Outcome::HandedOver;
  m_error = u"the running copy has not answered yet; it comes to the front when it is free"_s;
  return Outcome::Unanswered;
}

void SingleInstance::connectNotify(const QMetaMethod &signal) {
  if (signal != QMetaMethod::fromSignal(&SingleInstance::raiseRequested) || !m_pendingRaise)
    return;
  m_pendingRaise = false;
  // After the connection is made, from the event loop.
  QMetaObject::invokeMethod(this, &SingleInstance::raiseRequested, Qt::QueuedConnection);
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket *socket = m_server.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto handle = [this, socket] {
      if (!socket->canReadLine()) {
        // A line is short; anything longer is not one of ours.
        if (socket->bytesAvailable() > kRaise.size())
          socket->disconnectFromServer();
        return;
      }
      if (socket->readLine() == kRaise) {
        if (socket->state() == QLocalSocket::ConnectedState) {
          socket->write(kDone);
          socket->flush();
        }
        if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::raiseRequested)))
          Q_EMIT raiseRequested();
        else
          m_pendingRaise = true;
      }
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    handle(); // the request may be there already
  }
}

std::optional<int> claimOrHandOver(SingleInstance &instance, std::chrono::milliseconds answerWait) {
  const SingleInstance::Outcome outcome = instance.start(answerWait);
  if (outcome == SingleInstance::Outcome::First)
    return std::nullopt;
  if (outcome != SingleInstance::Outcome::HandedOver) {
    useStartingConsole();
    writeStandardError(QString(u"vistrel: "_s + instance.errorString() + u'\n').toStdString());
  }
  switch (outcome) {
  case SingleInstance::Outcome::HandedOver:
  case SingleInstance::Outcome::Unanswered:
    return 0;
  case SingleInstance::Outcome::NoServer:
    return 1;
  default:
    return std::nullopt;
  }
}

} // namespace startup
