#include "Generics/ServiceManager.h"
#include "InstalledService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// The message of the error `action` raises, or "<no error>".
std::wstring errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const TServiceError &error) {
    return error.message();
  }
  return L"<no error>";
}

long long millisecondsOf(const std::function<void()> &action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Lock and Unlock are the manager's own business; the tests reach them from a subclass.
class TLockingManager : public TServiceManager {
public:
  using TServiceManager::Lock;
  using TServiceManager::Unlock;
};

// An active manager whose snapshot holds `service`.
struct TSnapshot {
  explicit TSnapshot(const TInstalledService &service, bool allowLocking = false) {
    manager.SetAllowLocking(allowLocking);
    manager.SetActive(true);
    info = &manager.GetServiceByName(service.Name());
  }
  TLockingManager manager;
  TServiceInfo *info = nullptr;
};

std::wstring uniqueName(const char *stem) {
  const auto *test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("VistrelTest_") + stem + "_" + test->name();
  for (char &c : name) {
    if (c == '/') {
      c = '_';
    }
  }
  return std::wstring(name.begin(), name.end());
}

} // namespace

TEST(TServiceManager, InactiveManagerRefusesWhatNeedsItAndActiveRefusesReconfiguration) {
  TLockingManager manager;
  EXPECT_FALSE(manager.Active());
  EXPECT_EQ(manager.ServiceCount(), 0);
  EXPECT_EQ(errorOf([&] { manager.RebuildServicesList(); }), L"BuildServicesList only works when active");
  EXPECT_EQ(errorOf([&] { manager.GetService(0); }), L"Index out of bounds");
  EXPECT_EQ(errorOf([&] { manager.GetServiceByName(L"anything"); }), L"Service not found");
  EXPECT_EQ(errorOf([&] { manager.SetMachineName(L""); }), L"<no error>");

  manager.SetActive(true);
  ASSERT_TRUE(manager.Active());
  EXPECT_EQ(errorOf([&] { manager.SetMachineName(L"other"); }), L"Cannot change machine name while active");
  EXPECT_EQ(errorOf([&] { manager.SetAllowLocking(true); }), L"Cannot change allow locking while active");
  EXPECT_EQ(errorOf([&] { manager.Lock(); }), L"Locking of the service manager not allowed!");
  EXPECT_EQ(errorOf([&] { manager.GetService(-1); }), L"Index out of bounds");
  EXPECT_EQ(errorOf([&] { manager.GetService(manager.ServiceCount()); }), L"Index out of bounds");
  EXPECT_EQ(errorOf([&] { manager.GetServiceByName(L"VistrelTest_no_such_service"); }), L"Service not found");

  manager.SetActive(false);
  EXPECT_FALSE(manager.Active());
  EXPECT_EQ(manager.ServiceCount(), 0);
}

TEST(TServiceManager, SnapshotListsServicesWithIndexNamesAndStatus) {
  TInstalledService service(uniqueName("snap"), "simple");
  TServiceManager manager;
  manager.SetActive(true);
  ASSERT_GT(manager.ServiceCount(), 0);
  for (int i = 0; i < manager.ServiceCount(); ++i) {
    EXPECT_EQ(manager.GetService(i).Index(), i);
  }
  TServiceInfo &info = manager.GetServiceByName(service.Name());
  EXPECT_EQ(&manager.GetService(info.Index()), &info);
  EXPECT_EQ(info.DisplayName(), service.DisplayName());
  EXPECT_EQ(info.State(), TServiceState::ssStopped);
  EXPECT_TRUE(info.Accepts().empty());

  // Setting Active again changes nothing; a rebuild makes new entries.
  const int count = manager.ServiceCount();
  manager.SetActive(true);
  EXPECT_EQ(manager.ServiceCount(), count);
  manager.RebuildServicesList();
  EXPECT_EQ(manager.GetServiceByName(service.Name()).ServiceName(), service.Name());
}

