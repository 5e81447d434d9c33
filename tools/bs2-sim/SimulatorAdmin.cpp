// The simulator facade's access to the administration data.
#include "Simulator.h"

#include "ServerCore.h"

namespace bs2sim {

void Simulator::replaceCards(int count) {
  m_core->call([&](Server &s) { s.model().admin.replaceCards(std::max(0, count)); });
}

int Simulator::cardCount() const {
  return m_core->call([](Server &s) { return int(s.model().admin.cards.size()); });
}

QStringList Simulator::openedDoors() const {
  return m_core->call([](Server &s) { return s.model().admin.openedDoors; });
}

QByteArray Simulator::exportedFile(const QString &uri) const {
  return m_core->call([&](Server &s) { return s.model().admin.exports.value(uri); });
}

} // namespace bs2sim
