// The window program's standard streams, with each redirected or not: console_host runs in a
// pseudo console and starts console_child (a window program) with files or nothing for its output
// and error. What the child writes must land in its file when redirected and on the console
// otherwise.
#include "PseudoConsole.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

const std::string kOut = "<out: caf\xc3\xa9 \xe2\x82\xac>";
const std::string kErr = "<err: caf\xc3\xa9 \xe2\x82\xac>";

std::wstring temporaryFile(const std::wstring &name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"vistrel-console-" + name + L".txt";
}

// The file's bytes, and removes it; nullopt when there is none.
std::optional<std::string> takeFile(const std::wstring &path) {
  std::optional<std::string> text;
  {
    std::ifstream file(path.c_str(), std::ios::binary);
    if (file) {
      text.emplace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
  }
  DeleteFileW(path.c_str());
  return text;
}

struct ChildRun {
  DWORD exitCode = 0;
  std::string console; // its text
  std::optional<std::string> out, err;
};

void runChild(bool redirectOut, bool redirectErr, bool console, ChildRun &run) {
  const std::wstring outPath = temporaryFile(L"out"), errPath = temporaryFile(L"err");
  DeleteFileW(outPath.c_str());
  DeleteFileW(errPath.c_str());
  PseudoConsole terminal(L"\"" + besideThisProgram(L"console_host.exe") + L"\" \"" +
                         besideThisProgram(L"console_child.exe") + L"\" \"" + (redirectOut ? outPath : L"-") +
                         L"\" \"" + (redirectErr ? errPath : L"-") + L"\"" +
                         (console ? L"" : L" --no-console"));
  ASSERT_TRUE(terminal.started());
  // All the child's output is in once the host's closing mark is.
  const bool complete = !console || terminal.waitForText("<host-end>", std::chrono::seconds(30));
  run.exitCode = terminal.finish(std::chrono::seconds(30));
  run.console = terminal.text();
  run.out = takeFile(outPath);
  run.err = takeFile(errPath);
  ASSERT_TRUE(complete) << "the host's closing mark never came: " << run.console;
}

bool shows(const std::string &console, const std::string &text) {
  return console.find(text) != std::string::npos;
}

} // namespace

TEST(ConsoleOutput, EachStreamGoesToItsRedirectionOrElseToTheStartingConsole) {
  struct Case {
    const char *label;
    bool redirectOut, redirectErr;
  };
  const Case cases[] = {
      {"nothing redirected", false, false},
      {"only output redirected", true, false},
      {"only error redirected", false, true},
      {"both redirected", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ChildRun run;
    runChild(c.redirectOut, c.redirectErr, true, run);
    if (HasFatalFailure()) {
      return;
    }
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, c.redirectOut ? std::optional<std::string>(kOut) : std::nullopt);
    EXPECT_EQ(run.err, c.redirectErr ? std::optional<std::string>(kErr) : std::nullopt);
    // Unicode on the console whatever its code page; nothing redirected shows there as well.
    EXPECT_EQ(shows(run.console, kOut), !c.redirectOut) << run.console;
    EXPECT_EQ(shows(run.console, kErr), !c.redirectErr) << run.console;
  }
}

TEST(ConsoleOutput, WithoutAStartingConsoleARedirectedStreamStillGetsItsText) {
  ChildRun run;
  runChild(true, false, false, run);
  if (HasFatalFailure()) {
    return;
  }
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.out, kOut);
  EXPECT_FALSE(shows(run.console, kErr)) << run.console;
}
