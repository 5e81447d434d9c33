#pragma once

#include "app/viewercore/LinkDriver.h"
#include "app/viewercore/MissedPunches.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ServerLink;

// Runs the viewer's link recovery on the window's thread: what the server worker reports feeds the
// supervisor, a due attempt asks for the viewer's (re)opening, and after a loss the punches of the
// outage are read back from the event log. Nothing here touches a widget.
class LinkController : public QObject {
  Q_OBJECT
public:
  // `clock`: the recovery's time (a seam for tests); empty: the computer's clock.
  LinkController(ServerLink *link, viewercore::LinkDriver::Clock clock, QObject *parent = nullptr);

  viewercore::LinkDriver &driver() { return m_driver; }
  const viewercore::LinkDriver &driver() const { return m_driver; }

Q_SIGNALS:
  void statusChanged();
  // The back-off wait is over: open the viewer's channel again, without a message box.
  void attemptDue();
  // The punches logged between the last loss and the recovery, oldest first.
  void missedPunchesFound(const std::vector<MissedPunch> &punches);

private:
  void channelLost(const QString &reason);
  void channelFailed(const QString &message, bool loginRefused);
  void channelOpened();
  void fetchMissed(const QDateTime &lostAt, const QDateTime &recoveredAt);

  ServerLink *m_link;
  viewercore::LinkDriver m_driver;
  // When the open link was lost (the computer's clock, as the event log counts), until it is back.
  std::optional<QDateTime> m_lostAt;
};
