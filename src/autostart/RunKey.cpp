#include "autostart/RunKey.h"

#include <windows.h>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring failure(const wchar_t *what, LONG code) {
  return std::wstring(what) + L" " + kRunKey + L" failed, error " + std::to_wstring(code);
}

class TKey {
public:
  explicit TKey(REGSAM access, bool create) {
    m_error =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, access, nullptr, &m_key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, access, &m_key);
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

} // namespace

namespace autostart::runkey {

Read read(const std::wstring &name) {
  TKey key(KEY_QUERY_VALUE, false);
  if (key.error() == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (key.error() != ERROR_SUCCESS) {
    return {std::nullopt, failure(L"Opening", key.error())};
  }
  DWORD type = 0;
  DWORD bytes = 0;
  LONG status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (status == ERROR_SUCCESS) {
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(value.data()),
                              &bytes);
  }
  if (status != ERROR_SUCCESS) {
    return {std::nullopt, failure(L"Reading", status)};
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return {std::nullopt, failure(L"Reading a non-text value in", ERROR_INVALID_DATA)};
  }
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') {
    value.pop_back();
  }
  return {value, {}};
}

std::wstring write(const std::wstring &name, const std::wstring &commandLine) {
  TKey key(KEY_SET_VALUE, true);
  if (key.error() != ERROR_SUCCESS) {
    return failure(L"Opening", key.error());
  }
  const LONG status =
      RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(commandLine.c_str()),
                     static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t)));
  return status == ERROR_SUCCESS ? std::wstring() : failure(L"Writing", status);
}

std::wstring remove(const std::wstring &name) {
  TKey key(KEY_SET_VALUE, false);
  if (key.error() == ERROR_FILE_NOT_FOUND) {
    return {};
  }
  if (key.error() != ERROR_SUCCESS) {
    return failure(L"Opening", key.error());
  }
  const LONG status = RegDeleteValueW(key.get(), name.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? std::wstring()
                                                                   : failure(L"Deleting in", status);
}

std::wstring commandLineOf(const std::wstring &program) { return L"\"" + program + L"\""; }

} // namespace autostart::runkey
