#include "settings/WinRegistryBackend.h"

#include "core/SystemErrorText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace {

// wchar_t is UTF-16 on Windows, so the two string types share their code units.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }

HKEY keyOf(void *key) { return static_cast<HKEY>(key); }

std::u16string fromWide(const std::wstring &text) { return {text.begin(), text.end()}; }

// The key and the system's words for what went wrong there, as the file store gives its path and
// reason.
std::u16string describe(const std::u16string &where, LONG code) {
  return where + u": " + fromWide(systemErrorReason(static_cast<unsigned long>(code)));
}

template <typename T> TSettingsRead<T> readOutcome(TSettingsStatus status, std::u16string detail = {}) {
  TSettingsRead<T> r;
  r.status = status;
  r.detail = std::move(detail);
  return r;
}

} // namespace

TSettingsOpenResult TWinRegistryBackend::open(TRegistryRoot root, const std::u16string &folder,
                                              bool canCreate) {
  HKEY rootKey = HKEY_CURRENT_USER;
  std::u16string rootName = u"HKEY_CURRENT_USER";
  switch (root) {
  case TRegistryRoot::CurrentUser:
    rootKey = HKEY_CURRENT_USER;
    rootName = u"HKEY_CURRENT_USER";
    break;
  }
  // Relative to the root: the registry API takes no leading backslash.
  const std::u16string path = u"SYSTEM\\CurrentControlSet\\Services\\" + folder;
  HKEY key = nullptr;
  LONG rc;
  if (canCreate) {
    rc = RegCreateKeyExW(rootKey, wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                         nullptr, &key, nullptr);
  } else {
    rc = RegOpenKeyExW(rootKey, wide(path), 0, KEY_READ | KEY_WRITE, &key);
  }
  const std::u16string where = rootName + u"\\" + path;
  if (rc != ERROR_SUCCESS)
    return {nullptr, describe(where, rc)};
  return {std::unique_ptr<TSettingsBackend>(new TWinRegistryBackend(key, where)), {}};
}

TSettingsRead<std::unique_ptr<TWinRegistryBackend>>
TWinRegistryBackend::openMachineKey(const std::u16string &path) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, KEY_READ | KEY_WOW64_64KEY, &key);
  const std::u16string where = u"HKEY_LOCAL_MACHINE\\" + path;
  TSettingsRead<std::unique_ptr<TWinRegistryBackend>> r;
  if (rc == ERROR_FILE_NOT_FOUND) {
    r.status = TSettingsStatus::Absent;
  } else if (rc != ERROR_SUCCESS) {
    r.status = TSettingsStatus::Failed;
    r.detail = describe(where, rc);
  } else {
    r.value.reset(new TWinRegistryBackend(key, where));
  }
  return r;
}

TWinRegistryBackend::~TWinRegistryBackend() { RegCloseKey(keyOf(m_key)); }

TSettingsRead<std::u16string> TWinRegistryBackend::readString(const std::u16string &name) {
  // The value may change size between the two calls; retry until it holds still.
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(keyOf(m_key), wide(name), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
      return readOutcome<std::u16string>(TSettingsStatus::Absent);
    if (rc != ERROR_SUCCESS)
      return readOutcome<std::u16string>(TSettingsStatus::Failed, describe(m_where, rc));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
      return readOutcome<std::u16string>(TSettingsStatus::OtherKind);
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(keyOf(m_key), wide(name), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()),
                          &got);
    if (rc == ERROR_MORE_DATA)
      continue;
    if (rc == ERROR_FILE_NOT_FOUND)
      return readOutcome<std::u16string>(TSettingsStatus::Absent);
    if (rc != ERROR_SUCCESS)
      return readOutcome<std::u16string>(TSettingsStatus::Failed, describe(m_where, rc));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
      return readOutcome<std::u16string>(TSettingsStatus::OtherKind);
    // Stored data need not end with a terminator; stop at the first one if it does.
    std::size_t units = got / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < units && buffer[length] != L'\0')
      ++length;
    TSettingsRead<std::u16string> r;
    r.value.assign(reinterpret_cast<const char16_t *>(buffer.data()), length);
    return r;
  }
  return readOutcome<std::u16string>(TSettingsStatus::Failed, u"the value kept changing while it was read");
}

TSettingsRead<std::int32_t> TWinRegistryBackend::readInteger(const std::u16string &name) {
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  LONG rc =
      RegQueryValueExW(keyOf(m_key), wide(name), nullptr, &type, reinterpret_cast<BYTE *>(&data), &size);
  if (rc == ERROR_FILE_NOT_FOUND)
    return readOutcome<std::int32_t>(TSettingsStatus::Absent);
  if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof(data))))
    return readOutcome<std::int32_t>(TSettingsStatus::OtherKind);
  if (rc != ERROR_SUCCESS)
    return readOutcome<std::int32_t>(TSettingsStatus::Failed, describe(m_where, rc));
  TSettingsRead<std::int32_t> r;
  r.value = static_cast<std::int32_t>(data);
  return r;
}

TSettingsOutcome TWinRegistryBackend::writeString(const std::u16string &name, const std::u16string &value) {
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)); // with the terminator
  LONG rc = RegSetValueExW(keyOf(m_key), wide(name), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           bytes);
  return rc == ERROR_SUCCESS ? TSettingsOutcome{}
                             : TSettingsOutcome{TSettingsStatus::Failed, describe(m_where, rc)};
}

