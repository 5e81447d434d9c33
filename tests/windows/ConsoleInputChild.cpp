// The settings tool's password prompt in a console: asks for two lines and writes what it read, and
// whether the console's mode came back, to the file named on its command line (UTF-16).
// Usage: console_input_child RESULT-FILE [--input-from-pipe]
#include "vistrel-settings/ConsoleInputWin.h"

#include <windows.h>

#include <fstream>
#include <string>

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) {
    return 100;
  }
  // A command prompt gives a program its console as standard input and error.
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, input);
  SetStdHandle(STD_ERROR_HANDLE, output);
  std::wstring result;
  if (argc > 2 && std::wstring(argv[2]) == L"--input-from-pipe") {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, nullptr, 0);
    SetStdHandle(STD_INPUT_HANDLE, readEnd);
    result = passwordinput::console::inputIsConsole() ? L"console" : L"not a console";
  } else {
    result = passwordinput::console::inputIsConsole() ? L"console\n" : L"not a console\n";
    DWORD before = 0;
    GetConsoleMode(input, &before);
    for (const std::wstring &line :
         passwordinput::console::readHiddenLines({L"Password: ", L"Password again: "})) {
      result += L"[" + line + L"]\n";
    }
    DWORD after = 0;
    GetConsoleMode(input, &after);
    result += after == before ? L"mode restored" : L"mode changed";
  }
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char *>(result.data()), static_cast<std::streamsize>(result.size() * 2));
  return 0;
}
