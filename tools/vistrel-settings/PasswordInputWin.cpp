#include "vistrel-settings/PasswordInput.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

namespace passwordinput {

bool inputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<QString> readHiddenLine(const QString &prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteConsoleW(output, reinterpret_cast<const wchar_t *>(prompt.utf16()), static_cast<DWORD>(prompt.size()),
                &written, nullptr);
  DWORD before = 0;
  GetConsoleMode(input, &before);
  SetConsoleMode(input, before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  // Read as UTF-16 so that every character arrives whatever the console's code page.
  QString line;
  bool ended = false;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) {
      ended = true;
      break;
    }
    if (c == L'\n')
      break;
    if (c != L'\r')
      line += QChar(static_cast<char16_t>(c));
  }
  SetConsoleMode(input, before);
  WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
  if (ended && line.isEmpty())
    return std::nullopt;
  return line;
}

} // namespace passwordinput
