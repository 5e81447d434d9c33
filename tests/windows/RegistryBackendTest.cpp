// The settings store's Windows backend against the real (Wine) registry of the current user.
#include "core/SystemErrorText.h"
#include "settings/SettingsBackend.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

// A settings folder of its own for each test, removed with everything in it afterwards.
class RegistryBackend : public testing::Test {
protected:
  void SetUp() override {
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    folder = u"VistrelTest_" + std::u16string(test.begin(), test.end());
    keyPath = u"SYSTEM\\CurrentControlSet\\Services\\" + folder;
    RegDeleteTreeW(HKEY_CURRENT_USER, wide(keyPath));
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, wide(keyPath)); }

  std::unique_ptr<TSettingsBackend> open(bool canCreate = true) {
    TSettingsOpenResult result = OpenSettingsBackend(TRegistryRoot::CurrentUser, folder, canCreate);
    return std::move(result.backend);
  }

  // Replaces the key's access list with one given in the system's own notation (SDDL).
  void setAccess(const wchar_t *sddl) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, wide(keyPath), 0, WRITE_DAC, &key), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(key);
  }

  // What a failure's detail says: the key's full name and the system's text for the code.
  std::u16string detailFor(LONG code) const {
    const std::wstring reason = systemErrorReason(static_cast<unsigned long>(code));
    return u"HKEY_CURRENT_USER\\" + keyPath + u": " + std::u16string(reason.begin(), reason.end());
  }

  bool keyExists() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(keyPath), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  // Straight registry access, independent of the backend.
  void rawSet(const std::u16string &name, DWORD type, const void *data, DWORD size) const {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, wide(keyPath), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, wide(name), 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  struct RawValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  RawValue rawGet(const std::u16string &name) const {
    RawValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(keyPath), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return value;
    }
    DWORD size = 0;
    if (RegQueryValueExW(key, wide(name), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
      value.data.resize(size);
      value.present =
          RegQueryValueExW(key, wide(name), nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
  }

  std::u16string folder;
  std::u16string keyPath;
};

std::vector<BYTE> bytesOf(const void *data, size_t size) {
  const BYTE *begin = static_cast<const BYTE *>(data);
  return std::vector<BYTE>(begin, begin + size);
}

} // namespace

TEST_F(RegistryBackend, CreatesTheKeyUnderServicesOfTheCurrentUserOnFirstUse) {
  EXPECT_FALSE(keyExists());
  const TSettingsOpenResult missing = OpenSettingsBackend(TRegistryRoot::CurrentUser, folder, false);
  EXPECT_EQ(missing.backend, nullptr);
  EXPECT_EQ(missing.detail, detailFor(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(keyExists());

  auto store = open(true);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(keyExists());
  // A new folder is empty: strings are absent, nothing exists.
  EXPECT_EQ(store->readString(u"bs2-api-ip").status, TSettingsStatus::Absent);
  EXPECT_EQ(store->readInteger(u"Left").status, TSettingsStatus::Absent);
  EXPECT_FALSE(store->valueExists(u"Left").value);

  // Once there, opening without creation works too.
  EXPECT_NE(open(false), nullptr);
}

TEST_F(RegistryBackend, StoresStringsAsTextAndIntegersAsDwords) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  struct StringCase {
    std::u16string name, value;
  };
  const StringCase strings[] = {
      {u"bs2-api-url", u"https://127.0.0.1:443/api/"},
      {u"empty", u""},
      {u"unicode", u"Caf\u00e9 \u65e5\u672c \U0001F600"},
      {u"event_type_punches", u"'4867','4102'"},
  };
  for (const StringCase &c : strings) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    ASSERT_EQ(store->writeString(c.name, c.value).status, TSettingsStatus::Ok);
    const RawValue raw = rawGet(c.name);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    const std::u16string terminated = c.value + u'\0';
    EXPECT_EQ(raw.data, bytesOf(terminated.data(), terminated.size() * sizeof(char16_t)));
    const auto read = store->readString(c.name);
    EXPECT_EQ(read.status, TSettingsStatus::Ok);
    EXPECT_EQ(read.value, c.value);
  }

  // Booleans are the integers 1 and 0; the store above reads any value not 0 as true.
  const std::int32_t integers[] = {0, 1, 2, -1, 472, INT_MIN, INT_MAX};
  for (std::int32_t value : integers) {
    SCOPED_TRACE(value);
    ASSERT_EQ(store->writeInteger(u"Width", value).status, TSettingsStatus::Ok);
    const RawValue raw = rawGet(u"Width");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
    const DWORD dword = static_cast<DWORD>(value);
    EXPECT_EQ(raw.data, bytesOf(&dword, sizeof dword));
    const auto read = store->readInteger(u"Width");
    EXPECT_EQ(read.status, TSettingsStatus::Ok);
    EXPECT_EQ(read.value, value);
  }
}

TEST_F(RegistryBackend, ReadsValuesWrittenByOthers) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  const DWORD two = 2;
  rawSet(u"device_7", REG_DWORD, &two, sizeof two);
  EXPECT_EQ(store->readInteger(u"device_7").value, 2);

  // Text written without its terminator, or with one in the middle, reads up to the end or the first.
  const char16_t unterminated[] = {u'a', u'b', u'c'};
  rawSet(u"bare", REG_SZ, unterminated, sizeof unterminated);
  EXPECT_EQ(store->readString(u"bare").value, u"abc");
  const char16_t inner[] = {u'x', u'\0', u'y', u'\0'};
  rawSet(u"inner", REG_SZ, inner, sizeof inner);
  EXPECT_EQ(store->readString(u"inner").value, u"x");

  // A second instance sees what the first wrote, and the other way round.
  auto other = open();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(store->writeString(u"version", u"V.1.2.3").status, TSettingsStatus::Ok);
  EXPECT_EQ(other->readString(u"version").value, u"V.1.2.3");
  ASSERT_EQ(other->writeInteger(u"Top", 5).status, TSettingsStatus::Ok);
  EXPECT_EQ(store->readInteger(u"Top").value, 5);
}

