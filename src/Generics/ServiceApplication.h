#pragma once

#include <windows.h>

#include <string>

// What the service library needs from the program while it waits for "sc.exe": a way to keep the
// user interface responsive, to learn that the program is closing, and a log for what the tool did
// that the library does not raise (a refused launch, a failing tool). The thread that creates the
// object is taken as the program's main thread; messages are processed only there.
class TServiceApplication {
public:
  virtual ~TServiceApplication() = default;
  TServiceApplication(const TServiceApplication &) = delete;
  TServiceApplication &operator=(const TServiceApplication &) = delete;

  // Handles the user-interface events that are pending, without waiting for more.
  virtual void ProcessMessages() = 0;
  // True once the program is shutting down.
  virtual bool Terminated() const = 0;
  // One line for the program's log; called on the thread that runs the tool.
  virtual void Log(const std::wstring &line) = 0;

  bool OnMainThread() const { return GetCurrentThreadId() == m_mainThread; }

protected:
  TServiceApplication() : m_mainThread(GetCurrentThreadId()) {}

private:
  DWORD m_mainThread;
};
