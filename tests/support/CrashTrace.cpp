#include "support/CrashTrace.h"

#if defined(__SANITIZE_ADDRESS__)

void InstallCrashTrace() {} // the sanitizer's own report is fuller

#else

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

void writeText(const char *text) {
  // Nothing to do about a failed write while the program dies.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

struct FatalSignal {
  int number;
  const char *name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};

const char *signalName(int signal) {
  for (const FatalSignal &fatal : kFatalSignals)
    if (fatal.number == signal)
      return fatal.name;
  return "a fatal signal";
}

void traceAndDie(int signal) {
  // Only async-signal-safe calls: backtrace was called once beforehand, so it allocates nothing now.
  writeText("\n*** ");
  writeText(signalName(signal));
  writeText(", the stack:\n");
  void *frames[64];
  const int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  // The handler was reset on entry: the signal now ends the program as it would have.
  ::raise(signal);
}

} // namespace

void InstallCrashTrace() {
  void *warmUp[1];
  backtrace(warmUp, 1); // loads the unwinder now, not inside the handler
  struct sigaction action {};
  action.sa_handler = traceAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const FatalSignal &fatal : kFatalSignals)
    sigaction(fatal.number, &action, nullptr);
}

#endif
