#include "Generics/ServiceInfo.h"

#include "Generics/ServiceError.h"
#include "Generics/ServiceManager.h"

#include <cstddef>
#include <vector>

// Keeps a service handle open for one operation. An operation that runs inside another finds the
// outer one's handle open and leaves it to the outer one to close.
class THandleScope {
public:
  THandleScope(TServiceInfo &service, DWORD access)
      : m_service(service), m_owns(service.AcquireHandle(access)) {}
  ~THandleScope() {
    if (m_owns) {
      m_service.ReleaseHandle();
    }
  }
  THandleScope(const THandleScope &) = delete;
  THandleScope &operator=(const THandleScope &) = delete;

private:
  TServiceInfo &m_service;
  bool m_owns;
};

namespace {

constexpr DWORD kDefaultWaitMs = 5000;

} // namespace

TServiceInfo::TServiceInfo(TServiceManager &manager, int index, std::wstring serviceName,
                           std::wstring displayName, const SERVICE_STATUS &status)
    : FIndex(index), FServiceManager(manager), FServiceStatus(status), FServiceName(std::move(serviceName)),
      FDisplayName(std::move(displayName)) {}

TServiceInfo::~TServiceInfo() { ReleaseHandle(); }

bool TServiceInfo::AcquireHandle(DWORD access) {
  if (FHandle != nullptr) {
    return false;
  }
  FHandle = OpenServiceW(FServiceManager.Handle(), FServiceName.c_str(), access);
  if (FHandle == nullptr) {
    RaiseLastSystemError();
  }
  return true;
}

void TServiceInfo::ReleaseHandle() {
  if (FHandle != nullptr) {
    CloseServiceHandle(FHandle);
    FHandle = nullptr;
  }
}

void TServiceInfo::Query() {
  THandleScope scope(*this, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status;
  if (!QueryServiceStatus(FHandle, &status)) {
    RaiseLastSystemError();
  }
  FServiceStatus = status;
}

TServiceState TServiceInfo::State() {
  if (FLive) {
    Query();
  }
  const DWORD code = FServiceStatus.dwCurrentState;
  if (code < SERVICE_STOPPED || code > SERVICE_PAUSED) {
    throw TServiceError(L"Service State unknown");
  }
  return static_cast<TServiceState>(code - SERVICE_STOPPED);
}

TServiceAccepts TServiceInfo::Accepts() {
  if (FLive) {
    Query();
  }
  TServiceAccepts accepts;
  const DWORD bits = FServiceStatus.dwControlsAccepted;
  if (bits & SERVICE_ACCEPT_STOP) {
    accepts.include(TServiceAccept::saStop);
  }
  if (bits & SERVICE_ACCEPT_PAUSE_CONTINUE) {
    accepts.include(TServiceAccept::saPauseContinue);
  }
  if (bits & SERVICE_ACCEPT_SHUTDOWN) {
    accepts.include(TServiceAccept::saShutdown);
  }
  return accepts;
}

void TServiceInfo::WaitFor(DWORD state) {
  Query();
  while (FServiceStatus.dwCurrentState != state) {
    const DWORD checkPoint = FServiceStatus.dwCheckPoint;
    Sleep(FServiceStatus.dwWaitHint != 0 ? FServiceStatus.dwWaitHint : kDefaultWaitMs);
    Query();
    if (FServiceStatus.dwCurrentState == state) {
      break;
    }
    if (FServiceStatus.dwCheckPoint == checkPoint) {
      throw TServiceError(L"Service did not react within timeframe given");
    }
  }
}

void TServiceInfo::ServiceStart(bool wait) {
  THandleScope scope(*this, SERVICE_START | SERVICE_QUERY_STATUS);
  if (!StartServiceW(FHandle, 0, nullptr)) {
    RaiseLastSystemError();
  }
  if (wait) {
    WaitFor(SERVICE_RUNNING);
  }
}

void TServiceInfo::SendControl(DWORD access, TServiceAccept needed, const wchar_t *refusal, DWORD control,
                               DWORD target, bool wait) {
  THandleScope scope(*this, access | SERVICE_QUERY_STATUS);
  if (!Accepts().contains(needed)) {
    throw TServiceError(refusal);
  }
  // The status that comes back with the control is not kept: the wait reads its own.
  SERVICE_STATUS ignored;
  if (!ControlService(FHandle, control, &ignored)) {
    RaiseLastSystemError();
  }
  if (wait) {
    WaitFor(target);
  }
}

void TServiceInfo::ServiceStop(bool wait) {
  SendControl(SERVICE_STOP, TServiceAccept::saStop, L"Service cannot be Stopped", SERVICE_CONTROL_STOP,
              SERVICE_STOPPED, wait);
}

void TServiceInfo::ServicePause(bool wait) {
  SendControl(SERVICE_PAUSE_CONTINUE, TServiceAccept::saPauseContinue, L"Service cannot be paused",
              SERVICE_CONTROL_PAUSE, SERVICE_PAUSED, wait);
}

void TServiceInfo::ServiceContinue(bool wait) {
  SendControl(SERVICE_PAUSE_CONTINUE, TServiceAccept::saPauseContinue, L"Service cannot be continued",
              SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING, wait);
}

void TServiceInfo::SetState(TServiceState state) {
  if (!FLive) {
    Query();
  }
  switch (State()) {
  case TServiceState::ssStartPending:
  case TServiceState::ssContinuePending:
    WaitFor(SERVICE_RUNNING);
    break;
  case TServiceState::ssStopPending:
    WaitFor(SERVICE_STOPPED);
    break;
  case TServiceState::ssPausePending:
    WaitFor(SERVICE_PAUSED);
    break;
  default:
    break;
  }
  const TServiceState current = State();
  switch (state) {
  case TServiceState::ssStopped:
    if (current != TServiceState::ssStopped) {
      ServiceStop(true);
    }
    break;
  case TServiceState::ssRunning:
    if (current == TServiceState::ssStopped) {
      ServiceStart(true);
    } else if (current == TServiceState::ssPaused) {
      ServiceContinue(true);
    }
    break;
  case TServiceState::ssPaused:
    if (current == TServiceState::ssStopped) {
      ServiceStart(true);
      try {
        ServicePause(true);
      } catch (const TServiceError &) {
        ServiceStop(true);
        throw;
      }
    } else if (current == TServiceState::ssRunning) {
      ServicePause(true);
    }
    break;
  default:
    throw TServiceError(L"Cannot set a transitional state in TServiceInfo.");
  }
}

void TServiceInfo::QueryConfig() {
  THandleScope scope(*this, SERVICE_QUERY_CONFIG);
  DWORD needed = 0;
  if (QueryServiceConfigW(FHandle, nullptr, 0, &needed)) {
    throw TServiceError(L"Assertion failed: the service configuration fitted in an empty buffer");
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    RaiseLastSystemError();
  }
  // Allocated by new, so aligned for the record at its start.
  std::vector<std::byte> buffer(needed);
  auto *config = reinterpret_cast<QUERY_SERVICE_CONFIGW *>(buffer.data());
  if (!QueryServiceConfigW(FHandle, config, needed, &needed)) {
    RaiseLastSystemError();
  }
  if ((config->dwServiceType & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS)) == 0) {
    throw TServiceError(
        L"Assertion failed: the service is neither an own-process nor a shared-process service");
  }
  FOwnProcess = (config->dwServiceType & SERVICE_WIN32) == SERVICE_WIN32_OWN_PROCESS;
  FInteractive = (config->dwServiceType & SERVICE_INTERACTIVE_PROCESS) != 0;
  switch (config->dwStartType) {
  case SERVICE_AUTO_START:
    FStartType = TServiceStartup::ssAutomatic;
    break;
  case SERVICE_DEMAND_START:
    FStartType = TServiceStartup::ssManual;
    break;
  case SERVICE_DISABLED:
    FStartType = TServiceStartup::ssDisabled;
    break;
  default:
    throw TServiceError(L"Service Start Type unknown");
  }
  FBinaryPath = config->lpBinaryPathName != nullptr ? config->lpBinaryPathName : L"";
  FUserName = config->lpServiceStartName != nullptr ? config->lpServiceStartName : L"";
  FConfigQueried = true;
}

