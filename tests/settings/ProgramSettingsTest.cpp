// The program's settings object: typed reads with their defaults, kept in memory and read again when
// the store changes underneath, writes through the store, and one failure policy.
#include "settings/ProgramSettings.h"
#include "SettingsTestSupport.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
  void SetUp() override { QFile::remove(settingsFilePath()); }
};

} // namespace

TEST_F(ProgramSettingsTest, ReadsEachKindWithItsDefault) {
  TAPIRegistry store(kTestFolder, true);
  store.WriteString(SettingsNames::EventTypePunches, u"'4865','4867'"_s);
  store.WriteInteger(SettingsNames::Width, 640);
  store.WriteBool(SettingsNames::device(u"101"), true);
  store.WriteBool(SettingsNames::device(u"102"), false);
  store.WriteString(SettingsNames::device(u"103"), u"yes"_s); // another kind: not a choice
  store.WriteBool(SettingsNames::device(u"104"), true);

  const ProgramSettings settings(kTestFolder);
  EXPECT_EQ(settings.acceptedPunches(), u"'4865','4867'"_s);
  EXPECT_EQ(settings.integer(SettingsNames::Width), 640);
  EXPECT_EQ(settings.integer(SettingsNames::Height), std::nullopt);
  EXPECT_EQ(settings.string(SettingsNames::Width), QString()); // an integer is no string
  EXPECT_EQ(settings.integer(SettingsNames::EventTypePunches), std::nullopt);
  EXPECT_EQ(settings.deviceSelected(u"101"), true);
  EXPECT_EQ(settings.deviceSelected(u"102"), false);
  EXPECT_EQ(settings.deviceSelected(u"103"), std::nullopt);
  EXPECT_EQ(settings.deviceSelected(u"105"), std::nullopt);
  EXPECT_EQ(settings.selectedDevices(), (QStringList{u"101"_s, u"104"_s}));
  EXPECT_TRUE(settings.autoReconnect()); // absent: on
  EXPECT_TRUE(settings.contains(SettingsNames::Width));
  EXPECT_FALSE(settings.contains(SettingsNames::Height));
  EXPECT_TRUE(settings.failure().isEmpty());
}

TEST_F(ProgramSettingsTest, AChangeByAnotherWriterIsSeenAtTheNextLook) {
  ProgramSettings settings(kTestFolder);
  EXPECT_EQ(settings.deviceSelected(u"101"), std::nullopt);
  // Another program (the settings tool) writes; several times within the same second.
  for (int i = 0; i < 5; ++i) {
    const bool selected = i % 2 == 0;
    TAPIRegistry::SetBool(kTestFolder, SettingsNames::device(u"101"), selected);
    EXPECT_EQ(settings.deviceSelected(u"101"), selected) << i;
  }
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::ViewerAutoReconnect, false);
  EXPECT_FALSE(settings.autoReconnect());
  TAPIRegistry::DelValue(kTestFolder, SettingsNames::ViewerAutoReconnect);
  EXPECT_TRUE(settings.autoReconnect());
}

TEST_F(ProgramSettingsTest, ItsOwnWritesGoToTheStoreAndAreReadAtOnce) {
  ProgramSettings settings(kTestFolder);
  settings.setString(SettingsNames::ApiIp, u"192.0.2.14"_s);
  settings.setInteger(SettingsNames::Left, -40);
  settings.setBool(SettingsNames::device(u"7"), true);
  EXPECT_EQ(settings.string(SettingsNames::ApiIp), u"192.0.2.14"_s);
  EXPECT_EQ(settings.integer(SettingsNames::Left), -40);
  EXPECT_EQ(settings.names(),
            (QStringList{SettingsNames::ApiIp, SettingsNames::Left, SettingsNames::device(u"7")}));
  // In the store for everyone else too.
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, SettingsNames::ApiIp), u"192.0.2.14"_s);
  EXPECT_EQ(TAPIRegistry::GetInteger(kTestFolder, SettingsNames::Left), -40);
  EXPECT_TRUE(settings.remove(SettingsNames::ApiIp));
  EXPECT_FALSE(settings.remove(SettingsNames::ApiIp));
  EXPECT_EQ(settings.string(SettingsNames::ApiIp), QString());
  EXPECT_FALSE(TAPIRegistry(kTestFolder, false).ValueExists(SettingsNames::ApiIp));
}

TEST_F(ProgramSettingsTest, AStoreThatCannotBeReadAgainKeepsTheValuesReadAndSaysWhy) {
  TAPIRegistry::SetString(kTestFolder, SettingsNames::EventTypePunches, u"'4867'"_s);
  ProgramSettings settings(kTestFolder);
  EXPECT_EQ(settings.acceptedPunches(), u"'4867'"_s);
  const QByteArray good = readAllBytes(settingsFilePath());
  writeAllBytes(settingsFilePath(), "{ not json");
  EXPECT_EQ(settings.acceptedPunches(), u"'4867'"_s); // nothing lost, nothing raised
  EXPECT_TRUE(settings.failure().contains(settingsFilePath())) << settings.failure().toStdString();
  // A write is refused rather than replacing a file that does not parse.
  EXPECT_THROW(settings.setString(SettingsNames::Language, u"ENG"_s), Exception);
  EXPECT_EQ(readAllBytes(settingsFilePath()), "{ not json");
  // Mended by hand: read again.
  writeAllBytes(settingsFilePath(), good);
  TAPIRegistry::SetString(kTestFolder, SettingsNames::EventTypePunches, u"'4865'"_s);
  EXPECT_EQ(settings.acceptedPunches(), u"'4865'"_s);
  EXPECT_TRUE(settings.failure().isEmpty());
}

