// Test main for the programs run under Wine: a watchdog ends the process when the whole run takes
// longer than VISTREL_TEST_WATCHDOG_S seconds (default 300), so a hanging service cannot hang CI.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

DWORD WINAPI watchdog(void *parameter) {
  const DWORD seconds = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(parameter));
  Sleep(seconds * 1000);
  std::fprintf(stderr, "\nWATCHDOG: the test run took longer than %lu s; ending it.\n", seconds);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  DWORD seconds = 300;
  if (const char *text = std::getenv("VISTREL_TEST_WATCHDOG_S")) {
    seconds = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  }
  if (HANDLE thread = CreateThread(nullptr, 0, watchdog,
                                   reinterpret_cast<void *>(static_cast<ULONG_PTR>(seconds)), 0, nullptr)) {
    CloseHandle(thread);
  }
  return RUN_ALL_TESTS();
}