TEST(TServiceManager, LookUpFoldsOnlyAsciiLetters) {
  TInstalledService service(L"VISTRELTEST_CASE_\u00C9", "simple");
  TServiceManager manager;
  manager.SetActive(true);
  struct Case {
    const wchar_t *query;
    bool found;
  };
  const Case cases[] = {
      {L"VISTRELTEST_CASE_\u00C9", true},
      {L"vistreltest_case_\u00C9", true},
      {L"VistrelTest_Case_\u00C9", true},
      {L"vistreltest_case_\u00E9", false}, // e-acute is not folded to E-acute
      {L"vistreltest_case_", false},
      {L"vistreltest_case_\u00C9x", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "query " << testing::PrintToString(std::wstring(c.query)));
    const std::wstring error = errorOf([&] { manager.GetServiceByName(c.query); });
    EXPECT_EQ(error, c.found ? L"<no error>" : L"Service not found");
    if (c.found) {
      EXPECT_EQ(manager.GetServiceByName(c.query).ServiceName(), service.Name());
    }
  }
}

TEST(TServiceInfo, StartAndStopWithWaitReachTheirStates) {
  TInstalledService service(uniqueName("startstop"), "simple");
  TSnapshot snapshot(service);
  TServiceInfo &info = *snapshot.info;

  info.ServiceStart(true);
  EXPECT_EQ(info.State(), TServiceState::ssRunning);
  EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(info.Accepts().contains(TServiceAccept::saStop));
  EXPECT_FALSE(info.Accepts().contains(TServiceAccept::saPauseContinue));

  info.ServiceStop(true);
  EXPECT_EQ(info.State(), TServiceState::ssStopped);
  EXPECT_TRUE(service.WaitForState(SERVICE_STOPPED, 0));
  EXPECT_EQ(service.Log(), (std::vector<std::string>{"start simple", "control 1", "stopped"}));

  // Starting does not look at the accepted controls; a second start is the system's refusal.
  info.ServiceStart(false);
  ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING, 5000));
  const std::wstring again = errorOf([&] { info.ServiceStart(false); });
  EXPECT_NE(again.find(L"System Error. Code: " + std::to_wstring(ERROR_SERVICE_ALREADY_RUNNING)),
            std::wstring::npos)
      << testing::PrintToString(again);
}

TEST(TServiceInfo, PendingWithConstantCheckPointFailsAfterOnePeriod) {
  struct Case {
    const char *mode;
    bool stop;
  };
  for (const Case c : {Case{"stuckstart", false}, Case{"stuckstop", true}}) {
    SCOPED_TRACE(c.mode);
    TInstalledService service(uniqueName(c.mode), c.mode);
    TSnapshot snapshot(service);
    TServiceInfo &info = *snapshot.info;
    if (c.stop) {
      info.ServiceStart(true);
    }
    std::wstring error;
    const long long ms = millisecondsOf(
        [&] { error = errorOf([&] { c.stop ? info.ServiceStop(true) : info.ServiceStart(true); }); });
    EXPECT_EQ(error, L"Service did not react within timeframe given");
    // One wait hint of 5 s and not a second one: the 5 s between leave room for starting the
    // service on a loaded machine.
    EXPECT_GE(ms, 4990);
    EXPECT_LT(ms, 10000);
    EXPECT_EQ(info.State(), c.stop ? TServiceState::ssStopPending : TServiceState::ssStartPending);
  }
}

TEST(TServiceInfo, AdvancingCheckPointIsWaitedForUntilTheTargetState) {
  struct Case {
    const char *mode;
    bool stop;
  };
  for (const Case c : {Case{"slowstart", false}, Case{"slowstop", true}}) {
    SCOPED_TRACE(c.mode);
    TInstalledService service(uniqueName(c.mode), c.mode);
    TSnapshot snapshot(service);
    TServiceInfo &info = *snapshot.info;
    if (c.stop) {
      info.ServiceStart(true);
    }
    // Twenty steps of 100 ms under a 1 s hint: longer than one hint, so several periods. The wait
    // ends within a hint of the target state; the upper bound adds 5 s for a loaded machine.
    const long long ms = millisecondsOf([&] { c.stop ? info.ServiceStop(true) : info.ServiceStart(true); });
    EXPECT_GE(ms, 1500);
    EXPECT_LT(ms, 8000);
    EXPECT_EQ(info.State(), c.stop ? TServiceState::ssStopped : TServiceState::ssRunning);
  }
}

TEST(TServiceInfo, ZeroWaitHintIsPolledEveryFiveSeconds) {
  TInstalledService service(uniqueName("zerohint"), "zerohint");
  TSnapshot snapshot(service);
  const long long ms = millisecondsOf([&] { snapshot.info->ServiceStart(true); });
  EXPECT_EQ(snapshot.info->State(), TServiceState::ssRunning);
  // One default period of 5 s, not two.
  EXPECT_GE(ms, 5000);
  EXPECT_LT(ms, 10000);
}