void TServiceInfo::ReadConfigWhenNeeded() {
  if (FLive || !FConfigQueried) {
    QueryConfig();
  }
}

bool TServiceInfo::OwnProcess() {
  ReadConfigWhenNeeded();
  return FOwnProcess;
}

bool TServiceInfo::Interactive() {
  ReadConfigWhenNeeded();
  return FInteractive;
}

TServiceStartup TServiceInfo::StartType() {
  ReadConfigWhenNeeded();
  return FStartType;
}

const std::wstring &TServiceInfo::BinaryPath() {
  ReadConfigWhenNeeded();
  return FBinaryPath;
}

void TServiceInfo::SetStartType(TServiceStartup startType) {
  QueryConfig();
  if (startType == FStartType) {
    return;
  }
  static constexpr DWORD codes[] = {SERVICE_AUTO_START, SERVICE_DEMAND_START, SERVICE_DISABLED};
  FServiceManager.Lock();
  try {
    THandleScope scope(*this, SERVICE_CHANGE_CONFIG);
    if (!ChangeServiceConfigW(FHandle, SERVICE_NO_CHANGE, codes[static_cast<int>(startType)],
                              SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr)) {
      RaiseLastSystemError();
    }
    FStartType = startType;
  } catch (...) {
    try {
      FServiceManager.Unlock();
    } catch (const TServiceError &) {
      // The change's own error is the one to report.
    }
    throw;
  }
  FServiceManager.Unlock();
}

void TServiceInfo::SearchDependents() {
  FDependents.clear();
  THandleScope scope(*this, SERVICE_ENUMERATE_DEPENDENTS);
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumDependentServicesW(FHandle, SERVICE_STATE_ALL, nullptr, 0, &needed, &count)) {
    FDependentsSearched = true;
    return;
  }
  if (GetLastError() != ERROR_MORE_DATA) {
    RaiseLastSystemError();
  }
  std::vector<std::byte> buffer(needed);
  auto *records = reinterpret_cast<ENUM_SERVICE_STATUSW *>(buffer.data());
  if (!EnumDependentServicesW(FHandle, SERVICE_STATE_ALL, records, needed, &needed, &count)) {
    RaiseLastSystemError();
  }
  for (DWORD i = 0; i < count; ++i) {
    FDependents.push_back(&FServiceManager.GetServiceByName(records[i].lpServiceName));
  }
  FDependentsSearched = true;
}

int TServiceInfo::DependentCount() {
  if (!FDependentsSearched) {
    SearchDependents();
  }
  return static_cast<int>(FDependents.size());
}

TServiceInfo &TServiceInfo::GetDependent(int index) {
  if (!FDependentsSearched) {
    SearchDependents();
  }
  if (index < 0 || index >= static_cast<int>(FDependents.size())) {
    throw TServiceError(L"Index out of bounds");
  }
  return *FDependents[static_cast<size_t>(index)];
}
