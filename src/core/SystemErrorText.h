#pragma once

// The operating system's own words for a Windows error code (FormatMessageW), for messages that
// name the cause of a failure. Win32 API only, no Qt.

#include <string>

// The system's text for `code` without its closing line break; empty when the system has none.
std::wstring systemErrorText(unsigned long code);

// The system's text, or "error <code>" when it has none: never empty.
std::wstring systemErrorReason(unsigned long code);