TEST(TServiceInfo, StopIsRefusedBeforeAnyControlIsSent) {
  // A service that accepts no stop at all.
  {
    TInstalledService service(uniqueName("nostop"), "nostop");
    TSnapshot snapshot(service);
    snapshot.info->ServiceStart(true);
    EXPECT_EQ(errorOf([&] { snapshot.info->ServiceStop(true); }), L"Service cannot be Stopped");
    EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  }
  // A stale entry taken while the service was stopped: its status says no stop is accepted, so no
  // control goes out even though the running service would accept it.
  {
    TInstalledService service(uniqueName("stale"), "simple");
    TSnapshot snapshot(service);
    service.StartWithoutWaiting();
    ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING, 5000));
    EXPECT_EQ(errorOf([&] { snapshot.info->ServiceStop(true); }), L"Service cannot be Stopped");
    // A control sent would be in the log already: the handler writes it before the call returns.
    EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_FALSE(service.LogHas("control 1"));
    // A live entry asks first and stops it.
    snapshot.info->SetLive(true);
    snapshot.info->ServiceStop(true);
    EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  }
}

TEST(TServiceInfo, LiveEntryAsksTheSystemOnEveryRead) {
  TInstalledService service(uniqueName("live"), "simple");
  TSnapshot snapshot(service);
  service.StartWithoutWaiting();
  ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING, 5000));
  EXPECT_EQ(snapshot.info->State(), TServiceState::ssStopped);
  EXPECT_TRUE(snapshot.info->Accepts().empty());
  snapshot.info->SetLive(true);
  EXPECT_EQ(snapshot.info->State(), TServiceState::ssRunning);
  EXPECT_TRUE(snapshot.info->Accepts().contains(TServiceAccept::saStop));
}

TEST(TServiceInfo, PauseAndContinueNeedTheirAcceptedControl) {
  TInstalledService service(uniqueName("nopause"), "simple");
  TSnapshot snapshot(service);
  snapshot.info->ServiceStart(true);
  EXPECT_EQ(errorOf([&] { snapshot.info->ServicePause(true); }), L"Service cannot be paused");
  EXPECT_EQ(errorOf([&] { snapshot.info->ServiceContinue(true); }), L"Service cannot be continued");
  EXPECT_FALSE(service.LogHas("control 2"));
  EXPECT_FALSE(service.LogHas("control 3"));
}

TEST(TServiceInfo, SetStateDrivesAPausableServiceThroughItsStates) {
  TInstalledService service(uniqueName("pausable"), "pausable");
  TSnapshot snapshot(service);
  TServiceInfo &info = *snapshot.info;
  struct Step {
    TServiceState target;
    DWORD system;
  };
  const Step steps[] = {
      {TServiceState::ssPaused, SERVICE_PAUSED},   // from stopped: start, then pause
      {TServiceState::ssRunning, SERVICE_RUNNING}, // from paused: continue
      {TServiceState::ssRunning, SERVICE_RUNNING}, // already there: nothing
      {TServiceState::ssPaused, SERVICE_PAUSED},   // from running: pause
      {TServiceState::ssStopped, SERVICE_STOPPED}, // from paused: stop
      {TServiceState::ssStopped, SERVICE_STOPPED}, // already there: nothing
      {TServiceState::ssRunning, SERVICE_RUNNING}, // from stopped: start
  };
  for (const Step &step : steps) {
    info.SetState(step.target);
    EXPECT_EQ(info.State(), step.target);
    EXPECT_EQ(service.Status().dwCurrentState, step.system);
  }
  EXPECT_EQ(service.Log(), (std::vector<std::string>{"start pausable", "control 2", "control 3", "control 2",
                                                     "control 1", "stopped", "start pausable"}));
}

TEST(TServiceInfo, SetStatePausedOnAServiceThatCannotPauseStartsStopsAndReports) {
  TInstalledService service(uniqueName("cannotpause"), "simple");
  TSnapshot snapshot(service);
  EXPECT_EQ(errorOf([&] { snapshot.info->SetState(TServiceState::ssPaused); }), L"Service cannot be paused");
  EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(service.Log(), (std::vector<std::string>{"start simple", "control 1", "stopped"}));
}

