#pragma once

#include "Generics/ServiceApplication.h"
#include "Generics/ServiceError.h"
#include "Generics/ServiceHandle.h"
#include "Generics/ServiceInfo.h"
#include "Generics/ServiceTypes.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// <windows.h> maps CreateService to CreateServiceW; the manager's own operation keeps its name.
#ifdef CreateService
#undef CreateService
#endif

// The service control manager of one machine: a snapshot of its Win32 services, look-up by name,
// the database lock, and creation or removal of a service through "sc.exe".
class TServiceManager {
public:
  TServiceManager() = default;
  // The program run instead of "sc.exe" by CreateService and DeleteService, found the way the
  // shell finds it: a test's stand-in that records the command line it gets.
  explicit TServiceManager(std::wstring scTool) : m_scTool(std::move(scTool)) {}
  virtual ~TServiceManager();
  TServiceManager(const TServiceManager &) = delete;
  TServiceManager &operator=(const TServiceManager &) = delete;

  int ServiceCount() const { return static_cast<int>(FServices.size()); }

  bool Active() const { return static_cast<bool>(FManager); }
  // true: opens the manager and takes the snapshot; false: drops the snapshot, releases a held lock
  // and closes the manager.
  void SetActive(bool active);

  const std::wstring &MachineName() const { return FMachineName; }
  void SetMachineName(const std::wstring &name);
  bool AllowLocking() const { return FAllowLocking; }
  void SetAllowLocking(bool allow);

  void RebuildServicesList();
  TServiceInfo &GetService(int index);
  // The first entry whose name equals `name` with the ASCII letters compared without case.
  TServiceInfo &GetServiceByName(const std::wstring &name);

  // Registers a service with automatic start by running "sc.exe", and waits until the tool ends
  // or the application is terminating. A refused launch or a failing tool is not reported.
  void CreateService(TServiceApplication &application, const std::wstring &service_name,
                     const std::wstring &service_display_name, const std::wstring &path_and_file);
  void DeleteService(TServiceApplication &application, const std::wstring &service_name);

  bool Locked() const { return FLock != nullptr; }

protected:
  void Lock();
  void Unlock();

private:
  friend class TServiceInfo;

  SC_HANDLE Handle() const { return FManager.get(); }
  void ClearServices();

  TScHandle FManager;
  SC_LOCK FLock = nullptr;
  std::wstring FMachineName;
  std::vector<std::unique_ptr<TServiceInfo>> FServices;
  bool FAllowLocking = false;
  std::wstring m_scTool = L"sc.exe";
};
