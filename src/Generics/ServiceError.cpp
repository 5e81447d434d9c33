#include "Generics/ServiceError.h"

namespace {

std::string toUtf8(const std::wstring &text) {
  if (text.empty()) {
    return {};
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                        nullptr);
  }
  return utf8;
}

std::wstring systemText(DWORD code) {
  wchar_t *buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::wstring text;
  if (length > 0 && buffer != nullptr) {
    text.assign(buffer, length);
  }
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

} // namespace

TServiceError::TServiceError(std::wstring message)
    : m_message(std::move(message)), m_utf8(toUtf8(m_message)) {}

TServiceError SystemError(DWORD code) {
  std::wstring message = L"System Error. Code: " + std::to_wstring(code) + L".";
  const std::wstring text = systemText(code);
  if (!text.empty()) {
    message += L"\r\n" + text;
  }
  return TServiceError(message);
}

void RaiseLastSystemError() { throw SystemError(GetLastError()); }
