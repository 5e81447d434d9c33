// The punch filter without a window: the quoted code substring and the device selection.
#include "app/viewercore/PunchFilter.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Punch eventOf(const char *text) { return punchFromEvent(json::Value::parse(QByteArrayView(text))); }

struct FilterCase {
  const char *what;
  const char *event;
  QString acceptedCodes;
  bool shown;
};

class PunchFilter : public ::testing::TestWithParam<FilterCase> {};

// Device 101 selected, 102 unselected, 103 never stored.
std::optional<bool> selection(const QString &deviceId) {
  static const QHash<QString, bool> stored{{u"101"_s, true}, {u"102"_s, false}};
  if (const auto it = stored.constFind(deviceId); it != stored.cend())
    return *it;
  return std::nullopt;
}

TEST_P(PunchFilter, DecidesWhetherTheEventIsShown) {
  const FilterCase &c = GetParam();
  EXPECT_EQ(isAcceptedPunch(eventOf(c.event), c.acceptedCodes, selection), c.shown) << c.what;
}

const QString kTwoCodes = u"'4865','4867'"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, PunchFilter,
    ::testing::Values(
        FilterCase{"accepted code, selected device",
                   R"({"event_type_id":{"code":"4865"},"device_id":{"id":"101"}})", kTwoCodes, true},
        FilterCase{"second accepted code", R"({"event_type_id":{"code":"4867"},"device_id":{"id":"101"}})",
                   kTwoCodes, true},
        FilterCase{"a code as a JSON number is read by its digits",
                   R"({"event_type_id":{"code":4865},"device_id":{"id":101}})", kTwoCodes, true},
        FilterCase{"a prefix of an accepted code is not accepted",
                   R"({"event_type_id":{"code":"486"},"device_id":{"id":"101"}})", kTwoCodes, false},
        FilterCase{"an unlisted code", R"({"event_type_id":{"code":"4866"},"device_id":{"id":"101"}})",
                   kTwoCodes, false},
        FilterCase{"a device stored as not selected",
                   R"({"event_type_id":{"code":"4865"},"device_id":{"id":"102"}})", kTwoCodes, false},
        FilterCase{"a device never stored is not selected",
                   R"({"event_type_id":{"code":"4865"},"device_id":{"id":"103"}})", kTwoCodes, false},
        FilterCase{"no accepted codes at all",
                   R"({"event_type_id":{"code":"4865"},"device_id":{"id":"101"}})", QString(), false},
        FilterCase{"codes written without quotes accept nothing",
                   R"({"event_type_id":{"code":"4865"},"device_id":{"id":"101"}})", u"4865,4867"_s, false},
        FilterCase{"an event without its type code", R"({"device_id":{"id":"101"}})", kTwoCodes, false},
        FilterCase{"an event without its device", R"({"event_type_id":{"code":"4865"}})", kTwoCodes, false}));

TEST(PunchOrigin, NeedsTheCodeAndTheDevice) {
  const Punch punch = eventOf(R"({"event_type_id":{"code":"4865"},"device_id":{"id":"101","name":"Gate"}})");
  ASSERT_TRUE(punch.hasOrigin());
  EXPECT_EQ(punch.code, u"4865"_s);
  EXPECT_EQ(punch.deviceId, u"101"_s);
  EXPECT_FALSE(eventOf(R"({"event_type_id":{"code":"4865"},"device_id":{}})").hasOrigin());
}

TEST(PunchFilterSelection, AskedOnlyForTheEventsDevice) {
  QStringList asked;
  const DeviceSelection record = [&asked](const QString &id) -> std::optional<bool> {
    asked << id;
    return true;
  };
  auto origin = [](const QString &code, const QString &device) {
    Punch punch;
    punch.code = code;
    punch.deviceId = device;
    return punch;
  };
  EXPECT_FALSE(isAcceptedPunch(origin(u"1"_s, u"101"_s), kTwoCodes, record)); // code refused first
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_TRUE(isAcceptedPunch(origin(u"4865"_s, u"101"_s), kTwoCodes, record));
  EXPECT_EQ(asked, QStringList{u"101"_s});
  EXPECT_FALSE(isAcceptedPunch(origin(u"4865"_s, u"101"_s), kTwoCodes, DeviceSelection()));
}

} // namespace
