#pragma once

#include <windows.h>

#include <utility>

// Owns one handle of the service control manager (manager or service) and closes it once.
class TScHandle {
public:
  TScHandle() = default;
  explicit TScHandle(SC_HANDLE handle) : m_handle(handle) {}
  ~TScHandle() { reset(); }
  TScHandle(TScHandle &&other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  TScHandle &operator=(TScHandle &&other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.m_handle, nullptr));
    }
    return *this;
  }
  TScHandle(const TScHandle &) = delete;
  TScHandle &operator=(const TScHandle &) = delete;

  SC_HANDLE get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void reset(SC_HANDLE handle = nullptr) {
    if (m_handle != nullptr) {
      CloseServiceHandle(m_handle);
    }
    m_handle = handle;
  }

private:
  SC_HANDLE m_handle = nullptr;
};
