// Runs inside the console test's pseudo console and starts the window program from there, as a
// command prompt does: each of its standard output and error either a file (redirected) or none.
// Usage: console_host CHILD OUT-FILE|- ERR-FILE|- [--no-console]
// With --no-console it leaves its console first, so the child finds none to attach to. Otherwise it
// writes <host-end> to its console once the child has ended, so the test knows all output is in.
#include <windows.h>

#include <string>

namespace {

HANDLE redirectTo(const std::wstring &path) {
  if (path == L"-") {
    return nullptr;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc < 4) {
    return 100;
  }
  const bool console = !(argc > 4 && std::wstring(argv[4]) == L"--no-console");
  if (!console) {
    FreeConsole();
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = redirectTo(argv[2]);
  startup.hStdError = redirectTo(argv[3]);
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  PROCESS_INFORMATION process{};
  // A window program never shares its starter's console (DETACHED_PROCESS says so for Wine, which
  // would otherwise let it): it has to attach to it.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return 101;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD exitCode = 102;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (HANDLE file : {startup.hStdOutput, startup.hStdError}) {
    if (file != nullptr) {
      CloseHandle(file);
    }
  }
  if (console) {
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    WriteConsoleW(output, L"<host-end>", 10, &written, nullptr);
    CloseHandle(output);
  }
  return static_cast<int>(exitCode);
}
