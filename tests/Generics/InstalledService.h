#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The path of the test service program, next to the running test executable.
std::wstring TestServicePath();

// A throw-away instance of the test service, registered straight through the Win32 API (demand
// start) so that the library under test is not needed to set it up. Its destructor stops it (or
// ends its process when it refuses), deletes it and removes its log.
class TInstalledService {
public:
  TInstalledService(std::wstring name, const std::string &mode, const std::wstring &dependsOn = {});
  ~TInstalledService();
  TInstalledService(const TInstalledService &) = delete;
  TInstalledService &operator=(const TInstalledService &) = delete;

  const std::wstring &Name() const { return m_name; }
  std::wstring DisplayName() const { return m_name + L" display"; }
  const std::wstring &CommandLine() const { return m_commandLine; }

  // Straight Win32 look and actions, independent of the library.
  SERVICE_STATUS Status() const;
  DWORD StartType() const;
  void StartWithoutWaiting() const;
  // How many dependents the system itself lists for this service.
  DWORD RawDependentCount() const;
  // Waits up to `timeoutMs` for the state; false when it was not reached.
  bool WaitForState(DWORD state, DWORD timeoutMs) const;

  // Lines the service wrote: "start <mode>", "control N", "stopped".
  std::vector<std::string> Log() const;
  bool LogHas(const std::string &line) const;

private:
  std::wstring m_name;
  std::wstring m_logPath;
  std::wstring m_commandLine;
  SC_HANDLE m_manager = nullptr;
  SC_HANDLE m_service = nullptr;
};
