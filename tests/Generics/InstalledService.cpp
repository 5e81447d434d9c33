#include "InstalledService.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// The service writes its log through an ANSI path: keep the file name ASCII.
std::wstring asciiFileName(const std::wstring &name) {
  std::wstring out;
  for (wchar_t c : name) {
    out.push_back(c < 128 ? c : L'_');
  }
  return out;
}

[[noreturn]] void fail(const char *what) {
  throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
}

} // namespace

std::wstring TestServicePath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"vistrel_test_service.exe";
}

TInstalledService::TInstalledService(std::wstring name, const std::string &mode,
                                     const std::wstring &dependsOn)
    : m_name(std::move(name)) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  m_logPath = std::wstring(temp) + asciiFileName(m_name) + L".log";
  DeleteFileW(m_logPath.c_str());
  m_commandLine = L"\"" + TestServicePath() + L"\" " + std::wstring(mode.begin(), mode.end()) + L" \"" +
                  m_logPath + L"\"";
  m_manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (m_manager == nullptr) {
    fail("OpenSCManager");
  }
  // A double-zero-terminated list of the services this one needs.
  std::wstring dependencies = dependsOn.empty() ? std::wstring() : dependsOn + L'\0';
  const std::wstring display = DisplayName();
  m_service = CreateServiceW(m_manager, m_name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                             SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                             m_commandLine.c_str(), nullptr, nullptr,
                             dependencies.empty() ? nullptr : dependencies.c_str(), nullptr, nullptr);
  if (m_service == nullptr) {
    CloseServiceHandle(m_manager);
    fail("CreateService");
  }
}

TInstalledService::~TInstalledService() {
  SERVICE_STATUS status = Status();
  SERVICE_STATUS ignored;
  const bool stopped =
      status.dwCurrentState == SERVICE_STOPPED ||
      ((status.dwControlsAccepted & SERVICE_ACCEPT_STOP) &&
       ControlService(m_service, SERVICE_CONTROL_STOP, &ignored) && WaitForState(SERVICE_STOPPED, 5000));
  if (!stopped) {
    // A service that refuses to stop is told to quit through its own event, or else ended.
    SERVICE_STATUS_PROCESS process{};
    DWORD needed = 0;
    if (QueryServiceStatusEx(m_service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE *>(&process),
                             sizeof process, &needed) &&
        process.dwProcessId != 0) {
      const std::wstring quitName =
          L"Global\\vistrel_test_service_quit_" + std::to_wstring(process.dwProcessId);
      if (HANDLE quit = OpenEventW(EVENT_MODIFY_STATE, FALSE, quitName.c_str())) {
        SetEvent(quit);
        CloseHandle(quit);
      }
      if (!WaitForState(SERVICE_STOPPED, 5000)) {
        if (HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, process.dwProcessId)) {
          TerminateProcess(handle, 1);
          CloseHandle(handle);
        }
      }
    }
  }
  DeleteService(m_service);
  CloseServiceHandle(m_service);
  CloseServiceHandle(m_manager);
  DeleteFileW(m_logPath.c_str());
}

SERVICE_STATUS TInstalledService::Status() const {
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(m_service, &status)) {
    fail("QueryServiceStatus");
  }
  return status;
}

DWORD TInstalledService::StartType() const {
  DWORD needed = 0;
  QueryServiceConfigW(m_service, nullptr, 0, &needed);
  std::vector<QUERY_SERVICE_CONFIGW> buffer(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
  if (!QueryServiceConfigW(m_service, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof buffer[0]),
                           &needed)) {
    fail("QueryServiceConfig");
  }
  return buffer[0].dwStartType;
}

void TInstalledService::StartWithoutWaiting() const {
  if (!StartServiceW(m_service, 0, nullptr)) {
    fail("StartService");
  }
}

DWORD TInstalledService::RawDependentCount() const {
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumDependentServicesW(m_service, SERVICE_STATE_ALL, nullptr, 0, &needed, &count)) {
    return 0;
  }
  std::vector<ENUM_SERVICE_STATUSW> buffer(needed / sizeof(ENUM_SERVICE_STATUSW) + 1);
  if (!EnumDependentServicesW(m_service, SERVICE_STATE_ALL, buffer.data(),
                              static_cast<DWORD>(buffer.size() * sizeof buffer[0]), &needed, &count)) {
    fail("EnumDependentServices");
  }
  return count;
}

bool TInstalledService::WaitForState(DWORD state, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    SERVICE_STATUS status{};
    if (QueryServiceStatus(m_service, &status) && status.dwCurrentState == state) {
      return true;
    }
    if (GetTickCount() - start >= timeoutMs) {
      return false;
    }
    Sleep(20);
  }
}

std::vector<std::string> TInstalledService::Log() const {
  std::vector<std::string> lines;
  FILE *file = _wfopen(m_logPath.c_str(), L"r");
  if (file == nullptr) {
    return lines;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.pop_back();
    }
    lines.push_back(line);
  }
  std::fclose(file);
  return lines;
}

bool TInstalledService::LogHas(const std::string &line) const {
  const std::vector<std::string> lines = Log();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
