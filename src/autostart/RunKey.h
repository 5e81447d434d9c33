#pragma once

// The current user's Run key, HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run:
// the session starts each command line listed there at log-in. Win32 API only, no Qt. A failure
// gives its text and the system's error code; success an empty text.

#include <optional>
#include <string>

namespace autostart::runkey {

struct Read {
  std::optional<std::wstring> value; // absent: no such value
  std::wstring error;
};

Read read(const std::wstring &name);
std::wstring write(const std::wstring &name, const std::wstring &commandLine);
std::wstring remove(const std::wstring &name); // no such value is no failure

// The command line that starts `program` with no arguments (quoted, as a path may hold blanks).
std::wstring commandLineOf(const std::wstring &program);

} // namespace autostart::runkey
