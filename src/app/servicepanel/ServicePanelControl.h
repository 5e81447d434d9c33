#pragma once

#include "Generics/ServiceTypes.h"

#include <QString>

#include <memory>

// The service control manager as the service panel sees it. Every call works on a fresh
// snapshot of its own, so the panel's refresh and its worker thread share nothing. Failures raise
// the generic error (Exception).
class TServiceControl {
public:
  virtual ~TServiceControl() = default;

  // The service's state; raises when the manager cannot be opened, the service does not exist or
  // its state is unknown.
  virtual TServiceState State(const QString &serviceName) = 0;
  // Start and stop return once the service has got there, or raise.
  virtual void Start(const QString &serviceName) = 0;
  virtual void Stop(const QString &serviceName) = 0;
  virtual void Create(const QString &serviceName, const QString &displayName, const QString &programPath) = 0;
};

// This system's service control manager: the Windows one, or on other systems none (every call
// raises, so the panel shows "Not Exist" and a click changes nothing). Create it on the main thread.
std::shared_ptr<TServiceControl> SystemServiceControl();
