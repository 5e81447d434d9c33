#include "settings/SettingsNames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SettingsNames, FindsTheEntryOfAStoredName) {
  struct Case {
    QString name;
    const QString *entry; // nullptr: not a value of the program
  };
  const Case cases[] = {
      {u"bs2-api-url"_s, &SettingsNames::ApiUrl},
      {u"device_541530001"_s, &SettingsNames::DevicePrefix},
      {u"device_"_s, nullptr}, // the prefix alone names no device
      {u"bs2-api-url2"_s, nullptr},
      {u"BS2-API-URL"_s, nullptr}, // names are case-sensitive in the file store
      {u""_s, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const SettingsNames::Entry *entry = SettingsNames::find(c.name);
    if (c.entry == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(&entry->name, c.entry);
    }
  }
  EXPECT_EQ(SettingsNames::find(u"device_7"_s)->kind, SettingsNames::Kind::Boolean);
  EXPECT_EQ(SettingsNames::find(SettingsNames::Left)->kind, SettingsNames::Kind::Integer);
}
