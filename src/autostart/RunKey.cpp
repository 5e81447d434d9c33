#include "autostart/RunKey.h"

#include "core/SystemErrorText.h"

#include <windows.h>

#include <array>

namespace {

// The mark Windows writes for an entry switched on: flags 2, then a zero time of switching off.
// An odd first byte (3, 7, ...) is its mark of an entry switched off, followed by when.
constexpr std::array<BYTE, 12> kEnabledMark = {0x02};

std::wstring fullName(const std::wstring &key) { return L"HKEY_CURRENT_USER\\" + key; }

std::wstring failure(const wchar_t *what, const std::wstring &where, LONG code) {
  return std::wstring(what) + L" " + where + L": " + systemErrorReason(static_cast<unsigned long>(code));
}

class TKey {
public:
  TKey(const std::wstring &path, REGSAM access, bool create) {
    m_error = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, access, nullptr,
                                       &m_key, nullptr)
                     : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &m_key);
  }
  ~TKey() {
    if (m_error == ERROR_SUCCESS) {
      RegCloseKey(m_key);
    }
  }
  TKey(const TKey &) = delete;
  TKey &operator=(const TKey &) = delete;
  LONG error() const { return m_error; }
  HKEY get() const { return m_key; }

private:
  HKEY m_key = nullptr;
  LONG m_error;
};

// Removes one value; neither the value nor its key being there is no failure.
std::wstring removeValue(const std::wstring &key, const std::wstring &name) {
  TKey open(key, KEY_SET_VALUE, false);
  if (open.error() == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (open.error() != ERROR_SUCCESS) {
    return failure(L"Cannot open", fullName(key), open.error());
  }
  const LONG status = RegDeleteValueW(open.get(), name.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND
             ? std::wstring()
             : failure(L"Cannot remove", fullName(key) + L"\\" + name, status);
}

} // namespace

namespace autostart::runkey {

const Location &sessionStart() {
  static const Location location{
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"};
  return location;
}

Read read(const std::wstring &name, const Location &where) {
  TKey key(where.run, KEY_QUERY_VALUE, false);
  if (key.error() == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (key.error() != ERROR_SUCCESS) {
    return {std::nullopt, failure(L"Cannot open", fullName(where.run), key.error())};
  }
  const std::wstring value = fullName(where.run) + L"\\" + name;
  DWORD type = 0;
  DWORD bytes = 0;
  LONG status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (status == ERROR_SUCCESS) {
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(text.data()),
                              &bytes);
  }
  if (status != ERROR_SUCCESS) {
    return {std::nullopt, failure(L"Cannot read", value, status)};
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return {std::nullopt, L"Cannot read " + value + L": it holds a non-text value"};
  }
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') {
    text.pop_back();
  }
  return {text, {}};
}

std::wstring write(const std::wstring &name, const std::wstring &commandLine, const Location &where) {
  TKey key(where.run, KEY_SET_VALUE, true);
  if (key.error() != ERROR_SUCCESS) {
    return failure(L"Cannot open", fullName(where.run), key.error());
  }
  const LONG status =
      RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(commandLine.c_str()),
                     static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
  return status == ERROR_SUCCESS ? std::wstring()
                                 : failure(L"Cannot write", fullName(where.run) + L"\\" + name, status);
}

std::wstring remove(const std::wstring &name, const Location &where) { return removeValue(where.run, name); }

ApprovalRead approval(const std::wstring &name, const Location &where) {
  TKey key(where.approved, KEY_QUERY_VALUE, false);
  if (key.error() == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (key.error() != ERROR_SUCCESS) {
    return {Approval::Unmarked, failure(L"Cannot open", fullName(where.approved), key.error())};
  }
  std::array<BYTE, 64> mark{};
  DWORD type = 0;
  DWORD bytes = static_cast<DWORD>(mark.size());
  const LONG status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, mark.data(), &bytes);
  if (status == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (status == ERROR_MORE_DATA) {
    return {}; // longer than any mark the system writes: not its own
  }
  if (status != ERROR_SUCCESS) {
    return {Approval::Unmarked, failure(L"Cannot read", fullName(where.approved) + L"\\" + name, status)};
  }
  if (type != REG_BINARY || bytes == 0) {
    return {};
  }
  return {(mark[0] & 1) != 0 ? Approval::Disabled : Approval::Enabled, {}};
}

State state(const std::wstring &name, const Location &where) {
  const Read listed = read(name, where);
  if (!listed.error.empty()) {
    return {false, listed.error};
  }
  if (!listed.value) {
    return {};
  }
  const ApprovalRead mark = approval(name, where);
  if (!mark.error.empty()) {
    return {false, mark.error};
  }
  return {mark.approval != Approval::Disabled, {}};
}

std::wstring turnOn(const std::wstring &name, const std::wstring &commandLine, const Location &where) {
  if (std::wstring error = write(name, commandLine, where); !error.empty()) {
    return error;
  }
  const ApprovalRead mark = approval(name, where);
  if (!mark.error.empty() || mark.approval != Approval::Disabled) {
    return mark.error;
  }
  TKey key(where.approved, KEY_SET_VALUE, false);
  if (key.error() != ERROR_SUCCESS) {
    return failure(L"Cannot open", fullName(where.approved), key.error());
  }
  const LONG status = RegSetValueExW(key.get(), name.c_str(), 0, REG_BINARY, kEnabledMark.data(),
                                     static_cast<DWORD>(kEnabledMark.size()));
  return status == ERROR_SUCCESS ? std::wstring()
                                 : failure(L"Cannot write", fullName(where.approved) + L"\\" + name, status);
}

std::wstring turnOff(const std::wstring &name, const Location &where) {
  if (std::wstring error = remove(name, where); !error.empty()) {
    return error;
  }
  return removeValue(where.approved, name);
}

std::wstring commandLineOf(const std::wstring &program) { return L"\"" + program + L"\""; }

} // namespace autostart::runkey
