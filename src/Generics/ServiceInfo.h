#pragma once

#include "Generics/ServiceTypes.h"

#include <windows.h>

#include <string>
#include <vector>

class TServiceManager;

// One service of a manager's snapshot: names, the last status read, the configuration (read on
// demand), dependents, and the start, stop, pause and continue operations with an optional wait.
class TServiceInfo {
public:
  TServiceInfo(TServiceManager &manager, int index, std::wstring serviceName, std::wstring displayName,
               const SERVICE_STATUS &status);
  ~TServiceInfo();
  TServiceInfo(const TServiceInfo &) = delete;
  TServiceInfo &operator=(const TServiceInfo &) = delete;

  const std::wstring &ServiceName() const { return FServiceName; }
  const std::wstring &DisplayName() const { return FDisplayName; }
  int Index() const { return FIndex; }

  // When live, every read of State and Accepts asks the system first and every configuration read
  // reads the configuration again.
  bool Live() const { return FLive; }
  void SetLive(bool live) { FLive = live; }

  TServiceState State();
  // Drives the service to ssStopped, ssRunning or ssPaused, settling a pending state first.
  void SetState(TServiceState state);
  TServiceAccepts Accepts();

  bool OwnProcess();
  bool Interactive();
  TServiceStartup StartType();
  void SetStartType(TServiceStartup startType);
  const std::wstring &BinaryPath();

  int DependentCount();
  TServiceInfo &GetDependent(int index);

  void ServiceStart(bool wait);
  void ServiceStop(bool wait);
  void ServicePause(bool wait);
  void ServiceContinue(bool wait);

  // The last status words read from the system, as they came.
  const SERVICE_STATUS &Status() const { return FServiceStatus; }

private:
  friend class THandleScope;

  bool AcquireHandle(DWORD access);
  void ReleaseHandle();
  void Query();
  void QueryConfig();
  void WaitFor(DWORD state);
  void SearchDependents();
  void ReadConfigWhenNeeded();
  void SendControl(DWORD access, TServiceAccept needed, const wchar_t *refusal, DWORD control, DWORD target,
                   bool wait);

  int FIndex;
  TServiceManager &FServiceManager;
  SC_HANDLE FHandle = nullptr;
  SERVICE_STATUS FServiceStatus;
  std::wstring FServiceName;
  std::wstring FDisplayName;
  bool FDependentsSearched = false;
  std::vector<TServiceInfo *> FDependents;
  bool FLive = false;
  bool FConfigQueried = false;
  bool FOwnProcess = false;
  bool FInteractive = false;
  TServiceStartup FStartType = TServiceStartup::ssManual;
  std::wstring FBinaryPath;
  std::wstring FUserName;
};
