#include "app/viewercore/WindowLinkTexts.h"

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

const QString kHeader = u"BIOSTAR2 API COMMUNICATION"_s;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kAmber = 0xFFB07800; // the dot's amber, dark enough to read as text
constexpr QRgb kGrey = 0xFF808080;

QString withError(const QString &line, const QString &error) {
  return error.isEmpty() ? line : line + u" ("_s + error + u")"_s;
}

// The device page's heading while the link does not work.
QString linkReason(const viewercore::LinkStatus &link);

} // namespace

std::optional<LinkHeader> linkHeader(const viewercore::LinkStatus &status, const QString &viewerLine) {
  switch (status.state) {
  case LinkState::NotConfigured:
    return std::nullopt;
  case LinkState::Connected:
    return LinkHeader{kHeader, kGreen, QString()};
  case LinkState::Connecting:
    return LinkHeader{kHeader + u" - CONNECTING..."_s, kGrey,
                      status.lostSince.isValid()
                          ? withError(u"Connecting again after a loss"_s, status.lastError)
                          : QString()};
  case LinkState::Reconnecting:
    return LinkHeader{kHeader + u" - RECONNECTING"_s, kAmber, withError(viewerLine, status.lastError)};
  case LinkState::LoginRefused:
    return LinkHeader{kHeader + u" - UNAVAILABLE"_s, kRed,
                      viewerLine +
                          u": the stored login id or password is wrong; correct it here and test it"_s};
  }
  return std::nullopt;
}

QString devicesHeading(bool listEmpty, const std::optional<QString> &refused,
                       const std::optional<QString> &failed,
                       const std::optional<viewercore::LinkStatus> &link) {
  const bool wanting = listEmpty || refused || failed;
  // A link that does not work is the reason behind the rest.
  if (wanting && link && link->state != LinkState::Connected)
    return linkReason(*link);
  if (refused)
    return u"Devices - the server refused the list: "_s + *refused;
  if (failed)
    return (listEmpty ? u"Devices - the list could not be read: "_s
                      : u"Devices - the list stopped early: "_s) +
           *failed;
  return u"Devices"_s;
}

namespace {

QString linkReason(const viewercore::LinkStatus &link) {
  switch (link.state) {
  case LinkState::Connected:
    return u"Devices"_s;
  case LinkState::NotConfigured:
    return u"Devices - no connection is configured yet"_s;
  case LinkState::Connecting:
    return u"Devices - connecting to the server"_s;
  case LinkState::Reconnecting:
    return withError(u"Devices - no connection to the server"_s, link.lastError);
  case LinkState::LoginRefused:
    return u"Devices - the server refused the login id or password"_s;
  }
  return u"Devices"_s;
}

} // namespace
