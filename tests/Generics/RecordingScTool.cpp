// Stands in for the system's "sc.exe" in the command-line test: records the command line it was
// started with (UTF-16, as the system passes it) in sc-command-line.txt beside itself, and ends with
// the exit code in VISTREL_RECORDING_SC_EXIT (0 without it), as the real tool ends with a system
// error code.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

int wmain() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, length);
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"sc-command-line.txt";
  const wchar_t *commandLine = GetCommandLineW();
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 2;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, commandLine, static_cast<DWORD>(std::wcslen(commandLine) * sizeof(wchar_t)),
                            &written, nullptr);
  CloseHandle(file);
  if (!ok) {
    return 3;
  }
  const wchar_t *exitCode = _wgetenv(L"VISTREL_RECORDING_SC_EXIT");
  return exitCode != nullptr ? static_cast<int>(std::wcstoul(exitCode, nullptr, 10)) : 0;
}
