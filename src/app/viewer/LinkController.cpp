#include "app/viewer/LinkController.h"

#include "app/serverlink/ServerLink.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// The devices stored as selected ("device_" + id = true).
QStringList selectedDevices(TAPIRegistry &store) {
  QStringList ids;
  for (const QString &name : store.GetValueNames()) {
    if (!name.startsWith(SettingsNames::DevicePrefix))
      continue;
    if (TryReadBool(store, name).value_or(false))
      ids.append(name.mid(SettingsNames::DevicePrefix.size()));
  }
  return ids;
}

} // namespace

LinkController::LinkController(ServerLink *link, viewercore::LinkDriver::Clock clock, QObject *parent)
    : QObject(parent), m_link(link),
      m_driver(clock ? std::move(clock)
                     : viewercore::LinkDriver::Clock([] { return QDateTime::currentDateTime(); }),
               [] { return QRandomGenerator::global()->generateDouble(); }) {
  connect(&m_driver, &viewercore::LinkDriver::statusChanged, this, &LinkController::statusChanged);
  connect(&m_driver, &viewercore::LinkDriver::attemptDue, this, &LinkController::attemptDue);
  connect(link, &ServerLink::openStarted, this, [this] { m_driver.attemptStarted(); });
  connect(link, &ServerLink::channelOpened, this, &LinkController::channelOpened);
  connect(link, &ServerLink::channelFailed, this, &LinkController::channelFailed);
  connect(link, &ServerLink::linkLost, this, &LinkController::channelLost);
}

void LinkController::channelLost(const QString &reason) {
  if (!m_lostAt) {
    // From the whole second: the server's log counts its moments more coarsely than this clock.
    const QDateTime now = QDateTime::currentDateTime();
    m_lostAt = now.addMSecs(-now.time().msec());
  }
  m_driver.lost(reason);
}

void LinkController::channelFailed(const QString &message, bool loginRefused) {
  if (loginRefused)
    m_driver.loginRefused(message);
  else
    m_driver.lost(message);
}

void LinkController::channelOpened() {
  m_driver.connected();
  if (!m_lostAt)
    return;
  const QDateTime lostAt = *m_lostAt;
  m_lostAt.reset();
  fetchMissed(lostAt, QDateTime::currentDateTime());
}

void LinkController::fetchMissed(const QDateTime &lostAt, const QDateTime &recoveredAt) {
  MissedPunchSearch search;
  try {
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    search = missedPunchSearch(lostAt, recoveredAt, selectedDevices(store),
                               store.ReadString(SettingsNames::EventTypePunches));
  } catch (const Exception &e) {
    qWarning().noquote() << u"Missed punches: the settings could not be read: "_s + e.message();
    return;
  }
  if (search.isEmpty()) {
    Q_EMIT missedPunchesFound({});
    return;
  }
  const QPointer<LinkController> self(this);
  m_link->run([self, search](TDM_BS2API &api) {
    std::vector<MissedPunch> rows;
    try {
      rows = fetchMissedPunches(api, search);
    } catch (const std::exception &e) {
      // The list is extra information: a failed search leaves it empty and says why in the log.
      const auto *failure = dynamic_cast<const Exception *>(&e);
      qWarning().noquote() << u"Missed punches: "_s +
                                  (failure ? failure->message() : QString::fromUtf8(e.what()));
      return;
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, rows = std::move(rows)] {
          if (self)
            Q_EMIT self->missedPunchesFound(rows);
        },
        Qt::QueuedConnection);
  });
}