TSettingsOutcome TWinRegistryBackend::writeInteger(const std::u16string &name, std::int32_t value) {
  const DWORD data = static_cast<DWORD>(value);
  LONG rc = RegSetValueExW(keyOf(m_key), wide(name), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                           sizeof(data));
  return rc == ERROR_SUCCESS ? TSettingsOutcome{}
                             : TSettingsOutcome{TSettingsStatus::Failed, describe(m_where, rc)};
}

TSettingsRead<bool> TWinRegistryBackend::deleteValue(const std::u16string &name) {
  LONG rc = RegDeleteValueW(keyOf(m_key), wide(name));
  TSettingsRead<bool> r;
  if (rc == ERROR_FILE_NOT_FOUND)
    return r; // value false: nothing was there
  if (rc != ERROR_SUCCESS)
    return readOutcome<bool>(TSettingsStatus::Failed, describe(m_where, rc));
  r.value = true;
  return r;
}

TSettingsRead<bool> TWinRegistryBackend::valueExists(const std::u16string &name) {
  LONG rc = RegQueryValueExW(keyOf(m_key), wide(name), nullptr, nullptr, nullptr, nullptr);
  TSettingsRead<bool> r;
  if (rc == ERROR_SUCCESS) {
    r.value = true;
  } else if (rc != ERROR_FILE_NOT_FOUND) {
    return readOutcome<bool>(TSettingsStatus::Failed, describe(m_where, rc));
  }
  return r;
}

TSettingsRead<std::vector<std::u16string>> TWinRegistryBackend::valueNames() {
  // Another writer may add values meanwhile; start again when the key grows under the walk.
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD count = 0;
    DWORD longest = 0; // in characters, without the terminator
    LONG rc = RegQueryInfoKeyW(keyOf(m_key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               &longest, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
      return readOutcome<std::vector<std::u16string>>(TSettingsStatus::Failed, describe(m_where, rc));
    TSettingsRead<std::vector<std::u16string>> r;
    std::vector<wchar_t> buffer(longest + 1, L'\0');
    bool grew = false;
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(buffer.size());
      rc = RegEnumValueW(keyOf(m_key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS)
        break;
      if (rc == ERROR_MORE_DATA) {
        grew = true;
        break;
      }
      if (rc != ERROR_SUCCESS)
        return readOutcome<std::vector<std::u16string>>(TSettingsStatus::Failed, describe(m_where, rc));
      r.value.emplace_back(reinterpret_cast<const char16_t *>(buffer.data()), length);
    }
    if (!grew)
      return r;
  }
  return readOutcome<std::vector<std::u16string>>(TSettingsStatus::Failed,
                                                  u"the key kept changing while its values were listed");
}

TSettingsOpenResult OpenSettingsBackend(TRegistryRoot root, const std::u16string &folder, bool canCreate) {
  return TWinRegistryBackend::open(root, folder, canCreate);
}

std::u16string TWinRegistryBackend::changeStamp() {
  DWORD values = 0;
  FILETIME written{};
  if (RegQueryInfoKeyW(keyOf(m_key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, &written) != ERROR_SUCCESS)
    return {}; // cannot tell: read again
  const std::wstring text = std::to_wstring(written.dwHighDateTime) + L':' +
                            std::to_wstring(written.dwLowDateTime) + L':' + std::to_wstring(values);
  return fromWide(text);
}

TSettingsRead<std::vector<std::u16string>> TWinRegistryBackend::readNameList(const std::u16string &name) {
  using Names = std::vector<std::u16string>;
  for (int attempt = 0; attempt < 8; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(keyOf(m_key), wide(name), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND)
      return readOutcome<Names>(TSettingsStatus::Absent);
    if (rc != ERROR_SUCCESS)
      return readOutcome<Names>(TSettingsStatus::Failed, describe(m_where, rc));
    if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_EXPAND_SZ)
      return readOutcome<Names>(TSettingsStatus::OtherKind);
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(keyOf(m_key), wide(name), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()),
                          &got);
    if (rc == ERROR_MORE_DATA)
      continue;
    if (rc == ERROR_FILE_NOT_FOUND)
      return readOutcome<Names>(TSettingsStatus::Absent);
    if (rc != ERROR_SUCCESS)
      return readOutcome<Names>(TSettingsStatus::Failed, describe(m_where, rc));
    // A multi-string's items end at each terminator; a string's names at separators too.
    const bool multi = type == REG_MULTI_SZ;
    const std::size_t units = got / sizeof(wchar_t);
    TSettingsRead<Names> r;
    std::u16string current;
    for (std::size_t i = 0; i <= units; ++i) {
      const wchar_t c = i < units ? buffer[i] : L'\0';
      const bool ends = c == L'\0' || (!multi && (c == L',' || c == L';' || c == L' ' || c == L'\t'));
      if (!ends) {
        current.push_back(static_cast<char16_t>(c));
        continue;
      }
      if (!current.empty())
        r.value.push_back(std::move(current));
      current.clear();
      if (c == L'\0' && !multi)
        break;
    }
    return r;
  }
  return readOutcome<Names>(TSettingsStatus::Failed, u"the value kept changing while it was read");
}
