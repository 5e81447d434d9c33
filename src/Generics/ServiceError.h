#pragma once

#include <windows.h>

#include <exception>
#include <string>

// The service library's error: only a message, like the program's generic error, but free of Qt so
// the library builds with nothing but the Win32 API. Callers on the Qt side re-raise it unchanged.
class TServiceError : public std::exception {
public:
  explicit TServiceError(std::wstring message);

  const std::wstring &message() const noexcept { return m_message; }
  const char *what() const noexcept override { return m_utf8.c_str(); }

private:
  std::wstring m_message;
  std::string m_utf8;
};

// The operating system's error for `code`: its number and the system's text for it.
TServiceError SystemError(DWORD code);

// Raises the operating system's error for the calling thread's last error.
[[noreturn]] void RaiseLastSystemError();
