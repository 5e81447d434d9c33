#include "app/main/ConsoleOutput.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace startup {

namespace {

// A stream that is redirected (to a file, a pipe or a console of its own) already has somewhere to
// go. A window program started from a console without redirection has no handle at all.
bool hasSomewhereToGo(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void sendToConsole(DWORD stream, std::FILE *cStream) {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  SetStdHandle(stream, console);
  // The C stream too, for other writers. A C library that cannot reopen a stream it started
  // without a handle (Wine's) leaves it as it was; the writes below go through the handle.
  std::FILE *reopened = nullptr;
  freopen_s(&reopened, "CONOUT$", "w", cStream);
}

void writeTo(DWORD stream, std::FILE *cStream, std::string_view text) {
  std::fflush(cStream); // whatever went through the C stream first stays first
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) {
    return;
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(units, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    for (size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written,
                         nullptr) ||
          written == 0) {
        return;
      }
      done += written;
    }
    return;
  }
  for (size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

} // namespace

void useStartingConsole() {
  const bool output = !hasSomewhereToGo(STD_OUTPUT_HANDLE);
  const bool error = !hasSomewhereToGo(STD_ERROR_HANDLE);
  if (!output && !error) {
    return;
  }
  // Refused when the process has a console already: then that one is the starting console.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) {
    return;
  }
  if (output) {
    sendToConsole(STD_OUTPUT_HANDLE, stdout);
  }
  if (error) {
    sendToConsole(STD_ERROR_HANDLE, stderr);
  }
}

void writeStandardOutput(std::string_view utf8) { writeTo(STD_OUTPUT_HANDLE, stdout, utf8); }

void writeStandardError(std::string_view utf8) { writeTo(STD_ERROR_HANDLE, stderr, utf8); }

} // namespace startup
