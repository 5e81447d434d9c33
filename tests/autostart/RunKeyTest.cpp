// The current user's Run key under Wine: a command line written, read back, seen by the system's
// own registry calls, and removed; the mark Task Manager leaves in StartupApproved\Run; and the
// system's reasons when a key refuses this user.
#include "autostart/RunKey.h"
#include "core/SystemErrorText.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using autostart::runkey::Approval;
using autostart::runkey::Location;

const Location &kSystem = autostart::runkey::sessionStart();
const std::wstring kName = L"VistrelTest_Autostart";

// Straight from the system, independent of the code under test.
std::wstring systemValue() {
  wchar_t buffer[1024];
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kSystem.run.c_str(), kName.c_str(), RRF_RT_REG_SZ, nullptr, buffer,
                   &bytes) != ERROR_SUCCESS) {
    return L"<none>";
  }
  return buffer;
}

void setRaw(const std::wstring &key, const std::wstring &name, DWORD type, const std::vector<BYTE> &data) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(handle, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

// The mark's bytes as stored; empty when there is none.
std::vector<BYTE> rawMark() {
  std::vector<BYTE> data(64);
  DWORD bytes = static_cast<DWORD>(data.size());
  if (RegGetValueW(HKEY_CURRENT_USER, kSystem.approved.c_str(), kName.c_str(), RRF_RT_ANY, nullptr,
                   data.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  data.resize(bytes);
  return data;
}

void removeMark() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSystem.approved.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, kName.c_str());
    RegCloseKey(key);
  }
}

// An entry Task Manager switched off: flags 3 and the time it did so.
const std::vector<BYTE> kSwitchedOff = {0x03, 0, 0, 0, 0xd4, 0x0d, 0x43, 0x8d, 0xc8, 0x3b, 0xd9, 0x01};
const std::vector<BYTE> kSwitchedOn = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class RunKey : public testing::Test {
protected:
  void SetUp() override {
    autostart::runkey::remove(kName);
    removeMark();
  }
  void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(RunKey, WritesReadsAndRemovesTheProgramsCommandLine) {
  autostart::runkey::Read read = autostart::runkey::read(kName);
  EXPECT_EQ(read.error, L"");
  EXPECT_FALSE(read.value.has_value());
  EXPECT_EQ(autostart::runkey::remove(kName), L""); // nothing to remove: no failure

  const std::wstring commandLine =
      autostart::runkey::commandLineOf(L"C:\\Program Files\\Vistrel\\vistrel.exe");
  EXPECT_EQ(commandLine, L"\"C:\\Program Files\\Vistrel\\vistrel.exe\"");
  ASSERT_EQ(autostart::runkey::write(kName, commandLine), L"");
  EXPECT_EQ(systemValue(), commandLine);
  read = autostart::runkey::read(kName);
  EXPECT_EQ(read.error, L"");
  EXPECT_EQ(read.value, commandLine);

  ASSERT_EQ(autostart::runkey::write(kName, L"\"C:\\Vistrel\\vistrel.exe\""), L"");
  EXPECT_EQ(systemValue(), L"\"C:\\Vistrel\\vistrel.exe\"");

  EXPECT_EQ(autostart::runkey::remove(kName), L"");
  EXPECT_EQ(systemValue(), L"<none>");
  EXPECT_FALSE(autostart::runkey::read(kName).value.has_value());
}

TEST_F(RunKey, AValueThatIsNotTextIsAnError) {
  const DWORD number = 1;
  setRaw(kSystem.run, kName, REG_DWORD,
         std::vector<BYTE>(reinterpret_cast<const BYTE *>(&number),
                           reinterpret_cast<const BYTE *>(&number + 1)));
  const autostart::runkey::Read read = autostart::runkey::read(kName);
  EXPECT_FALSE(read.value.has_value());
  EXPECT_EQ(read.error, L"Cannot read HKEY_CURRENT_USER\\" + kSystem.run + L"\\" + kName +
                            L": it holds a non-text value");
  EXPECT_FALSE(autostart::runkey::state(kName).error.empty());
  EXPECT_EQ(autostart::runkey::remove(kName), L"");
}

TEST_F(RunKey, AnEntrySwitchedOffInTaskManagerCountsAsOff) {
  struct Case {
    const char *label;
    DWORD type;
    std::vector<BYTE> mark; // none: no value
    Approval approval;
    bool on;
  };
  const Case cases[] = {
      {"no mark", REG_NONE, {}, Approval::Unmarked, true},
      {"switched on", REG_BINARY, kSwitchedOn, Approval::Enabled, true},
      {"switched on, flags 6", REG_BINARY, {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Approval::Enabled, true},
      {"switched off", REG_BINARY, kSwitchedOff, Approval::Disabled, false},
      {"switched off, flags 7",
       REG_BINARY,
       {0x07, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
       Approval::Disabled,
       false},
      // Not the system's form: the entry stays on.
      {"a number", REG_DWORD, {3, 0, 0, 0}, Approval::Unmarked, true},
      {"empty", REG_BINARY, {}, Approval::Unmarked, true},
  };
  ASSERT_EQ(autostart::runkey::write(kName, L"\"C:\\Vistrel\\vistrel.exe\""), L"");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    removeMark();
    if (c.type != REG_NONE) {
      setRaw(kSystem.approved, kName, c.type, c.mark);
    }
    const autostart::runkey::ApprovalRead approval = autostart::runkey::approval(kName);
    EXPECT_EQ(approval.error, L"");
    EXPECT_EQ(approval.approval, c.approval);
    const autostart::runkey::State state = autostart::runkey::state(kName);
    EXPECT_EQ(state.error, L"");
    EXPECT_EQ(state.on, c.on);
  }
  // A mark without a listed command line: off.
  ASSERT_EQ(autostart::runkey::remove(kName), L"");
  setRaw(kSystem.approved, kName, REG_BINARY, kSwitchedOn);
  EXPECT_FALSE(autostart::runkey::state(kName).on);
}

TEST_F(RunKey, TurningOnSwitchesAnEntryOnAgainAndTurningOffLeavesNothing) {
  const std::wstring commandLine = L"\"C:\\Vistrel\\vistrel.exe\"";
  // No mark: none is made.
  ASSERT_EQ(autostart::runkey::turnOn(kName, commandLine), L"");
  EXPECT_EQ(systemValue(), commandLine);
  EXPECT_TRUE(rawMark().empty());
  EXPECT_TRUE(autostart::runkey::state(kName).on);

  // Switched off by the user: on again, with the mark Task Manager writes for it.
  setRaw(kSystem.approved, kName, REG_BINARY, kSwitchedOff);
  ASSERT_FALSE(autostart::runkey::state(kName).on);
  ASSERT_EQ(autostart::runkey::turnOn(kName, commandLine), L"");
  EXPECT_EQ(rawMark(), kSwitchedOn);
  EXPECT_TRUE(autostart::runkey::state(kName).on);

  ASSERT_EQ(autostart::runkey::turnOff(kName), L"");
  EXPECT_EQ(systemValue(), L"<none>");
  EXPECT_TRUE(rawMark().empty());
  EXPECT_FALSE(autostart::runkey::state(kName).on);
  EXPECT_EQ(autostart::runkey::turnOff(kName), L""); // nothing left to remove: no failure
}

// Keys of the test's own, whose access lists it can change without touching the session's.
class RefusingRunKey : public testing::Test {
protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    setRaw(where.run, L"other", REG_SZ, {0, 0});
    setRaw(where.approved, kName, REG_BINARY, kSwitchedOff);
  }
  void TearDown() override {
    allow(where.run, L"D:P(A;;KA;;;WD)");
    allow(where.approved, L"D:P(A;;KA;;;WD)");
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
  }
  static void allow(const std::wstring &key, const wchar_t *sddl) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC, &handle), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(handle);
  }
  static std::wstring denied() { return systemErrorReason(ERROR_ACCESS_DENIED); }

  static constexpr const wchar_t *kRoot = L"Software\\VistrelTest";
  const Location where{L"Software\\VistrelTest\\Run", L"Software\\VistrelTest\\StartupApproved\\Run"};
};

