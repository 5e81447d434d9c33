#pragma once

#include "app/servicepanel/ServicePanelControl.h"
#include "core/Exception.h"

#include <QSemaphore>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>

// A service control manager that plays one service's states. Start, stop and create are called
// from the panel's worker thread; the test can hold them until it has looked at the busy panel.
class TFakeServiceControl : public TServiceControl {
public:
  TServiceState State(const QString &serviceName) override {
    std::lock_guard lock(m_mutex);
    m_calls << QStringLiteral("state ") + serviceName;
    if (managerFails) {
      throw Exception(QStringLiteral("System Error. Code: 5."));
    }
    if (!m_state) {
      throw Exception(QStringLiteral("Service not found"));
    }
    return *m_state;
  }
  void Start(const QString &serviceName) override {
    operate(QStringLiteral("start ") + serviceName, TServiceState::ssRunning);
  }
  void Stop(const QString &serviceName) override {
    operate(QStringLiteral("stop ") + serviceName, TServiceState::ssStopped);
  }
  void Create(const QString &serviceName, const QString &displayName, const QString &programPath) override {
    operate(QStringLiteral("create ") + serviceName + QStringLiteral(" | ") + displayName +
                QStringLiteral(" | ") + programPath,
            TServiceState::ssStopped);
  }

  void setState(std::optional<TServiceState> state) {
    std::lock_guard lock(m_mutex);
    m_state = state;
  }
  // Operations that are not "state": what the worker did.
  QStringList operations() const {
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const QString &call : m_calls) {
      if (!call.startsWith(QStringLiteral("state "))) {
        result << call;
      }
    }
    return result;
  }
  // While held, an operation waits for release() before it completes.
  void hold() { m_held = true; }
  void release() { m_gate.release(); }

  bool managerFails = false;
  bool operationFails = false;

private:
  void operate(const QString &call, TServiceState result) {
    if (m_held) {
      m_gate.acquire();
    }
    std::lock_guard lock(m_mutex);
    m_calls << call;
    if (operationFails) {
      throw Exception(QStringLiteral("Service did not react within timeframe given"));
    }
    m_state = result;
  }

  mutable std::mutex m_mutex;
  std::optional<TServiceState> m_state;
  QStringList m_calls;
  std::atomic<bool> m_held{false};
  QSemaphore m_gate;
};