TEST_F(RegistryBackend, ReportsValuesOfAnotherKind) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  const std::u16string text = u"12";
  const unsigned long long qword = 12;
  const BYTE binary[] = {12, 0, 0, 0};
  const char16_t multi[] = {u'a', u'\0', u'b', u'\0', u'\0'};
  const DWORD dword = 12;
  rawSet(u"text", REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  rawSet(u"qword", REG_QWORD, &qword, sizeof qword);
  rawSet(u"binary", REG_BINARY, binary, sizeof binary);
  rawSet(u"multi", REG_MULTI_SZ, multi, sizeof multi);
  rawSet(u"dword", REG_DWORD, &dword, sizeof dword);
  struct Case {
    std::u16string name;
    bool asInteger;
  };
  const Case cases[] = {
      {u"text", true},   {u"qword", true},  {u"binary", true},  {u"multi", true},
      {u"dword", false}, {u"qword", false}, {u"binary", false}, {u"multi", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()) + (c.asInteger ? " as integer" : " as string"));
    const TSettingsStatus status =
        c.asInteger ? store->readInteger(c.name).status : store->readString(c.name).status;
    EXPECT_EQ(status, TSettingsStatus::OtherKind);
    EXPECT_TRUE(store->valueExists(c.name).value);
  }
  // A wrong-kind read changes nothing; a write of the other kind replaces the value.
  EXPECT_EQ(rawGet(u"text").type, static_cast<DWORD>(REG_SZ));
  ASSERT_EQ(store->writeInteger(u"text", 3).status, TSettingsStatus::Ok);
  EXPECT_EQ(store->readInteger(u"text").value, 3);
}

