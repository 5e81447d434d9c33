#include "StallProbe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

StallProbe::StallProbe() {
  m_clock.start();
  m_poster = std::thread([this] {
    while (m_running.load()) {
      const qint64 posted = m_clock.nsecsElapsed();
      ++m_pending;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, posted] {
            const qint64 waited = m_clock.nsecsElapsed() - posted;
            qint64 largest = m_largestNs.load();
            while (waited > largest && !m_largestNs.compare_exchange_weak(largest, waited)) {
            }
            --m_pending;
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

StallProbe::~StallProbe() { stop(); }

void StallProbe::stop() {
  m_running.store(false);
  if (m_poster.joinable())
    m_poster.join();
}

double StallProbe::finish() {
  stop();
  while (m_pending.load() > 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return static_cast<double>(m_largestNs.load()) / 1e6;
}
