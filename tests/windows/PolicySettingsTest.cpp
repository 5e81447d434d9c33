// The system-wide settings on Windows against the real (Wine) registry: the machine's policy key,
// read only, under the current user's own key, with the user's values winning except the locked ones.
#include "settings/SettingsLayers.h"
#include "settings/SystemSettings.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

const std::u16string kLocked = u"locked";

// A folder of its own for each test, under both roots, removed afterwards.
class PolicySettings : public testing::Test {
protected:
  void SetUp() override {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    folder = u"VistrelTest_" + std::u16string(test.begin(), test.end());
    policyPath = u"SOFTWARE\\Policies\\PELMAR\\" + folder;
    userPath = u"SYSTEM\\CurrentControlSet\\Services\\" + folder;
    TearDown();
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(policyPath));
    RegDeleteTreeW(HKEY_CURRENT_USER, wide(userPath));
  }

  // What an administrator's policy writes, straight to the registry.
  void policySet(const std::u16string &name, DWORD type, const void *data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(policyPath), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, wide(name), 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void policyString(const std::u16string &name, const std::u16string &text) const {
    policySet(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  void policyNumber(const std::u16string &name, DWORD number) const {
    policySet(name, REG_DWORD, &number, sizeof(number));
  }
  // Items each ended by a terminator, and one more at the end.
  void policyList(const std::u16string &name, const std::vector<std::u16string> &items) const {
    std::u16string data;
    for (const std::u16string &item : items)
      data += item + u'\0';
    data += u'\0';
    policySet(name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(char16_t)));
  }

  std::unique_ptr<TSystemSettingsSource> source() const { return OpenSystemSettings(folder, kLocked); }

  std::u16string folder;
  std::u16string policyPath;
  std::u16string userPath;
};

const TSettingsEntry *find(const std::vector<TSettingsEntry> &entries, const std::u16string &name) {
  const auto it =
      std::find_if(entries.begin(), entries.end(), [&](const TSettingsEntry &e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

} // namespace

TEST_F(PolicySettings, NoPolicyKeyIsNoFailureAndNamesWhereItIsLookedFor) {
  auto system = source();
  const TSettingsRead<TSystemSettings> read = system->read();
  EXPECT_EQ(read.status, TSettingsStatus::Ok);
  EXPECT_TRUE(read.value.values.empty());
  EXPECT_TRUE(read.value.where.empty());
  EXPECT_EQ(system->location(), u"HKEY_LOCAL_MACHINE\\" + policyPath);
}

TEST_F(PolicySettings, ReadsEachKindAndTheLockedNames) {
  policyString(u"bs2-api-url", u"https://10.0.0.5:443/api/");
  policyNumber(u"viewer-display-seconds", 30);
  const BYTE binary[] = {1, 2, 3};
  policySet(u"odd", REG_BINARY, binary, sizeof(binary));
  policyList(kLocked, {u"bs2-api-url", u"language"});

  const TSettingsRead<TSystemSettings> read = source()->read();
  ASSERT_EQ(read.status, TSettingsStatus::Ok) << std::string(read.detail.begin(), read.detail.end());
  EXPECT_EQ(read.value.where, u"HKEY_LOCAL_MACHINE\\" + policyPath);
  EXPECT_EQ(read.value.locked, (std::vector<std::u16string>{u"bs2-api-url", u"language"}));
  EXPECT_EQ(find(read.value.values, kLocked), nullptr); // the list is no value
  const TSettingsEntry *url = find(read.value.values, u"bs2-api-url");
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->kind, TSettingsEntry::Kind::String);
  EXPECT_EQ(url->text, u"https://10.0.0.5:443/api/");
  const TSettingsEntry *seconds = find(read.value.values, u"viewer-display-seconds");
  ASSERT_NE(seconds, nullptr);
  EXPECT_EQ(seconds->kind, TSettingsEntry::Kind::Integer);
  EXPECT_EQ(seconds->number, 30);
  const TSettingsEntry *odd = find(read.value.values, u"odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->kind, TSettingsEntry::Kind::Other);
}

TEST_F(PolicySettings, TheLockedNamesMayBeOneStringAndNeverAnotherKind) {
  policyString(kLocked, u"bs2-api-url, language;bs2-api-ip  ");
  TSettingsRead<TSystemSettings> read = source()->read();
  ASSERT_EQ(read.status, TSettingsStatus::Ok);
  EXPECT_EQ(read.value.locked, (std::vector<std::u16string>{u"bs2-api-url", u"language", u"bs2-api-ip"}));

  policyNumber(kLocked, 1);
  read = source()->read();
  EXPECT_EQ(read.status, TSettingsStatus::Failed);
  EXPECT_NE(read.detail.find(u"HKEY_LOCAL_MACHINE\\" + policyPath), std::u16string::npos);
}

TEST_F(PolicySettings, UserValuesWinExceptTheLockedOnes) {
  policyString(u"bs2-api-url", u"https://10.0.0.5:443/api/");
  policyString(u"bs2-api-ip", u"10.0.0.5");
  policyString(u"event_type_punches", u"'4867'");
  policyList(kLocked, {u"bs2-api-url", u"language"});
  TSettingsOpenResult user = OpenSettingsBackend(TRegistryRoot::CurrentUser, folder, true);
  ASSERT_NE(user.backend, nullptr);
  ASSERT_EQ(user.backend->writeString(u"bs2-api-url", u"http://192.0.2.1:80/api/").status,
            TSettingsStatus::Ok);
  ASSERT_EQ(user.backend->writeString(u"bs2-api-ip", u"192.0.2.1").status, TSettingsStatus::Ok);
  ASSERT_EQ(user.backend->writeString(u"language", u"CAT").status, TSettingsStatus::Ok);
  ASSERT_EQ(user.backend->writeInteger(u"Width", 640).status, TSettingsStatus::Ok);

  const TSettingsRead<TSystemSettings> system = source()->read();
  ASSERT_EQ(system.status, TSettingsStatus::Ok);
  const TSettingsRead<std::vector<TSettingsEntry>> mine = user.backend->entries();
  ASSERT_EQ(mine.status, TSettingsStatus::Ok);
  const std::vector<TLayeredEntry> layered = layerSettings(mine.value, system.value);

  struct Case {
    std::u16string name;
    bool present;
    std::u16string text;
    TSettingOrigin origin;
  };
  const Case cases[] = {
      {u"bs2-api-url", true, u"https://10.0.0.5:443/api/", TSettingOrigin::Locked},
      {u"bs2-api-ip", true, u"192.0.2.1", TSettingOrigin::User},
      {u"event_type_punches", true, u"'4867'", TSettingOrigin::System},
      {u"language", false, {}, TSettingOrigin::None}, // locked to the program's default
      {u"Width", true, {}, TSettingOrigin::User},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const auto it = std::find_if(layered.begin(), layered.end(),
                                 [&](const TLayeredEntry &e) { return e.entry.name == c.name; });
    ASSERT_EQ(it != layered.end(), c.present);
    if (!c.present)
      continue;
    EXPECT_EQ(it->origin, c.origin);
    if (it->entry.kind == TSettingsEntry::Kind::String)
      EXPECT_EQ(it->entry.text, c.text);
    else
      EXPECT_EQ(it->entry.number, 640);
  }
  EXPECT_EQ(layered.size(), 4u);
}

TEST_F(PolicySettings, APolicyThatComesOrGoesWhileTheProgramRunsIsSeen) {
  auto system = source();
  const std::u16string none = system->changeStamp();
  EXPECT_EQ(system->changeStamp(), none); // nothing changed, nothing to read

  policyString(u"bs2-api-ip", u"10.0.0.5");
  const std::u16string added = system->changeStamp();
  EXPECT_NE(added, none);
  TSettingsRead<TSystemSettings> read = system->read();
  ASSERT_EQ(read.status, TSettingsStatus::Ok);
  ASSERT_NE(find(read.value.values, u"bs2-api-ip"), nullptr);

  policyString(u"bs2-api-ip", u"10.0.0.6"); // another value: the key's count stays, its time moves
  EXPECT_NE(system->changeStamp(), added);
  read = system->read();
  ASSERT_EQ(read.status, TSettingsStatus::Ok);
  EXPECT_EQ(find(read.value.values, u"bs2-api-ip")->text, u"10.0.0.6");

  // Removed, as Group Policy does when the policy goes: no values, and no failure.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(policyPath)), ERROR_SUCCESS);
  EXPECT_EQ(system->changeStamp(), none);
  read = system->read();
  EXPECT_EQ(read.status, TSettingsStatus::Ok);
  EXPECT_TRUE(read.value.values.empty());
  EXPECT_TRUE(read.value.where.empty());
}

TEST_F(PolicySettings, APolicyKeyThatRefusesThisUserNamesTheKeyAndTheSystemsReason) {
  policyString(u"bs2-api-ip", u"10.0.0.5");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(policyPath), 0, WRITE_DAC | KEY_WOW64_64KEY, &key),
            ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Nobody may read it.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KW;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
  LocalFree(descriptor);

  const TSettingsRead<TSystemSettings> read = source()->read();
  EXPECT_EQ(read.status, TSettingsStatus::Failed);
  EXPECT_EQ(read.detail.rfind(u"HKEY_LOCAL_MACHINE\\" + policyPath + u": ", 0), 0u)
      << std::string(read.detail.begin(), read.detail.end());

  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS); // removable again
  LocalFree(descriptor);
  RegCloseKey(key);
}
