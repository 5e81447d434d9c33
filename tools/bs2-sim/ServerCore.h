#pragma once

#include "Server.h"

#include <QMetaObject>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace bs2sim {

// Owns the simulator's thread and the Server living on it; call() runs work there and waits.
class ServerCore {
public:
  explicit ServerCore(Model model);
  ~ServerCore();

  // Runs f(server) on the server thread and returns its result; exceptions come back to the caller.
  template <class F> auto call(F &&f) -> std::invoke_result_t<F, Server &> {
    using R = std::invoke_result_t<F, Server &>;
    if (QThread::currentThread() == &m_thread)
      return f(*m_server);
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
      runThere([&] {
        try {
          f(*m_server);
        } catch (...) {
          error = std::current_exception();
        }
      });
      if (error)
        std::rethrow_exception(error);
    } else {
      std::optional<R> result;
      runThere([&] {
        try {
          result.emplace(f(*m_server));
        } catch (...) {
          error = std::current_exception();
        }
      });
      if (error)
        std::rethrow_exception(error);
      return std::move(*result);
    }
  }

private:
  template <class G> void runThere(G &&g) {
    QMetaObject::invokeMethod(m_anchor.get(), std::forward<G>(g), Qt::BlockingQueuedConnection);
  }

  QThread m_thread;
  std::unique_ptr<QObject> m_anchor; // lives on m_thread; the target of call()
  std::unique_ptr<Server> m_server;
};

} // namespace bs2sim
