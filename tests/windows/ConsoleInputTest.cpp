// The settings tool's password prompt on a Windows console: a pseudo console runs the prompt, the
// test types the password, and the console must not show it.
#include "PseudoConsole.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring resultFile() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"vistrel-console-input.txt";
}

// What the child wrote, and removes it.
std::wstring takeResult() {
  std::wstring text;
  {
    std::ifstream file(resultFile().c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    text.resize(bytes.size() / sizeof(wchar_t));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
              reinterpret_cast<char *>(text.data()));
  }
  DeleteFileW(resultFile().c_str());
  return text;
}

std::wstring childCommand(const wchar_t *option = L"") {
  return L"\"" + besideThisProgram(L"console_input_child.exe") + L"\" \"" + resultFile() + L"\"" + option;
}

} // namespace

TEST(ConsoleInput, ReadsEachLineWithoutEchoAndPutsTheConsolesModeBack) {
  takeResult();
  PseudoConsole terminal(childCommand());
  ASSERT_TRUE(terminal.started());
  // The console draws a prompt's closing blank as a cursor move: the words are what it shows.
  ASSERT_TRUE(terminal.waitForText("Password:", std::chrono::seconds(30))) << terminal.text();
  terminal.type("s3cr\xc3\xa9t-\xe2\x82\xac\r"); // UTF-8, whatever the console's code page
  ASSERT_TRUE(terminal.waitForText("Password again:", std::chrono::seconds(30))) << terminal.text();
  terminal.type("second\r");
  EXPECT_EQ(terminal.finish(std::chrono::seconds(30)), 0u);
  const std::string shown = terminal.text();
  EXPECT_EQ(shown.find("s3cr"), std::string::npos) << shown; // never echoed
  EXPECT_EQ(shown.find("second"), std::string::npos) << shown;
  EXPECT_EQ(takeResult(), L"console\n[s3cr\u00e9t-\u20ac]\n[second]\nmode restored");
}

TEST(ConsoleInput, APipeIsNotAConsole) {
  takeResult();
  PseudoConsole terminal(childCommand(L" --input-from-pipe"));
  ASSERT_TRUE(terminal.started());
  EXPECT_EQ(terminal.finish(std::chrono::seconds(30)), 0u);
  EXPECT_EQ(takeResult(), L"not a console");
}