TEST_F(ProgramSettingsTest, AStoreThatCannotBeOpenedRaisesAsTheRegistryDoes) {
  writeAllBytes(settingsFilePath(), "[1, 2]");
  try {
    ProgramSettings settings(kTestFolder);
    FAIL() << "opened";
  } catch (const Exception &e) {
    EXPECT_TRUE(
        e.message().startsWith(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\BS2_Vistrel ("_s))
        << e.message().toStdString();
  }
}

TEST_F(ProgramSettingsTest, BoundedNumbersFallBackToTheirDefaultWhenStoredBadly) {
  struct Case {
    const char *what;
    std::optional<int> number; // nullopt: stored as the string "30"
    bool absent;
    int displaySeconds;
  };
  const Case cases[] = {
      {"absent", std::nullopt, true, 10},    {"the lowest", 1, false, 1},
      {"the highest", 3600, false, 3600},    {"zero", 0, false, 10},
      {"negative", -5, false, 10},           {"over an hour", 3601, false, 10},
      {"a string", std::nullopt, false, 10},
  };
  ProgramSettings settings(kTestFolder);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.absent)
      settings.remove(SettingsNames::ViewerDisplaySeconds);
    else if (c.number)
      settings.setInteger(SettingsNames::ViewerDisplaySeconds, *c.number);
    else
      settings.setString(SettingsNames::ViewerDisplaySeconds, u"30"_s);
    EXPECT_EQ(settings.displaySeconds(), c.displaySeconds);
    EXPECT_EQ(settings.displaySeconds(), c.displaySeconds); // the second look the same
    EXPECT_EQ(settings.eventValues(u"101").displaySeconds, c.displaySeconds);
  }
  EXPECT_EQ(settings.recentCount(), 5);
  settings.setInteger(SettingsNames::ViewerRecentCount, 0); // hides the strip: a value, not a fault
  EXPECT_EQ(settings.recentCount(), 0);
  settings.setInteger(SettingsNames::ViewerRecentCount, 21);
  EXPECT_EQ(settings.recentCount(), 5);
}

TEST_F(ProgramSettingsTest, AlarmCodesAndTheViewerSwitches) {
  ProgramSettings settings(kTestFolder);
  EXPECT_FALSE(settings.alarmCodes().acceptsAny()); // absent: no alarm
  EXPECT_FALSE(settings.fullscreen());
  EXPECT_FALSE(settings.alarmSound());
  TAPIRegistry::SetString(kTestFolder, SettingsNames::EventTypeAlarms, u"'6401','20736'"_s);
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::ViewerFullscreen, true);
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::ViewerAlarmSound, true);
  EXPECT_EQ(settings.acceptedAlarms(), u"'6401','20736'"_s);
  EXPECT_TRUE(settings.alarmCodes().accepts(u"20736"));
  EXPECT_FALSE(settings.alarmCodes().accepts(u"2073"));
  EXPECT_TRUE(settings.fullscreen());
  EXPECT_TRUE(settings.alarmSound());
}

TEST_F(ProgramSettingsTest, AnEventsValuesAreTheOwnReadsAtOneLook) {
  ProgramSettings settings(kTestFolder);
  ProgramSettings::EventValues values = settings.eventValues(u"101");
  EXPECT_EQ(values.acceptedPunches, QString());
  EXPECT_EQ(values.acceptedAlarms, QString());
  EXPECT_EQ(values.deviceSelected, std::nullopt);
  EXPECT_TRUE(values.autoReconnect);
  EXPECT_EQ(values.displaySeconds, 10);
  // Another writer's values are seen at the next look, each as its own read gives it.
  TAPIRegistry::SetString(kTestFolder, SettingsNames::EventTypePunches, u"'4867'"_s);
  TAPIRegistry::SetString(kTestFolder, SettingsNames::EventTypeAlarms, u"'6401'"_s);
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::device(u"101"), false);
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::device(u"102"), true);
  TAPIRegistry::SetBool(kTestFolder, SettingsNames::ViewerAutoReconnect, false);
  TAPIRegistry::SetInteger(kTestFolder, SettingsNames::ViewerDisplaySeconds, 30);
  values = settings.eventValues(u"101");
  EXPECT_EQ(values.acceptedPunches, settings.acceptedPunches());
  EXPECT_EQ(values.acceptedPunches, u"'4867'"_s);
  EXPECT_EQ(values.acceptedAlarms, u"'6401'"_s);
  EXPECT_EQ(values.deviceSelected, false);
  EXPECT_EQ(settings.eventValues(u"102").deviceSelected, true);
  EXPECT_EQ(settings.eventValues(u"103").deviceSelected, std::nullopt);
  EXPECT_FALSE(values.autoReconnect);
  EXPECT_EQ(values.displaySeconds, 30);
}
