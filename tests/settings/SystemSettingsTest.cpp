// The system-wide settings under the user's: the first file along $XDG_CONFIG_DIRS gives defaults,
// the user's values win except where it locks them, and a change or a fault there is handled as in
// the user's own store.
#include "SettingsTestSupport.h"
#include "settings/APIRegistry.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using SettingsNames::device;

namespace {

class SystemSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    for (int i = 0; i < 2; ++i) {
      QDir().mkpath(systemSettingsDir(i));
      QFile::remove(systemSettingsPath(i));
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i)
      QFile::remove(systemSettingsPath(i));
  }
  // A file edited by an administrator: replaced whole, so that its stamp moves even within a second.
  static void writeSystem(int index, const QByteArray &json) {
    const QString path = systemSettingsPath(index);
    QFile::remove(path);
    writeAllBytes(path, json);
  }
};

const QByteArray kSystem = R"({
  "bs2-api-url": "https://10.0.0.5:443/api/",
  "bs2-api-ip": "10.0.0.5",
  "event_type_punches": "'4867'",
  "viewer-display-seconds": 30,
  "device_7": 1,
  "locked": ["bs2-api-url", "language"]
})";

} // namespace

TEST_F(SystemSettingsTest, UserValuesWinExceptTheLockedOnes) {
  writeSystem(1, kSystem);
  TAPIRegistry store(kTestFolder, true);
  store.WriteString(SettingsNames::ApiIp, u"192.0.2.1"_s);
  store.WriteString(SettingsNames::ApiUrl, u"http://192.0.2.1:80/api/"_s);
  store.WriteString(SettingsNames::Language, u"CAT"_s);
  store.WriteBool(device(u"8"), true);
  store.CloseKey();

  const ProgramSettings settings(kTestFolder);
  struct Case {
    QString name;
    QString text;
    TSettingOrigin origin;
    bool locked;
  };
  const Case cases[] = {
      {SettingsNames::ApiIp, u"192.0.2.1"_s, TSettingOrigin::User, false},
      {SettingsNames::ApiUrl, u"https://10.0.0.5:443/api/"_s, TSettingOrigin::Locked, false},
      {SettingsNames::EventTypePunches, u"'4867'"_s, TSettingOrigin::System, false},
      // Locked without a value of its own: the program's default, whatever the user stored.
      {SettingsNames::Language, QString(), TSettingOrigin::None, true},
      {SettingsNames::UserId, QString(), TSettingOrigin::None, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(settings.string(c.name), c.text);
    EXPECT_EQ(settings.origin(c.name), c.origin);
    EXPECT_EQ(settings.isLocked(c.name), c.locked || c.origin == TSettingOrigin::Locked);
  }
  EXPECT_EQ(settings.displaySeconds(), 30);
  EXPECT_EQ(settings.selectedDevices(), (QStringList{u"8"_s, u"7"_s})); // the user's first
  EXPECT_FALSE(settings.contains(SettingsNames::SystemLocked));         // the list is no value
  EXPECT_EQ(settings.systemLocation(), systemSettingsPath(1));
  EXPECT_TRUE(settings.systemFailure().isEmpty());
}

TEST_F(SystemSettingsTest, TheFirstFileAlongTheFoldersCountsAndChangesAreSeenAtTheNextLook) {
  ProgramSettings settings(kTestFolder);
  EXPECT_EQ(settings.displaySeconds(), 10);
  EXPECT_EQ(settings.origin(SettingsNames::ViewerDisplaySeconds), TSettingOrigin::None);
  writeSystem(1, R"({"viewer-display-seconds": 20})");
  EXPECT_EQ(settings.displaySeconds(), 20);
  writeSystem(0, R"({"viewer-display-seconds": 40})"); // earlier in $XDG_CONFIG_DIRS
  EXPECT_EQ(settings.displaySeconds(), 40);
  EXPECT_EQ(settings.systemLocation(), systemSettingsPath(0));
  writeSystem(0, R"({"viewer-display-seconds": 45})");
  EXPECT_EQ(settings.displaySeconds(), 45);
  QFile::remove(systemSettingsPath(0));
  EXPECT_EQ(settings.displaySeconds(), 20);
  // The user's own value over it; locked, the system's again.
  settings.setInteger(SettingsNames::ViewerDisplaySeconds, 5);
  EXPECT_EQ(settings.displaySeconds(), 5);
  writeSystem(1, R"({"viewer-display-seconds": 20, "locked": ["viewer-display-seconds"]})");
  EXPECT_EQ(settings.displaySeconds(), 20);
  QFile::remove(systemSettingsPath(1));
  EXPECT_EQ(settings.displaySeconds(), 5);
}

TEST_F(SystemSettingsTest, AWriteToALockedNameIsKeptInTheUsersStoreButTheLockHolds) {
  writeSystem(1, kSystem);
  ProgramSettings settings(kTestFolder);
  settings.setString(SettingsNames::ApiUrl, u"http://192.0.2.9:80/api/"_s);
  EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"https://10.0.0.5:443/api/"_s);
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, SettingsNames::ApiUrl), u"http://192.0.2.9:80/api/"_s);
  // Unlocked, the user's value comes back; removed, the system's default.
  writeSystem(1, R"({"bs2-api-url": "https://10.0.0.5:443/api/"})");
  EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"http://192.0.2.9:80/api/"_s);
  EXPECT_TRUE(settings.remove(SettingsNames::ApiUrl));
  EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"https://10.0.0.5:443/api/"_s);
  EXPECT_EQ(settings.origin(SettingsNames::ApiUrl), TSettingOrigin::System);
}

TEST_F(SystemSettingsTest, ABadSystemFileNeverStopsTheProgramAndSaysWhy) {
  struct Case {
    const char *what;
    QByteArray json;
  };
  const Case cases[] = {
      {"not JSON", "{ \"bs2-api-ip\": "},
      {"not an object", "[\"bs2-api-ip\"]"},
      {"a lock list that is no list", R"({"locked": "bs2-api-url"})"},
      {"a lock list of other things", R"({"locked": ["bs2-api-url", 7]})"},
  };
  TAPIRegistry::SetString(kTestFolder, SettingsNames::ApiIp, u"192.0.2.1"_s);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Broken at the start: the user's values alone.
    writeSystem(1, c.json);
    {
      const ProgramSettings settings(kTestFolder);
      EXPECT_EQ(settings.string(SettingsNames::ApiIp), u"192.0.2.1"_s);
      EXPECT_TRUE(settings.systemFailure().contains(systemSettingsPath(1)))
          << settings.systemFailure().toStdString();
    }
    // Broken later: what was read stays; mended, read again.
    writeSystem(1, kSystem);
    const ProgramSettings settings(kTestFolder);
    EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"https://10.0.0.5:443/api/"_s);
    writeSystem(1, c.json);
    EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"https://10.0.0.5:443/api/"_s);
    EXPECT_FALSE(settings.systemFailure().isEmpty());
    EXPECT_TRUE(settings.isLocked(SettingsNames::ApiUrl));
    writeSystem(1, R"({"bs2-api-url": "https://10.0.0.6:443/api/"})");
    EXPECT_EQ(settings.string(SettingsNames::ApiUrl), u"https://10.0.0.6:443/api/"_s);
    EXPECT_TRUE(settings.systemFailure().isEmpty());
  }
}
