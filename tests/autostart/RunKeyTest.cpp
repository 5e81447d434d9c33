// The current user's Run key under Wine: a command line written, read back, seen by the system's
// own registry calls, and removed.
#include "autostart/RunKey.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kName = L"VistrelTest_Autostart";

// Straight from the system, independent of the code under test.
std::wstring systemValue() {
  wchar_t buffer[1024];
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kName.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
      ERROR_SUCCESS) {
    return L"<none>";
  }
  return buffer;
}

} // namespace

TEST(RunKey, WritesReadsAndRemovesTheProgramsCommandLine) {
  autostart::runkey::remove(kName);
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

TEST(RunKey, AValueThatIsNotTextIsAnError) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 1;
  RegSetValueExW(key, kName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), sizeof number);
  RegCloseKey(key);
  const autostart::runkey::Read read = autostart::runkey::read(kName);
  EXPECT_FALSE(read.value.has_value());
  EXPECT_NE(read.error.find(L"non-text"), std::wstring::npos);
  EXPECT_EQ(autostart::runkey::remove(kName), L"");
}
