#include "Generics/ScTool.h"

#include "Generics/ServiceError.h"
#include "core/SystemErrorText.h"

#include <shellapi.h>

namespace {

// How often the tool's exit code is looked at.
constexpr DWORD kPollMs = 50;

class TProcessHandle {
public:
  explicit TProcessHandle(HANDLE handle) : m_handle(handle) {}
  ~TProcessHandle() { CloseHandle(m_handle); }
  TProcessHandle(const TProcessHandle &) = delete;
  TProcessHandle &operator=(const TProcessHandle &) = delete;
  HANDLE get() const { return m_handle; }

private:
  HANDLE m_handle;
};

} // namespace

void RunScTool(TServiceApplication &application, const std::wstring &tool, const std::wstring &parameters) {
  const std::wstring command = tool + parameters;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No message box of the shell's own on a failure: the log says why.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = nullptr;
  info.lpFile = tool.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    application.Log(L"Starting " + command + L" failed: " + systemErrorReason(GetLastError()));
    return;
  }
  if (info.hProcess == nullptr) {
    application.Log(L"Started " + command + L" without a process to wait for");
    return;
  }
  TProcessHandle process(info.hProcess);
  const bool onMainThread = application.OnMainThread();
  for (;;) {
    if (onMainThread) {
      application.ProcessMessages();
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) {
      RaiseLastSystemError();
    }
    if (exitCode != STILL_ACTIVE) {
      // The tool's exit code is a system error code.
      if (exitCode != 0) {
        application.Log(command + L" ended with exit code " + std::to_wstring(exitCode) + L": " +
                        systemErrorReason(exitCode));
      }
      return;
    }
    if (application.Terminated()) {
      application.Log(L"Stopped waiting for " + command + L": the program is closing");
      return;
    }
    WaitForSingleObject(process.get(), kPollMs);
  }
}
