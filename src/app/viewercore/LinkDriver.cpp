#include "app/viewercore/LinkDriver.h"

#include <QDebug>

#include <algorithm>

namespace viewercore {

LinkDriver::LinkDriver(Clock clock, std::function<double()> random, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_supervisor(std::move(random)) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &LinkDriver::poll);
}

void LinkDriver::notConfigured() {
  const LinkState before = status().state;
  m_supervisor.notConfigured(m_clock());
  reported(before);
}

void LinkDriver::attemptStarted() {
  const LinkState before = status().state;
  m_supervisor.attemptStarted(m_clock());
  reported(before);
}

void LinkDriver::connected() {
  const LinkState before = status().state;
  m_supervisor.connected(m_clock());
  reported(before);
}

void LinkDriver::lost(const QString &error, std::optional<std::chrono::seconds> notBefore) {
  const LinkState before = status().state;
  m_supervisor.lost(error, m_clock(), notBefore);
  reported(before);
}

void LinkDriver::sessionEnded(const QString &error) {
  const LinkState before = status().state;
  m_supervisor.sessionEnded(error, m_clock());
  reported(before);
}

void LinkDriver::loginRefused(const QString &error) {
  const LinkState before = status().state;
  m_supervisor.loginRefused(error, m_clock());
  reported(before);
}

void LinkDriver::reported(LinkState before) {
  const LinkState now = status().state;
  if (now != before) {
    const bool saysWhy = now == LinkState::Reconnecting || now == LinkState::LoginRefused;
    QString line = QStringLiteral("Link to the server: ") + linkStateName(now);
    if (saysWhy)
      line += QStringLiteral(" (") + status().lastError + QStringLiteral(")");
    qInfo().noquote() << line;
  }
  m_dueSent = false;
  arm();
  Q_EMIT statusChanged();
}

void LinkDriver::arm() {
  m_timer.stop();
  if (!status().nextTry || m_dueSent)
    return;
  // Wake at the attempt, or sooner so that the countdown shown moves each second.
  const qint64 untilTry = std::max<qint64>(0, m_clock().msecsTo(*status().nextTry));
  m_timer.start(static_cast<int>(std::min<qint64>(untilTry, 1000)));
}

void LinkDriver::poll() {
  if (m_dueSent)
    return;
  if (m_supervisor.attemptDue(m_clock())) {
    m_dueSent = true;
    m_timer.stop();
    Q_EMIT attemptDue();
    return;
  }
  Q_EMIT statusChanged();
  arm();
}

} // namespace viewercore
