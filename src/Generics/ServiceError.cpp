#include "Generics/ServiceError.h"

#include "core/SystemErrorText.h"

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

} // namespace

TServiceError::TServiceError(std::wstring message)
    : m_message(std::move(message)), m_utf8(toUtf8(m_message)) {}

TServiceError SystemError(DWORD code) {
  std::wstring message = L"System Error. Code: " + std::to_wstring(code) + L".";
  const std::wstring text = systemErrorText(code);
  if (!text.empty()) {
    message += L"\r\n" + text;
  }
  return TServiceError(message);
}

void RaiseLastSystemError() { throw SystemError(GetLastError()); }
