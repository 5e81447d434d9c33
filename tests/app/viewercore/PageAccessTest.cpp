// When the configuration page may be left, and what a punch on another page does to the window.
#include "app/viewercore/PageAccess.h"
#include "app/viewercore/ConnectionSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

ConnectionSettings stored() {
  ConnectionSettings s;
  s.protocol = u"https"_s;
  s.address = u"10.0.0.5"_s;
  s.port = u"443"_s;
  s.url = u"https://10.0.0.5:443/api/"_s;
  s.loginId = u"admin"_s;
  s.password = u"pw"_s;
  return s;
}

ConnectionFieldValues shown() { return {true, u"10.0.0.5"_s, u"443"_s, u"admin"_s, QString()}; }

} // namespace

TEST(PageAccess, FieldsDifferOnlyWhenTheyNameAnotherConnection) {
  const struct {
    const char *what;
    std::function<void(ConnectionFieldValues &)> change;
    bool differ;
  } cases[] = {
      {"as loaded, the password emptied after the start-up test", [](ConnectionFieldValues &) {}, false},
      {"the stored password typed again", [](ConnectionFieldValues &f) { f.password = u"pw"_s; }, false},
      {"another password", [](ConnectionFieldValues &f) { f.password = u"new"_s; }, true},
      {"HTTP instead of HTTPS", [](ConnectionFieldValues &f) { f.https = false; }, true},
      {"another address", [](ConnectionFieldValues &f) { f.ip = u"10.0.0.6"_s; }, true},
      {"another port", [](ConnectionFieldValues &f) { f.port = u"8443"_s; }, true},
      {"another login id", [](ConnectionFieldValues &f) { f.loginId = u"root"_s; }, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ConnectionFieldValues fields = shown();
    c.change(fields);
    EXPECT_EQ(fieldsDifferFromStored(fields, stored()), c.differ);
  }
}

TEST(PageAccess, TheStoredUrlStandsForAnAddressThatWasNeverStored) {
  ConnectionSettings fromUrl = stored();
  fromUrl.address.clear();
  fromUrl.port.clear();
  fromUrl.url = u"https://10.0.0.9:8443/api/"_s;
  EXPECT_FALSE(fieldsDifferFromStored({true, u"10.0.0.9"_s, u"8443"_s, u"admin"_s, QString()}, fromUrl));
  EXPECT_TRUE(fieldsDifferFromStored({true, u"10.0.0.9"_s, u"443"_s, u"admin"_s, QString()}, fromUrl));
}

TEST(PageAccess, ThePageIsLeftOnlyWithAWorkingStoredConnectionAndUnchangedFields) {
  EXPECT_TRUE(mayLeaveConfiguration(true, false));
  EXPECT_FALSE(mayLeaveConfiguration(true, true));
  EXPECT_FALSE(mayLeaveConfiguration(false, false));
  EXPECT_FALSE(mayLeaveConfiguration(false, true));
}

TEST(PageAccess, APunchOnAnotherPageSwitchesAnIdleWindowAndMarksABusyOne) {
  const struct {
    const char *what;
    bool viewerShown, mayLeave;
    std::chrono::milliseconds idle;
    PunchAttention expected;
  } cases[] = {
      {"on the viewer", true, true, 0ms, PunchAttention::None},
      {"idle long enough", false, true, 30s, PunchAttention::SwitchToViewer},
      {"used a moment ago", false, true, 29999ms, PunchAttention::MarkViewer},
      {"idle, but an untested connection is on the page", false, false, 600s, PunchAttention::MarkViewer},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(punchAttention(c.viewerShown, c.mayLeave, c.idle, 30s), c.expected);
  }
}
