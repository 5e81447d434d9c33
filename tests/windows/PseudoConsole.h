#pragma once

// A pseudo console (what a terminal window gives a command prompt) with one program running in it:
// what the test types goes to its input, what the console shows comes back as text. Windows 10
// 1809 and later; Wine has it too.

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class PseudoConsole {
public:
  // Starts `commandLine` in a new console; started() says whether that worked.
  explicit PseudoConsole(std::wstring commandLine);
  ~PseudoConsole();
  PseudoConsole(const PseudoConsole &) = delete;
  PseudoConsole &operator=(const PseudoConsole &) = delete;

  bool started() const { return m_process != nullptr; }
  // Types UTF-8 text (a carriage return is the Enter key).
  void type(const std::string &text);
  // Waits until the console has shown `text`; false after `limit`.
  bool waitForText(const std::string &text, std::chrono::seconds limit);
  // Waits for the program to end (ending it after `limit`), closes the console and gives the
  // program's exit code.
  DWORD finish(std::chrono::seconds limit);
  // What the console has shown so far; after finish(), everything.
  std::string text();

  // The console's output without its control sequences (cursor moves, colours, title) and line ends.
  static std::string withoutControlSequences(const std::string &vt);

private:
  void read();

  HPCON m_console = nullptr;
  HANDLE m_input = nullptr;
  HANDLE m_output = nullptr;
  HANDLE m_process = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_shown;
  std::thread m_reader;
};

// A file beside the running test program.
std::wstring besideThisProgram(const std::wstring &name);
