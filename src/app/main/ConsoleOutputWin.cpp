#include "app/main/ConsoleOutput.h"

#include <windows.h>

#include <cstdio>

namespace startup {

void useStartingConsole() {
  // Output that is redirected (to a file or a pipe) already has somewhere to go.
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
    return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::FILE *ignored = nullptr;
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
  }
}

} // namespace startup
