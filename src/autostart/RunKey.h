#pragma once

// The current user's Run key, HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run:
// the session starts each command line listed there at log-in, unless the user switched the entry
// off in Task Manager or the Settings app, which marks it under Explorer\StartupApproved\Run. Win32
// API only, no Qt. A failure gives its text (what, where, and the system's own words for why);
// success an empty text.

#include <optional>
#include <string>

namespace autostart::runkey {

// The two keys, under HKEY_CURRENT_USER. Tests point them at keys of their own.
struct Location {
  std::wstring run;
  std::wstring approved;
};
// Software\Microsoft\Windows\CurrentVersion\Run and ...\Explorer\StartupApproved\Run.
const Location &sessionStart();

struct Read {
  std::optional<std::wstring> value; // absent: no such value
  std::wstring error;
};

Read read(const std::wstring &name, const Location &where = sessionStart());
std::wstring write(const std::wstring &name, const std::wstring &commandLine,
                   const Location &where = sessionStart());
std::wstring remove(const std::wstring &name, const Location &where = sessionStart()); // none: no failure

// The entry's mark in StartupApproved\Run. No mark, or one the system did not write in its own form,
// leaves the entry on; Windows writes one when the user switches the entry on or off.
enum class Approval { Unmarked, Enabled, Disabled };
struct ApprovalRead {
  Approval approval = Approval::Unmarked;
  std::wstring error;
};
ApprovalRead approval(const std::wstring &name, const Location &where = sessionStart());

// On: the command line is listed and not switched off.
struct State {
  bool on = false;
  std::wstring error;
};
State state(const std::wstring &name, const Location &where = sessionStart());
// Lists the command line and clears a mark that switched it off, as Task Manager does.
std::wstring turnOn(const std::wstring &name, const std::wstring &commandLine,
                    const Location &where = sessionStart());
// Removes the command line and its mark.
std::wstring turnOff(const std::wstring &name, const Location &where = sessionStart());

// The command line that starts `program` with no arguments (quoted, as a path may hold blanks).
std::wstring commandLineOf(const std::wstring &program);

} // namespace autostart::runkey
