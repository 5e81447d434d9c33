#include "PseudoConsole.h"

#include <string>

std::wstring besideThisProgram(const std::wstring &name) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

PseudoConsole::PseudoConsole(std::wstring commandLine) {
  HANDLE inputRead = nullptr, outputWrite = nullptr;
  if (!CreatePipe(&inputRead, &m_input, nullptr, 0) || !CreatePipe(&m_output, &outputWrite, nullptr, 0)) {
    return;
  }
  const HRESULT made = CreatePseudoConsole(COORD{200, 30}, inputRead, outputWrite, 0, &m_console);
  CloseHandle(inputRead); // the console holds its own copies
  CloseHandle(outputWrite);
  if (made != S_OK) {
    m_console = nullptr;
    return;
  }
  m_reader = std::thread([this] { read(); });

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string attributes(size, '\0');
  auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    return;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION process{};
  if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, m_console, sizeof m_console,
                                nullptr, nullptr) &&
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &startup.StartupInfo, &process)) {
    CloseHandle(process.hThread);
    m_process = process.hProcess;
  }
  DeleteProcThreadAttributeList(list);
}

PseudoConsole::~PseudoConsole() {
  finish(std::chrono::seconds(30));
  for (HANDLE handle : {m_input, m_output}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
}

void PseudoConsole::type(const std::string &text) {
  DWORD written = 0;
  WriteFile(m_input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool PseudoConsole::waitForText(const std::string &text, std::chrono::seconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit,
                            [&] { return withoutControlSequences(m_shown).find(text) != std::string::npos; });
}

DWORD PseudoConsole::finish(std::chrono::seconds limit) {
  DWORD exitCode = 0xffffffff;
  if (m_process != nullptr) {
    if (WaitForSingleObject(m_process, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0) {
      TerminateProcess(m_process, exitCode);
      WaitForSingleObject(m_process, INFINITE);
    }
    GetExitCodeProcess(m_process, &exitCode);
    CloseHandle(m_process);
    m_process = nullptr;
  }
  if (m_console != nullptr) {
    ClosePseudoConsole(m_console); // the reader then sees the end of the output
    m_console = nullptr;
  }
  if (m_reader.joinable()) {
    m_reader.join();
  }
  return exitCode;
}

std::string PseudoConsole::text() {
  const std::lock_guard lock(m_mutex);
  return withoutControlSequences(m_shown);
}

void PseudoConsole::read() {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(m_output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    const std::lock_guard lock(m_mutex);
    m_shown.append(buffer, got);
    m_changed.notify_all();
  }
}

std::string PseudoConsole::withoutControlSequences(const std::string &vt) {
  std::string text;
  for (size_t i = 0; i < vt.size(); ++i) {
    if (vt[i] != '\x1b') {
      if (vt[i] != '\r' && vt[i] != '\n') {
        text += vt[i];
      }
      continue;
    }
    if (i + 1 < vt.size() && vt[i + 1] == '[') { // CSI: parameters up to a final byte @ to ~
      i += 2;
      while (i < vt.size() && !(vt[i] >= '@' && vt[i] <= '~')) {
        ++i;
      }
    } else if (i + 1 < vt.size() && vt[i + 1] == ']') { // OSC: up to BEL or ESC backslash
      i += 2;
      while (i < vt.size() && vt[i] != '\a' && !(vt[i] == '\x1b' && i + 1 < vt.size() && vt[i + 1] == '\\')) {
        ++i;
      }
      if (i < vt.size() && vt[i] == '\x1b') {
        ++i;
      }
    } else {
      ++i; // a two-byte sequence
    }
  }
  return text;
}
