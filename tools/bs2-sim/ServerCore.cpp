#include "ServerCore.h"

namespace bs2sim {

ServerCore::ServerCore(Model model) : m_anchor(std::make_unique<QObject>()) {
  m_thread.setObjectName(QStringLiteral("bs2-sim"));
  m_anchor->moveToThread(&m_thread);
  m_thread.start();
  // Created on its thread, so that its sockets and timers belong there.
  runThere([this, &model] { m_server = std::make_unique<Server>(std::move(model)); });
}

ServerCore::~ServerCore() {
  runThere([this] { m_server.reset(); });
  m_thread.quit();
  m_thread.wait();
}

} // namespace bs2sim
