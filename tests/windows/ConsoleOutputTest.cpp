// The window program's standard streams, with each redirected or not: the test makes a pseudo
// console (what a terminal window gives a command prompt), runs console_host in it, and the host
// starts console_child (a window program) with files or nothing for its output and error. What the
// child writes must land in its file when redirected and on the console otherwise.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

const std::string kOut = "<out: caf\xc3\xa9 \xe2\x82\xac>";
const std::string kErr = "<err: caf\xc3\xa9 \xe2\x82\xac>";
const std::string kHostEnd = "<host-end>";

std::wstring besideThisProgram(const std::wstring &name) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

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

// The console's output without its control sequences (cursor moves, colours, title): the text.
std::string withoutControlSequences(const std::string &vt) {
  std::string text;
  for (size_t i = 0; i < vt.size(); ++i) {
    if (vt[i] != '\x1b') {
      if (vt[i] != '\r' && vt[i] != '\n') {
        text += vt[i];
      }
      continue;
    }
    if (i + 1 < vt.size() && vt[i + 1] == '[') { // CSI: parameters up to a final byte @ to ~
      i += 2;
      while (i < vt.size() && !(vt[i] >= '@' && vt[i] <= '~')) {
        ++i;
      }
    } else if (i + 1 < vt.size() && vt[i + 1] == ']') { // OSC: up to BEL or ESC backslash
      i += 2;
      while (i < vt.size() && vt[i] != '\a' && !(vt[i] == '\x1b' && i + 1 < vt.size() && vt[i + 1] == '\\')) {
        ++i;
      }
      if (i < vt.size() && vt[i] == '\x1b') {
        ++i;
      }
    } else {
      ++i; // a two-byte sequence
    }
  }
  return text;
}

// Everything a pseudo console writes, collected on a thread of its own.
class ConsoleReader {
public:
  explicit ConsoleReader(HANDLE pipe) : m_pipe(pipe), m_thread([this] { run(); }) {}
  ~ConsoleReader() {
    if (m_thread.joinable()) {
      m_thread.join();
    }
    CloseHandle(m_pipe);
  }
  ConsoleReader(const ConsoleReader &) = delete;
  ConsoleReader &operator=(const ConsoleReader &) = delete;

  bool waitForText(const std::string &text, std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(
        lock, limit, [&] { return withoutControlSequences(m_output).find(text) != std::string::npos; });
  }
  // Once the pipe has closed.
  std::string all() {
    m_thread.join();
    return m_output;
  }

private:
  void run() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(m_pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      std::lock_guard lock(m_mutex);
      m_output.append(buffer, got);
      m_changed.notify_all();
    }
  }

  HANDLE m_pipe;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_output;
  std::thread m_thread;
};

struct ChildRun {
  DWORD exitCode = 0;
  std::string console; // its text, without control sequences
  std::optional<std::string> out, err;
};

// Runs the host in a new pseudo console; a failure to set it up fails the test.
void runChild(bool redirectOut, bool redirectErr, bool console, ChildRun &run) {
  const std::wstring outPath = temporaryFile(L"out"), errPath = temporaryFile(L"err");
  DeleteFileW(outPath.c_str());
  DeleteFileW(errPath.c_str());

  HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&inputRead, &inputWrite, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&outputRead, &outputWrite, nullptr, 0));
  HPCON pseudoConsole = nullptr;
  ASSERT_EQ(CreatePseudoConsole(COORD{200, 30}, inputRead, outputWrite, 0, &pseudoConsole), S_OK);
  CloseHandle(inputRead); // the console holds its own copies
  CloseHandle(outputWrite);
  ConsoleReader reader(outputRead);

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string attributes(size, '\0');
  auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
  ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, pseudoConsole,
                                        sizeof pseudoConsole, nullptr, nullptr));
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;
  std::wstring commandLine = L"\"" + besideThisProgram(L"console_host.exe") + L"\" \"" +
                             besideThisProgram(L"console_child.exe") + L"\" \"" +
                             (redirectOut ? outPath : L"-") + L"\" \"" + (redirectErr ? errPath : L"-") +
                             L"\"" + (console ? L"" : L" --no-console");
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                             EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &process))
      << GetLastError();
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(process.hProcess, 1);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // All the child's output is in once the host's closing mark is.
  const bool complete = !console || reader.waitForText(kHostEnd, std::chrono::seconds(30));
  ClosePseudoConsole(pseudoConsole);
  CloseHandle(inputWrite);
  DeleteProcThreadAttributeList(list);
  run.console = withoutControlSequences(reader.all());
  run.out = takeFile(outPath);
  run.err = takeFile(errPath);
  ASSERT_TRUE(ended) << "the host did not end";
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
