// The exact command line "sc.exe" receives from CreateService and DeleteService: the manager runs
// a recording stand-in beside this test instead (the shell would find the system's tool first);
// everything from the library through the shell to the started program is the real one.
#include "Generics/ServiceManager.h"
#include "core/SystemErrorText.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class TFakeApplication : public TServiceApplication {
public:
  void ProcessMessages() override {}
  bool Terminated() const override { return false; }
  void Log(const std::wstring &line) override { log.push_back(line); }
  std::vector<std::wstring> log;
};

std::wstring besideThisProgram(const std::wstring &name) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// What the stand-in recorded, and removes the record; empty when it did not run.
std::wstring takeRecordedCommandLine() {
  const std::wstring path = besideThisProgram(L"sc-command-line.txt");
  std::wstring text;
  {
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    text.resize(bytes.size() / sizeof(wchar_t));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
              reinterpret_cast<char *>(text.data()));
  }
  DeleteFileW(path.c_str());
  return text;
}

// The command line without the program's own name: what follows it, as the tool parses it.
std::wstring afterProgramName(const std::wstring &commandLine) {
  if (!commandLine.empty() && commandLine.front() == L'"') {
    return commandLine.substr(commandLine.find(L'"', 1) + 1);
  }
  return commandLine.substr(std::min(commandLine.find(L' '), commandLine.size()));
}

// The words the tool's own argument parser sees after its name.
std::vector<std::wstring> wordsOf(const std::wstring &commandLine) {
  int count = 0;
  LPWSTR *words = CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> out;
  for (int i = 1; i < count; ++i) {
    out.emplace_back(words[i]);
  }
  LocalFree(words);
  return out;
}

} // namespace

TEST(TServiceManagerScCommandLine, CreateAndDeletePassTheToolsDocumentedSyntax) {
  struct Case {
    const char *label;
    std::wstring name, display, path;
    std::wstring parameters;         // after the tool's name, blanks and quotes as sent
    std::vector<std::wstring> words; // as the tool splits them
  };
  const std::wstring plain = L"C:\\Vistrel\\BS2_Vistrel.exe";
  const std::wstring blank = L"C:\\Program Files\\Vistrel\\BS2_Vistrel.exe";
  const Case cases[] = {
      {"plain path",
       L"BS2_Vistrel_Service",
       L"PELMAR-BS2 - Vistrel - Biostar2",
       plain,
       L"  CREATE BS2_Vistrel_Service binPath= \"C:\\Vistrel\\BS2_Vistrel.exe\" start= auto "
       L"DisplayName= \"PELMAR-BS2 - Vistrel - Biostar2\"",
       {L"CREATE", L"BS2_Vistrel_Service", L"binPath=", plain, L"start=", L"auto", L"DisplayName=",
        L"PELMAR-BS2 - Vistrel - Biostar2"}},
      // The path with a blank keeps quotes of its own inside the value, so the system cannot read
      // it as the shorter program "C:\Program.exe".
      {"path with a blank",
       L"BS2_Vistrel_Service",
       L"Vistrel",
       blank,
       L"  CREATE BS2_Vistrel_Service binPath= \"\\\"C:\\Program Files\\Vistrel\\BS2_Vistrel.exe\\\"\" "
       L"start= auto DisplayName= \"Vistrel\"",
       {L"CREATE", L"BS2_Vistrel_Service", L"binPath=", L"\"" + blank + L"\"", L"start=", L"auto",
        L"DisplayName=", L"Vistrel"}},
  };
  TFakeApplication application;
  TServiceManager manager(besideThisProgram(L"recording_sc.exe"));
  takeRecordedCommandLine(); // nothing left from an earlier run
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    manager.CreateService(application, c.name, c.display, c.path);
    const std::wstring recorded = takeRecordedCommandLine();
    ASSERT_FALSE(recorded.empty()) << "the recording sc.exe did not run";
    EXPECT_EQ(afterProgramName(recorded), c.parameters);
    EXPECT_EQ(wordsOf(recorded), c.words);
  }

  manager.DeleteService(application, L"BS2_Vistrel_Service");
  const std::wstring recorded = takeRecordedCommandLine();
  ASSERT_FALSE(recorded.empty()) << "the recording sc.exe did not run";
  EXPECT_EQ(afterProgramName(recorded), L"  DELETE BS2_Vistrel_Service");
  EXPECT_EQ(wordsOf(recorded), (std::vector<std::wstring>{L"DELETE", L"BS2_Vistrel_Service"}));
}

TEST(TServiceManagerScCommandLine, AFailingToolOrLaunchIsLoggedWithTheSystemsReasonNotRaised) {
  TFakeApplication application;
  const std::wstring tool = besideThisProgram(L"recording_sc.exe");
  TServiceManager manager(tool);
  struct Case {
    const wchar_t *exitCode;
    std::vector<std::wstring> log;
  };
  const Case cases[] = {
      {L"0", {}},
      {L"1073",
       {tool + L" DELETE BS2_Vistrel_Service ended with exit code 1073: " + systemErrorReason(1073)}},
      {L"5", {tool + L" DELETE BS2_Vistrel_Service ended with exit code 5: " + systemErrorReason(5)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.exitCode)));
    application.log.clear();
    ASSERT_TRUE(SetEnvironmentVariableW(L"VISTREL_RECORDING_SC_EXIT", c.exitCode));
    manager.DeleteService(application, L"BS2_Vistrel_Service"); // no error whatever the tool says
    EXPECT_FALSE(takeRecordedCommandLine().empty()) << "the recording sc.exe did not run";
    EXPECT_EQ(application.log, c.log);
  }
  SetEnvironmentVariableW(L"VISTREL_RECORDING_SC_EXIT", nullptr);

  // A tool that cannot be started: no error either, and the log says why.
  application.log.clear();
  const std::wstring missing = besideThisProgram(L"no-such-sc.exe");
  TServiceManager nowhere(missing);
  nowhere.CreateService(application, L"BS2_Vistrel_Service", L"Vistrel", L"C:\\Vistrel\\BS2_Vistrel.exe");
  ASSERT_EQ(application.log.size(), 1u);
  EXPECT_EQ(application.log[0],
            L"Starting " + missing +
                L" CREATE BS2_Vistrel_Service binPath= \"C:\\Vistrel\\BS2_Vistrel.exe\" start= auto "
                L"DisplayName= \"Vistrel\" failed: " +
                systemErrorReason(ERROR_FILE_NOT_FOUND));
}
