#include "app/viewer/LinkController.h"

#include "app/serverlink/ServerLink.h"

#include <QRandomGenerator>

LinkController::LinkController(ServerLink *link, viewercore::LinkDriver::Clock clock, QObject *parent)
    : QObject(parent),
      m_driver(clock ? std::move(clock)
                     : viewercore::LinkDriver::Clock([] { return QDateTime::currentDateTime(); }),
               [] { return QRandomGenerator::global()->generateDouble(); }) {
  connect(&m_driver, &viewercore::LinkDriver::statusChanged, this, &LinkController::statusChanged);
  connect(&m_driver, &viewercore::LinkDriver::attemptDue, this, &LinkController::attemptDue);
  connect(link, &ServerLink::openStarted, this, [this] { m_driver.attemptStarted(); });
  connect(link, &ServerLink::channelOpened, this, [this] { m_driver.connected(); });
  connect(link, &ServerLink::channelFailed, this, &LinkController::channelFailed);
  connect(link, &ServerLink::linkLost, this, [this](const QString &reason, bool sessionEnded) {
    if (sessionEnded)
      m_driver.sessionEnded(reason);
    else
      m_driver.lost(reason);
  });
}

void LinkController::channelFailed(const QString &message, bool loginRefused, int retryAfterSeconds) {
  if (loginRefused)
    m_driver.loginRefused(message);
  else if (retryAfterSeconds >= 0)
    m_driver.lost(message, std::chrono::seconds(retryAfterSeconds));
  else
    m_driver.lost(message);
}
