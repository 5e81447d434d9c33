#pragma once

#include "app/viewercore/LinkDriver.h"

#include <QObject>
#include <QString>

class ServerLink;

// Runs the viewer's link recovery on the window's thread: what the server worker reports feeds the
// supervisor, and a due attempt asks for the viewer's (re)opening. Nothing here touches a widget.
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

private:
  void channelFailed(const QString &message, bool loginRefused, int retryAfterSeconds);

  viewercore::LinkDriver m_driver;
};
