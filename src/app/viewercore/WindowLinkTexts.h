#pragma once

#include "app/viewercore/LinkSupervisor.h"

#include <QColor>
#include <QString>

#include <optional>

// What the configuration page's header says for the viewer's link, so that the header, the device
// page, the dot and the viewer tell one state.
struct LinkHeader {
  QString text;   // "BIOSTAR2 API COMMUNICATION" and the state's suffix
  QRgb colour;    // green connected, red refused, amber reconnecting, grey connecting
  QString reason; // why it cannot work now; empty when it works
};

// viewerLine: the supervisor's line for the state (LinkSupervisor::viewerLine), countdown included.
// nullopt while nothing is configured: the page's own login test speaks for itself then.
std::optional<LinkHeader> linkHeader(const viewercore::LinkStatus &status, const QString &viewerLine);

// The device page's heading: "Devices", or with the reason there is no (whole) list. refused: the
// server answered the list with a refusal (its message); failed: the list's call failed (its
// message); link: the viewer's link, when it is watched. A link that does not work goes first.
QString devicesHeading(bool listEmpty, const std::optional<QString> &refused,
                       const std::optional<QString> &failed,
                       const std::optional<viewercore::LinkStatus> &link);
