// The window's texts that follow the link's state, the window's place on the screen, the trust
// dialog's fingerprint and the upgrade dialog's buttons: decisions without a window.
#include "app/viewercore/FingerprintLines.h"
#include "app/viewercore/UpgradeChoice.h"
#include "app/viewercore/WindowLinkTexts.h"
#include "app/viewercore/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using viewercore::LinkState;
using viewercore::LinkStatus;

namespace {

LinkStatus status(LinkState state, const QString &error = {}) {
  LinkStatus s;
  s.state = state;
  s.lastError = error;
  return s;
}

} // namespace

TEST(WindowLinkTexts, TheHeaderTellsTheLinksStateAndWhy) {
  const struct {
    const char *what;
    LinkStatus status;
    QString line;
    QString text;
    QRgb colour;
    QString reason;
  } cases[] = {
      {"connected", status(LinkState::Connected), QString(), u"BIOSTAR2 API COMMUNICATION"_s, 0xFF008000,
       QString()},
      {"connecting", status(LinkState::Connecting), u"x"_s, u"BIOSTAR2 API COMMUNICATION - CONNECTING..."_s,
       0xFF808080, QString()},
      {"reconnecting", status(LinkState::Reconnecting, u"Connection refused"_s),
       u"No connection to the server - reconnecting in 8 s"_s, u"BIOSTAR2 API COMMUNICATION - RECONNECTING"_s,
       0xFFB07800, u"No connection to the server - reconnecting in 8 s (Connection refused)"_s},
      {"refused", status(LinkState::LoginRefused, u"Invalid Login"_s),
       u"The server refused the login - next try in 5 min"_s, u"BIOSTAR2 API COMMUNICATION - UNAVAILABLE"_s,
       0xFFFF0000,
       u"The server refused the login - next try in 5 min: the stored login id or password is wrong; "
       u"correct it here and test it"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LinkHeader> header = linkHeader(c.status, c.line);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->text, c.text);
    EXPECT_EQ(header->colour, c.colour);
    EXPECT_EQ(header->reason, c.reason);
  }
  // Nothing configured: the page's own test result stays.
  EXPECT_FALSE(linkHeader(status(LinkState::NotConfigured), QString()).has_value());
}

