#include "vistrel-settings/ConsoleInputWin.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>

namespace passwordinput::console {

namespace {

// The console's input mode before echo went off, for the Ctrl+C handler as well.
DWORD g_before = 0;

BOOL WINAPI restoreOnBreak(DWORD) {
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_before);
  return FALSE; // then the default handler ends the process
}

void show(HANDLE output, const std::wstring &text) {
  DWORD written = 0;
  WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::optional<std::wstring> readLine(HANDLE input) {
  std::wstring line;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) {
      return line.empty() ? std::nullopt : std::optional<std::wstring>(line);
    }
    if (c == L'\n') {
      return line;
    }
    if (c != L'\r') {
      line += c;
    }
  }
}

} // namespace

bool inputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::vector<std::wstring> readHiddenLines(const std::vector<std::wstring> &prompts) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  GetConsoleMode(input, &g_before);
  SetConsoleCtrlHandler(restoreOnBreak, TRUE);
  SetConsoleMode(input, g_before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::vector<std::wstring> lines;
  for (const std::wstring &prompt : prompts) {
    show(output, prompt);
    const std::optional<std::wstring> line = readLine(input);
    show(output, L"\r\n");
    if (!line) {
      break;
    }
    lines.push_back(*line);
  }
  SetConsoleMode(input, g_before);
  SetConsoleCtrlHandler(restoreOnBreak, FALSE);
  return lines;
}

} // namespace passwordinput::console