TEST_F(RefusingRunKey, EveryFailureNamesTheKeyAndTheSystemsReason) {
  const std::wstring run = L"HKEY_CURRENT_USER\\" + where.run;
  const std::wstring approved = L"HKEY_CURRENT_USER\\" + where.approved;

  allow(where.run, L"D:P(A;;KR;;;WD)"); // readable, not writable
  EXPECT_EQ(autostart::runkey::write(kName, L"x", where), L"Cannot open " + run + L": " + denied());
  EXPECT_EQ(autostart::runkey::turnOn(kName, L"x", where), L"Cannot open " + run + L": " + denied());
  EXPECT_EQ(autostart::runkey::remove(L"other", where), L"Cannot open " + run + L": " + denied());
  EXPECT_EQ(autostart::runkey::turnOff(L"other", where), L"Cannot open " + run + L": " + denied());
  EXPECT_EQ(autostart::runkey::read(L"other", where).error, L"");

  allow(where.run, L"D:P"); // nothing allowed, not even reading
  EXPECT_EQ(autostart::runkey::read(L"other", where).error, L"Cannot open " + run + L": " + denied());
  EXPECT_EQ(autostart::runkey::state(L"other", where).error, L"Cannot open " + run + L": " + denied());

  // The command line can be written, but the mark that switched it off cannot be cleared.
  allow(where.run, L"D:P(A;;KA;;;WD)");
  allow(where.approved, L"D:P(A;;KR;;;WD)");
  EXPECT_EQ(autostart::runkey::turnOn(kName, L"x", where), L"Cannot open " + approved + L": " + denied());
  EXPECT_FALSE(autostart::runkey::state(kName, where).on);
  allow(where.approved, L"D:P");
  EXPECT_EQ(autostart::runkey::state(kName, where).error, L"Cannot open " + approved + L": " + denied());
}