TEST(TServiceInfo, SetStateSettlesAPendingStateFirst) {
  TInstalledService service(uniqueName("settle"), "slowstart");
  TSnapshot snapshot(service);
  service.StartWithoutWaiting();
  ASSERT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
  snapshot.info->SetState(TServiceState::ssStopped);
  EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(service.Log(), (std::vector<std::string>{"start slowstart", "control 1", "stopped"}));
}

TEST(TServiceInfo, SetStateRefusesTransitionalTargets) {
  TInstalledService service(uniqueName("transitional"), "simple");
  TSnapshot snapshot(service);
  for (TServiceState target : {TServiceState::ssStartPending, TServiceState::ssStopPending,
                               TServiceState::ssContinuePending, TServiceState::ssPausePending}) {
    SCOPED_TRACE(static_cast<int>(target));
    EXPECT_EQ(errorOf([&] { snapshot.info->SetState(target); }),
              L"Cannot set a transitional state in TServiceInfo.");
  }
  EXPECT_EQ(service.Status().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
}

TEST(TServiceInfo, ConfigurationIsReadOnDemand) {
  TInstalledService service(uniqueName("config"), "simple");
  TSnapshot snapshot(service);
  TServiceInfo &info = *snapshot.info;
  EXPECT_TRUE(info.OwnProcess());
  EXPECT_FALSE(info.Interactive());
  EXPECT_EQ(info.StartType(), TServiceStartup::ssManual);
  EXPECT_EQ(info.BinaryPath(), service.CommandLine());
}

TEST(TServiceInfo, StartTypeChangeNeedsTheLockButTheSameTypeDoesNot) {
  TInstalledService service(uniqueName("starttype"), "simple");
  {
    TSnapshot snapshot(service, false);
    EXPECT_EQ(errorOf([&] { snapshot.info->SetStartType(TServiceStartup::ssManual); }), L"<no error>");
    EXPECT_EQ(errorOf([&] { snapshot.info->SetStartType(TServiceStartup::ssDisabled); }),
              L"Locking of the service manager not allowed!");
    EXPECT_EQ(service.StartType(), static_cast<DWORD>(SERVICE_DEMAND_START));
  }
  struct Case {
    TServiceStartup type;
    DWORD system;
  };
  for (const Case c : {Case{TServiceStartup::ssDisabled, SERVICE_DISABLED},
                       Case{TServiceStartup::ssAutomatic, SERVICE_AUTO_START},
                       Case{TServiceStartup::ssManual, SERVICE_DEMAND_START}}) {
    TSnapshot snapshot(service, true);
    snapshot.info->SetStartType(c.type);
    EXPECT_EQ(service.StartType(), c.system);
    EXPECT_EQ(snapshot.info->StartType(), c.type);
    EXPECT_FALSE(snapshot.manager.Locked());
  }
}

TEST(TServiceManager, ClosingReleasesAHeldLock) {
  TLockingManager manager;
  manager.SetAllowLocking(true);
  manager.SetActive(true);
  manager.Lock();
  EXPECT_TRUE(manager.Locked());
  manager.SetActive(false);
  EXPECT_FALSE(manager.Locked());
  // Unlocking with no lock held is nothing.
  EXPECT_EQ(errorOf([&] { manager.Unlock(); }), L"<no error>");
  manager.SetActive(true);
  manager.Lock();
  manager.Unlock();
  EXPECT_FALSE(manager.Locked());
}

TEST(TServiceInfo, DependentsAreEntriesOfTheSameSnapshot) {
  TInstalledService base(uniqueName("base"), "simple");
  TInstalledService dependent(uniqueName("dependent"), "simple", base.Name());
  if (base.RawDependentCount() == 0) {
    GTEST_SKIP() << "this system lists no dependents (Wine's EnumDependentServices is a stub)";
  }
  TServiceManager manager;
  manager.SetActive(true);
  TServiceInfo &info = manager.GetServiceByName(base.Name());
  ASSERT_EQ(info.DependentCount(), 1);
  EXPECT_EQ(&info.GetDependent(0), &manager.GetServiceByName(dependent.Name()));
  EXPECT_EQ(errorOf([&] { info.GetDependent(1); }), L"Index out of bounds");
  EXPECT_EQ(errorOf([&] { info.GetDependent(-1); }), L"Index out of bounds");
  EXPECT_EQ(manager.GetServiceByName(dependent.Name()).DependentCount(), 0);
}
