#include "Generics/ServiceManager.h"

#include "Generics/ScTool.h"

#include <cstddef>

namespace {

wchar_t foldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool equalFoldingAscii(const std::wstring &a, const std::wstring &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// The tool's command line is split on blanks and double quotes: a value that holds a double quote,
// or ends in a backslash that would escape the closing one, would change which parameters it sees.
void requireQuotable(const std::wstring &value, const wchar_t *what) {
  if (value.find(L'"') != std::wstring::npos || (!value.empty() && value.back() == L'\\')) {
    throw TServiceError(std::wstring(what) + L" must not contain a double quote nor end in a backslash");
  }
}

void requireServiceName(const std::wstring &name) {
  if (name.empty() || name.find_first_of(L" \t\"/\\") != std::wstring::npos) {
    throw TServiceError(L"Service name must be one word without slashes or double quotes");
  }
}

// The system's version record as the system itself reports it. GetVersionExW is deprecated and
// reports the version a program's manifest claims to know, not the system's.
OSVERSIONINFOW systemVersion() {
  using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const FARPROC address = ntdll != nullptr ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  if (address == nullptr) {
    RaiseLastSystemError();
  }
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void *>(address));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  static_assert(sizeof(OSVERSIONINFOW) == 276);
  if (rtlGetVersion(&version) != 0) {
    throw TServiceError(L"The system's version could not be read");
  }
  return version;
}

std::wstring messageOf(const std::exception &error) {
  if (const auto *serviceError = dynamic_cast<const TServiceError *>(&error)) {
    return serviceError->message();
  }
  const std::string text = error.what();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring message(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), message.data(), size);
  }
  return message;
}

} // namespace

TServiceManager::~TServiceManager() {
  try {
    SetActive(false);
  } catch (const TServiceError &) {
    // A failing unlock while being destroyed has no one left to tell.
  }
}

void TServiceManager::SetActive(bool active) {
  if (active == Active()) {
    return;
  }
  if (!active) {
    ClearServices();
    try {
      Unlock();
    } catch (...) {
      FManager.reset();
      throw;
    }
    FManager.reset();
    return;
  }
  if (systemVersion().dwPlatformId != VER_PLATFORM_WIN32_NT) {
    throw TServiceError(L"This program only works on Windows NT, 2000 or XP");
  }
  DWORD access = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;
  if (FAllowLocking) {
    access |= SC_MANAGER_LOCK;
  }
  SC_HANDLE manager = OpenSCManagerW(FMachineName.empty() ? nullptr : FMachineName.c_str(), nullptr, access);
  if (manager == nullptr) {
    RaiseLastSystemError();
  }
  FManager.reset(manager);
  try {
    RebuildServicesList();
  } catch (...) {
    FManager.reset();
    throw;
  }
}

void TServiceManager::SetMachineName(const std::wstring &name) {
  if (Active()) {
    throw TServiceError(L"Cannot change machine name while active");
  }
  FMachineName = name;
}

void TServiceManager::SetAllowLocking(bool allow) {
  if (Active()) {
    throw TServiceError(L"Cannot change allow locking while active");
  }
  FAllowLocking = allow;
}

void TServiceManager::ClearServices() { FServices.clear(); }

void TServiceManager::RebuildServicesList() {
  if (!Active()) {
    throw TServiceError(L"BuildServicesList only works when active");
  }
  ClearServices();
  DWORD needed = 0;
  DWORD count = 0;
  DWORD resume = 0;
  if (EnumServicesStatusW(FManager.get(), SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                          &resume)) {
    return;
  }
  if (GetLastError() != ERROR_MORE_DATA) {
    RaiseLastSystemError();
  }
  std::vector<std::byte> buffer(needed);
  auto *records = reinterpret_cast<ENUM_SERVICE_STATUSW *>(buffer.data());
  resume = 0;
  if (!EnumServicesStatusW(FManager.get(), SERVICE_WIN32, SERVICE_STATE_ALL, records, needed, &needed, &count,
                           &resume)) {
    return;
  }
  FServices.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    FServices.push_back(std::make_unique<TServiceInfo>(*this, static_cast<int>(i), records[i].lpServiceName,
                                                       records[i].lpDisplayName, records[i].ServiceStatus));
  }
}

TServiceInfo &TServiceManager::GetService(int index) {
  if (index < 0 || index >= ServiceCount()) {
    throw TServiceError(L"Index out of bounds");
  }
  return *FServices[static_cast<size_t>(index)];
}

TServiceInfo &TServiceManager::GetServiceByName(const std::wstring &name) {
  for (const auto &service : FServices) {
    if (equalFoldingAscii(service->ServiceName(), name)) {
      return *service;
    }
  }
  throw TServiceError(L"Service not found");
}

void TServiceManager::Lock() {
  if (!FAllowLocking) {
    throw TServiceError(L"Locking of the service manager not allowed!");
  }
  SC_LOCK lock = LockServiceDatabase(FManager.get());
  if (lock == nullptr) {
    RaiseLastSystemError();
  }
  FLock = lock;
}

void TServiceManager::Unlock() {
  if (FLock == nullptr) {
    return;
  }
  SC_LOCK lock = FLock;
  FLock = nullptr;
  if (!UnlockServiceDatabase(lock)) {
    RaiseLastSystemError();
  }
}

void TServiceManager::CreateService(TServiceApplication &application, const std::wstring &service_name,
                                    const std::wstring &service_display_name,
                                    const std::wstring &path_and_file) {
  try {
    requireServiceName(service_name);
    requireQuotable(service_display_name, L"Service display name");
    requireQuotable(path_and_file, L"Service program path");
    // The system reads an image path with a blank and no quotes of its own as the shortest program
    // that exists ("C:\Program.exe"): such a path goes in quoted.
    const std::wstring imagePath = path_and_file.find_first_of(L" \t") == std::wstring::npos
                                       ? path_and_file
                                       : L"\\\"" + path_and_file + L"\\\"";
    // The tool takes an option's value as the word after "name=": without the blank it refuses
    // the whole command.
    RunScTool(application, m_scTool,
              L" CREATE " + service_name + L" binPath= \"" + imagePath + L"\" start= auto DisplayName= \"" +
                  service_display_name + L"\"");
  } catch (const std::exception &error) {
    throw TServiceError(L"ERROR Creating Service !\r\n" + messageOf(error));
  }
}

void TServiceManager::DeleteService(TServiceApplication &application, const std::wstring &service_name) {
  try {
    requireServiceName(service_name);
    RunScTool(application, m_scTool, L" DELETE " + service_name);
  } catch (const std::exception &error) {
    throw TServiceError(L"ERROR Deleting Service !\r\n" + messageOf(error));
  }
}
