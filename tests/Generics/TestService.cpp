// A Windows service whose behaviour the tests choose on its command line:
//   vistrel_test_service.exe [mode [log file]]
// Modes: simple (default: runs, accepts stop), pausable (also pause and continue), nostop (accepts
// no control), stuckstart / stuckstop (stay pending with a constant check point), slowstart /
// slowstop (pending, advancing the check point), zerohint (start pending with wait hint 0 for 1 s).
// Every control received is appended to the log file as "control N"; the start as "start <mode>".
// Whatever the mode, setting the event "Global\vistrel_test_service_quit_<process id>" makes it
// report stopped and end, and it does so by itself after kLifetimeMs, so a test can never leave
// one running.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kLifetimeMs = 60000;
// The hints are the caller's whole wait between two looks, so they leave a loaded two-core machine
// wide room: a step that comes late must not look like a service that stopped reacting.
// A slow transition advances every step, ten steps to a hint, for two hints in all.
constexpr DWORD kStepMs = 100;
constexpr DWORD kSlowSteps = 20;
constexpr DWORD kSlowHintMs = 1000;
// A stuck one holds its check point: its hint is long enough that a caller's one wait and two
// differ by more than a loaded machine's delays.
constexpr DWORD kStuckHintMs = 5000;
// A well-behaved one reports its end from the main thread right after the handler.
constexpr DWORD kQuickHintMs = 1000;

std::string g_mode = "simple";
std::string g_log;
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stopEvent = nullptr;
HANDLE g_pauseEvent = nullptr;
HANDLE g_continueEvent = nullptr;
HANDLE g_quitEvent = nullptr;

void log(const std::string &line) {
  if (g_log.empty()) {
    return;
  }
  if (FILE *file = std::fopen(g_log.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

bool is(const char *mode) { return g_mode == mode; }

DWORD remaining(DWORD deadline) {
  const DWORD now = GetTickCount();
  return static_cast<LONG>(deadline - now) > 0 ? deadline - now : 0;
}

DWORD acceptedControls() {
  if (is("nostop")) {
    return 0;
  }
  if (is("pausable")) {
    return SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
  }
  return SERVICE_ACCEPT_STOP;
}

void report(DWORD state, DWORD checkPoint = 0, DWORD waitHint = 0) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING ||
                       state == SERVICE_PAUSE_PENDING || state == SERVICE_CONTINUE_PENDING;
  g_status.dwControlsAccepted = pending || state == SERVICE_STOPPED ? 0 : acceptedControls();
  g_status.dwWin32ExitCode = NO_ERROR;
  g_status.dwCheckPoint = checkPoint;
  g_status.dwWaitHint = waitHint;
  SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI handler(DWORD control, DWORD, void *, void *) {
  log("control " + std::to_string(control));
  // Like a well-behaved service, the pending state is reported before the handler returns, so the
  // caller's first look already sees it.
  switch (control) {
  case SERVICE_CONTROL_STOP:
    report(SERVICE_STOP_PENDING, 1,
           is("slowstop") ? kSlowHintMs : (is("stuckstop") ? kStuckHintMs : kQuickHintMs));
    SetEvent(g_stopEvent);
    return NO_ERROR;
  case SERVICE_CONTROL_PAUSE:
    report(SERVICE_PAUSE_PENDING, 1, kQuickHintMs);
    SetEvent(g_pauseEvent);
    return NO_ERROR;
  case SERVICE_CONTROL_CONTINUE:
    report(SERVICE_CONTINUE_PENDING, 1, kQuickHintMs);
    SetEvent(g_continueEvent);
    return NO_ERROR;
  case SERVICE_CONTROL_INTERROGATE:
    return NO_ERROR;
  default:
    return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// Reports `state` pending, advancing the check point kSlowSteps times when `advance`, else holding it
// until the test or the lifetime ends it. Returns false when it was ended.
bool pendingThen(DWORD state, bool advance, DWORD deadline) {
  if (!advance) {
    report(state, 1, kStuckHintMs);
    WaitForSingleObject(g_quitEvent, remaining(deadline));
    return false;
  }
  for (DWORD step = 1; step <= kSlowSteps; ++step) {
    report(state, step, kSlowHintMs);
    Sleep(kStepMs);
  }
  return true;
}

void WINAPI serviceMain(DWORD, wchar_t **) {
  g_statusHandle = RegisterServiceCtrlHandlerExW(L"", handler, nullptr);
  if (g_statusHandle == nullptr) {
    return;
  }
  const DWORD deadline = GetTickCount() + kLifetimeMs;
  log("start " + g_mode);
  bool started = true;
  if (is("stuckstart")) {
    started = pendingThen(SERVICE_START_PENDING, false, deadline);
  } else if (is("slowstart")) {
    started = pendingThen(SERVICE_START_PENDING, true, deadline);
  } else if (is("zerohint")) {
    report(SERVICE_START_PENDING, 1, 0);
    Sleep(1000);
  }
  if (started) {
    report(SERVICE_RUNNING);
    HANDLE events[] = {g_stopEvent, g_pauseEvent, g_continueEvent, g_quitEvent};
    DWORD which = WAIT_TIMEOUT;
    for (;;) {
      which = WaitForMultipleObjects(4, events, FALSE, remaining(deadline));
      if (which == WAIT_OBJECT_0 + 1) {
        report(SERVICE_PAUSED);
      } else if (which == WAIT_OBJECT_0 + 2) {
        report(SERVICE_RUNNING);
      } else {
        break;
      }
    }
    const bool stopControl = which == WAIT_OBJECT_0;
    if (stopControl && is("stuckstop")) {
      pendingThen(SERVICE_STOP_PENDING, false, deadline);
    } else if (stopControl && is("slowstop")) {
      pendingThen(SERVICE_STOP_PENDING, true, deadline);
    }
  }
  log("stopped");
  report(SERVICE_STOPPED);
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1) {
    g_mode = argv[1];
  }
  if (argc > 2) {
    g_log = argv[2];
  }
  g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_pauseEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_continueEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const std::wstring quitName =
      L"Global\\vistrel_test_service_quit_" + std::to_wstring(GetCurrentProcessId());
  g_quitEvent = CreateEventW(nullptr, TRUE, FALSE, quitName.c_str());
  wchar_t name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, serviceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