TEST(WindowLinkTexts, AnEmptyDeviceListSaysWhy) {
  const struct {
    const char *what;
    bool empty;
    std::optional<QString> refused;
    std::optional<QString> failed;
    std::optional<LinkStatus> link;
    QString heading;
  } cases[] = {
      {"listed", false, std::nullopt, std::nullopt, status(LinkState::Reconnecting), u"Devices"_s},
      {"no devices on a working link", true, std::nullopt, std::nullopt, status(LinkState::Connected),
       u"Devices"_s},
      {"the list refused", true, u"Login required"_s, std::nullopt, status(LinkState::Connected),
       u"Devices - the server refused the list: Login required"_s},
      {"the login refused", true, std::nullopt, std::nullopt, status(LinkState::LoginRefused),
       u"Devices - the server refused the login id or password"_s},
      {"the list refused because the login is", true, u"Login required"_s, std::nullopt,
       status(LinkState::LoginRefused), u"Devices - the server refused the login id or password"_s},
      {"lost", true, std::nullopt, u"Connection refused"_s,
       status(LinkState::Reconnecting, u"Connection refused"_s),
       u"Devices - no connection to the server (Connection refused)"_s},
      {"nothing configured", true, std::nullopt, std::nullopt, status(LinkState::NotConfigured),
       u"Devices - no connection is configured yet"_s},
      {"the call failed on a working link", true, std::nullopt, u"Operation timed out"_s,
       status(LinkState::Connected), u"Devices - the list could not be read: Operation timed out"_s},
      {"part of the list, then a failure", false, std::nullopt, u"Connection reset"_s, std::nullopt,
       u"Devices - the list stopped early: Connection reset"_s},
      {"the link not watched", true, std::nullopt, std::nullopt, std::nullopt, u"Devices"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(devicesHeading(c.empty, c.refused, c.failed, c.link), c.heading);
  }
}

TEST(WindowPlacement, TheWindowWithItsFrameStaysInsideTheAvailableArea) {
  const QRect screen(0, 40, 1024, 560); // a 1024x600 screen with a 40-pixel panel at the top
  const QMargins frame(4, 30, 4, 4);
  const struct {
    const char *what;
    QRect client;
    QRect placed;
  } cases[] = {
      {"fits as it is", QRect(100, 100, 472, 400), QRect(100, 100, 472, 400)},
      {"too tall: as tall as the area, at its top", QRect(0, 40, 472, 586), QRect(4, 70, 472, 526)},
      {"ends past the right edge: at the left edge", QRect(800, 100, 472, 400), QRect(4, 100, 472, 400)},
      {"left of the area", QRect(-300, 100, 472, 400), QRect(4, 100, 472, 400)},
      {"under the panel", QRect(100, 10, 472, 400), QRect(100, 70, 472, 400)},
      {"wider than the screen", QRect(0, 100, 1600, 400), QRect(4, 100, 1016, 400)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QRect placed = placeInside(c.client, frame, screen);
    EXPECT_EQ(placed, c.placed);
    EXPECT_TRUE(screen.contains(placed.marginsAdded(frame)));
  }
  // Without a frame (before the window manager framed it) the same rules hold.
  EXPECT_EQ(placeInside(QRect(0, 0, 472, 586), QMargins(), QRect(0, 0, 800, 600)), QRect(0, 0, 472, 586));
}

TEST(FingerprintLines, TwoLinesOfSixteenPairsThatReadAsOpensslPrintsIt) {
  QStringList pairs;
  for (int i = 0; i < 32; ++i)
    pairs.append(QString::number(i + 0xA0, 16).toUpper());
  const QString fingerprint = pairs.join(u':');
  const QStringList lines = fingerprintLines(fingerprint);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], pairs.mid(0, 16).join(u':') + u':');
  EXPECT_EQ(lines[1], pairs.mid(16).join(u':'));
  EXPECT_EQ(lines.join(QString()), fingerprint);
  // Not pairs: one line as it came.
  EXPECT_EQ(fingerprintLines(u"not a fingerprint"_s), QStringList{u"not a fingerprint"_s});
  EXPECT_EQ(fingerprintLines(QString()), QStringList{QString()});
}

TEST(UpgradeChoice, TheButtonsAnswerWhatTheTextAsks) {
  const struct {
    const char *what;
    QString text;
    QString accept, reject;
    bool offers;
  } cases[] = {
      {"a question", u"Version 1.3 is available.\nDo you want to upgrade your license?"_s, u"Yes"_s,
       u"Cancel"_s, true},
      {"a download page only", u"Version 1.3: [https://downloads.example/v13]"_s, u"Open the download page"_s,
       u"Close"_s, true},
      {"news only", u"Version 1.3 fixes the clock."_s, QString(), u"Close"_s, false},
      {"a \"?\" in the address asks nothing", u"Version 1.3: [https://downloads.example/get?v=1.3]"_s,
       u"Open the download page"_s, u"Close"_s, true},
      {"nor in a bare address", u"See https://downloads.example/get?v=1.3 for the news."_s, QString(),
       u"Close"_s, false},
      {"a question beside an address", u"Get it? [https://downloads.example/get?v=1.3]"_s, u"Yes"_s,
       u"Cancel"_s, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const UpgradeChoice choice = upgradeChoice(c.text);
    EXPECT_EQ(choice.accept, c.accept);
    EXPECT_EQ(choice.reject, c.reject);
    EXPECT_EQ(choice.offersUpgrade, c.offers);
  }
  EXPECT_TRUE(downloadNotOpenedText(u"https://downloads.example/v13"_s)
                  .endsWith(u"\n\nhttps://downloads.example/v13"_s));
}
