#include "Generics/ScTool.h"

#include "Generics/ServiceError.h"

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
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = nullptr;
  info.lpFile = tool.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) {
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
    if (exitCode != STILL_ACTIVE || application.Terminated()) {
      return;
    }
    WaitForSingleObject(process.get(), kPollMs);
  }
}
