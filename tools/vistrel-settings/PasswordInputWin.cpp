#include "vistrel-settings/PasswordInput.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>

namespace passwordinput {

namespace {

// The console's input mode before echo went off, for the Ctrl+C handler as well.
DWORD g_before = 0;

BOOL WINAPI restoreOnBreak(DWORD) {
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_before);
  return FALSE; // then the default handler ends the process
}

void show(HANDLE output, const QString &text) {
  DWORD written = 0;
  WriteConsoleW(output, reinterpret_cast<const wchar_t *>(text.utf16()), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

// Read as UTF-16, so that every character arrives whatever the console's code page.
std::optional<QString> readLine(HANDLE input) {
  QString line;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0)
      return line.isEmpty() ? std::nullopt : std::optional<QString>(line);
    if (c == L'\n')
      return line;
    if (c != L'\r')
      line += QChar(static_cast<char16_t>(c));
  }
}

} // namespace

bool inputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

QStringList readHiddenLines(const QStringList &prompts) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  GetConsoleMode(input, &g_before);
  SetConsoleCtrlHandler(restoreOnBreak, TRUE);
  SetConsoleMode(input, g_before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  QStringList lines;
  for (const QString &prompt : prompts) {
    show(output, prompt);
    const std::optional<QString> line = readLine(input);
    show(output, QStringLiteral("\r\n"));
    if (!line)
      break;
    lines.append(*line);
  }
  SetConsoleMode(input, g_before);
  SetConsoleCtrlHandler(restoreOnBreak, FALSE);
  return lines;
}

} // namespace passwordinput
