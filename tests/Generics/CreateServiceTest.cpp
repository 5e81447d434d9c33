#include "Generics/ServiceManager.h"
#include "InstalledService.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

std::wstring errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const TServiceError &error) {
    return error.message();
  }
  return L"<no error>";
}

class TFakeApplication : public TServiceApplication {
public:
  void ProcessMessages() override { ++processed; }
  bool Terminated() const override {
    ++terminatedAsked;
    return terminating;
  }
  void Log(const std::wstring &line) override { log.push_back(line); }
  int processed = 0;
  mutable int terminatedAsked = 0;
  bool terminating = false;
  std::vector<std::wstring> log;
};

bool exists(const std::wstring &name) {
  TServiceManager manager;
  manager.SetActive(true);
  return errorOf([&] { manager.GetServiceByName(name); }) == L"<no error>";
}

// A copy of the test service in a folder whose name has a blank, as under "Program Files".
class TBlankFolderCopy {
public:
  TBlankFolderCopy() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::wstring(temp) + L"Vistrel Test Folder";
    CreateDirectoryW(m_folder.c_str(), nullptr);
    m_path = m_folder + L"\\BS2_Vistrel.exe";
    CopyFileW(TestServicePath().c_str(), m_path.c_str(), FALSE);
  }
  ~TBlankFolderCopy() {
    DeleteFileW(m_path.c_str());
    RemoveDirectoryW(m_folder.c_str());
  }
  const std::wstring &Path() const { return m_path; }

private:
  std::wstring m_folder;
  std::wstring m_path;
};

} // namespace

TEST(TServiceManagerCreateService, CreatesAnAutomaticServiceThroughScAndDeletesIt) {
  const std::wstring name = L"VistrelTest_ScCreate";
  const std::wstring display = L"PELMAR-BS2 - Vistrel - Biostar2";
  struct Case {
    const char *label;
    std::wstring path;
    std::wstring binaryPath; // what the service's configuration holds afterwards
  };
  TBlankFolderCopy blankCopy;
  // The build folder itself may have a blank in its path.
  const std::wstring plain = TestServicePath();
  const bool plainHasBlank = plain.find(L' ') != std::wstring::npos;
  const Case cases[] = {
      {"build folder path", plain, plainHasBlank ? L"\"" + plain + L"\"" : plain},
      // A blank in the path is quoted inside the image path, so it cannot be read as a shorter program.
      {"path with a blank", blankCopy.Path(), L"\"" + blankCopy.Path() + L"\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    TFakeApplication application;
    TServiceManager creator;
    creator.SetActive(true);
    creator.CreateService(application, name, display, c.path);
    EXPECT_GE(application.processed, 1);

    TServiceManager manager;
    manager.SetActive(true);
    TServiceInfo &info = manager.GetServiceByName(name);
    EXPECT_EQ(info.DisplayName(), display);
    EXPECT_EQ(info.StartType(), TServiceStartup::ssAutomatic);
    EXPECT_EQ(info.BinaryPath(), c.binaryPath);
    EXPECT_TRUE(info.OwnProcess());
    // The registered program runs (with no arguments the test service is the simple one).
    info.ServiceStart(true);
    EXPECT_EQ(info.State(), TServiceState::ssRunning);
    info.ServiceStop(true);

    EXPECT_EQ(application.log, std::vector<std::wstring>{}); // the tool succeeded

    // The tool fails on an existing service: that is not raised, but logged with its exit code.
    EXPECT_EQ(errorOf([&] { creator.CreateService(application, name, L"Other", c.path); }), L"<no error>");
    ASSERT_EQ(application.log.size(), 1u);
    EXPECT_EQ(application.log[0].rfind(L"sc.exe CREATE " + name + L" ", 0), 0u) << application.log[0];
    EXPECT_NE(application.log[0].find(L" ended with exit code "), std::wstring::npos) << application.log[0];
    application.log.clear();

    creator.DeleteService(application, name);
    EXPECT_FALSE(exists(name));
    EXPECT_EQ(application.log, std::vector<std::wstring>{});
    // Deleting what is gone fails in the tool, quietly but for the log.
    EXPECT_EQ(errorOf([&] { creator.DeleteService(application, name); }), L"<no error>");
    ASSERT_EQ(application.log.size(), 1u);
    EXPECT_EQ(application.log[0].rfind(L"sc.exe DELETE " + name + L" ended with exit code ", 0), 0u)
        << application.log[0];
    application.log.clear();
  }
}

TEST(TServiceManagerCreateService, ProcessesMessagesOnlyOnTheMainThread) {
  TFakeApplication application;
  TServiceManager manager;
  std::thread worker([&] { manager.DeleteService(application, L"VistrelTest_NoSuchService"); });
  worker.join();
  EXPECT_EQ(application.processed, 0);

  // However long the tool runs: every round of the wait processes messages once and, unless the
  // tool has ended, asks whether the program is closing. The round that sees the end does not ask.
  application.terminatedAsked = 0;
  manager.DeleteService(application, L"VistrelTest_NoSuchService");
  EXPECT_GE(application.processed, 1);
  EXPECT_EQ(application.processed, application.terminatedAsked + 1);
}

TEST(TServiceManagerCreateService, StopsWaitingWhenTheApplicationTerminates) {
  TFakeApplication application;
  application.terminating = true;
  TServiceManager manager;
  manager.DeleteService(application, L"VistrelTest_NoSuchService");
  // One round only, whether it saw the closing program or (on a very fast machine) the tool's end.
  EXPECT_LE(application.terminatedAsked, 1);
  EXPECT_EQ(application.processed, 1);
}

TEST(TServiceManagerCreateService, RefusesValuesThatWouldChangeTheToolsParameters) {
  TFakeApplication application;
  TServiceManager manager;
  const std::wstring path = TestServicePath();
  struct Case {
    std::wstring name, display, path, message;
  };
  const Case cases[] = {
      {L"Vistrel Test", L"Display", path, L"Service name must be one word without slashes or double quotes"},
      {L"", L"Display", path, L"Service name must be one word without slashes or double quotes"},
      {L"VistrelTest_Q", L"Dis\"play", path,
       L"Service display name must not contain a double quote nor end in a backslash"},
      {L"VistrelTest_Q", L"Display\\", path,
       L"Service display name must not contain a double quote nor end in a backslash"},
      {L"VistrelTest_Q", L"Display", L"C:\\a\" binPath= \"C:\\b.exe",
       L"Service program path must not contain a double quote nor end in a backslash"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name + L"|" + c.display + L"|" + c.path));
    EXPECT_EQ(errorOf([&] { manager.CreateService(application, c.name, c.display, c.path); }),
              L"ERROR Creating Service !\r\n" + c.message);
  }
  EXPECT_EQ(errorOf([&] { manager.DeleteService(application, L"Two words"); }),
            L"ERROR Deleting Service !\r\nService name must be one word without slashes or double quotes");
  EXPECT_EQ(application.processed, 0);
  EXPECT_FALSE(exists(L"VistrelTest_Q"));
}
