#include "app/serverlink/ServerThread.h"

#include "net/AbortSwitch.h"

#include <QThread>

using namespace Qt::StringLiterals;

ServerThread::ServerThread(std::shared_ptr<net::AbortSwitch> abort, ServerLink::UpdateQuery updateQuery,
                           std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), m_abort(abort ? std::move(abort) : std::make_shared<net::AbortSwitch>()),
      m_thread(std::make_unique<QThread>()),
      m_link(std::make_unique<ServerLink>(m_abort, std::move(updateQuery), std::move(now))) {
  m_thread->setObjectName(u"ServerLink"_s);
  m_link->moveToThread(m_thread.get());
  m_thread->start();
}

ServerThread::~ServerThread() { shutdown(); }

bool ServerThread::shutdown(std::chrono::milliseconds bound) {
  if (!m_thread)
    return true;
  m_abort->trip(); // a stuck call fails now, and no later one starts
  m_link->closeChannel();
  QMetaObject::invokeMethod(
      m_link.get(), [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
  if (!m_thread->wait(QDeadlineTimer(bound))) {
    m_thread->quit(); // also ends a local event loop a job waits in
    if (!m_thread->wait(QDeadlineTimer(std::chrono::milliseconds(100)))) {
      // Still blocked: the process ends around it; destroying a running thread would abort.
      qWarning("The server worker did not end in time");
      (void)m_link.release();
      (void)m_thread.release();
      return false;
    }
  }
  m_link.reset(); // its thread has ended, so it goes from here
  m_thread.reset();
  return true;
}