TEST_F(RegistryBackend, DeletesValuesAndToleratesAbsentOnes) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->writeString(u"bs2-userid", u"admin").status, TSettingsStatus::Ok);
  ASSERT_EQ(store->writeInteger(u"Height", 586).status, TSettingsStatus::Ok);

  const auto deleted = store->deleteValue(u"bs2-userid");
  EXPECT_EQ(deleted.status, TSettingsStatus::Ok);
  EXPECT_TRUE(deleted.value);
  EXPECT_FALSE(rawGet(u"bs2-userid").present);
  EXPECT_EQ(store->readString(u"bs2-userid").status, TSettingsStatus::Absent);
  EXPECT_FALSE(store->valueExists(u"bs2-userid").value);

  const auto again = store->deleteValue(u"bs2-userid");
  EXPECT_EQ(again.status, TSettingsStatus::Ok);
  EXPECT_FALSE(again.value);
  // Only the named value goes.
  EXPECT_EQ(store->readInteger(u"Height").value, 586);
}

TEST_F(RegistryBackend, NamesEveryValueOnceWhateverItsKind) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  const auto empty = store->valueNames();
  EXPECT_EQ(empty.status, TSettingsStatus::Ok);
  EXPECT_TRUE(empty.value.empty());

  ASSERT_EQ(store->writeString(u"bs2-api-ip", u"192.0.2.14").status, TSettingsStatus::Ok);
  ASSERT_EQ(store->writeInteger(u"Left", -4).status, TSettingsStatus::Ok);
  const BYTE binary[] = {1, 2, 3};
  rawSet(u"written-by-someone-else", REG_BINARY, binary, sizeof(binary));
  // A name longer than any before it, so that the walk needs the key's longest-name size.
  const std::u16string longName = u"device_" + std::u16string(200, u'9');
  ASSERT_EQ(store->writeInteger(longName, 1).status, TSettingsStatus::Ok);

  auto names = store->valueNames();
  ASSERT_EQ(names.status, TSettingsStatus::Ok);
  std::sort(names.value.begin(), names.value.end()); // the registry's order is its own
  const std::vector<std::u16string> expected = {u"Left", u"bs2-api-ip", longName, u"written-by-someone-else"};
  EXPECT_EQ(names.value, expected);
}

TEST_F(RegistryBackend, AKeyThatRefusesThisUserNamesTheKeyAndTheSystemsReason) {
  ASSERT_NE(open(true), nullptr);
  // Read-only for everyone: opening it for reading and writing is refused, whoever runs the program.
  setAccess(L"D:P(A;;KR;;;WD)");
  const TSettingsOpenResult refused = OpenSettingsBackend(TRegistryRoot::CurrentUser, folder, true);
  EXPECT_EQ(refused.backend, nullptr);
  EXPECT_EQ(refused.detail, detailFor(ERROR_ACCESS_DENIED));
  EXPECT_NE(systemErrorText(ERROR_ACCESS_DENIED), L""); // the system's words, not only a number

  setAccess(L"D:P(A;;KA;;;WD)"); // full control again: the fixture removes the key
  EXPECT_NE(open(false), nullptr);
}

TEST_F(RegistryBackend, AKeyDeletedWhileOpenFailsEveryOperationWithTheKeyAndTheReason) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->writeString(u"bs2-userid", u"admin").status, TSettingsStatus::Ok);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, wide(keyPath)), ERROR_SUCCESS);

  const std::u16string expected = detailFor(ERROR_KEY_DELETED);
  struct Case {
    const char *operation;
    TSettingsOutcome outcome;
  };
  const Case cases[] = {
      {"writeString", store->writeString(u"bs2-userid", u"other")},
      {"writeInteger", store->writeInteger(u"Left", 1)},
      {"readString", store->readString(u"bs2-userid")},
      {"readInteger", store->readInteger(u"Left")},
      {"deleteValue", store->deleteValue(u"bs2-userid")},
      {"valueExists", store->valueExists(u"bs2-userid")},
      {"valueNames", store->valueNames()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(c.outcome.status, TSettingsStatus::Failed);
    EXPECT_EQ(c.outcome.detail, expected);
  }
}
