#pragma once

#include "bs2-sim/Simulator.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "support/Raised.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Upper bound for waiting on the simulator; generous, as CI runs many test processes at once.
inline constexpr int kWait = 15000;

inline QString testCertificate(const char *name) {
  return QStringLiteral(VISTREL_TEST_CERTS "/") + QLatin1String(name);
}

inline bs2sim::TlsFiles testServerTls() {
  return {testCertificate("server.pem"), testCertificate("server.key")};
}

// Runs the thread's events for a while, so that anything that would arrive has arrived.
inline void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A simulator on 127.0.0.1 (plain or TLS) and a client pointed at it.
class SimTest : public testing::Test {
protected:
  void startSim(bool tls = false) {
    port = sim.start(tls ? std::optional<bs2sim::TlsFiles>(testServerTls()) : std::nullopt);
    portText = QString::number(port);
    if (tls)
      api.setTrustedCaFile(testCertificate("ca.pem"));
  }
  void SetUp() override { startSim(); }

  // Logs in as the simulator's administrator and forgets the login request.
  void login() {
    TResponse response;
    api.Login(response, sim.isHttps(), sim.hostAddress(), portText, sim.adminLogin(), sim.adminPassword(),
              QStringLiteral("3002"));
    ASSERT_TRUE(response.ok);
    sim.clearRequests();
  }

  QList<bs2sim::RecordedRequest> requestsTo(const QString &path) const {
    QList<bs2sim::RecordedRequest> found;
    for (const bs2sim::RecordedRequest &r : sim.requests()) {
      if (r.path == path)
        found.append(r);
    }
    return found;
  }

  // The request the simulator received last, and its body as text.
  bs2sim::RecordedRequest last() const { return sim.requests().value(sim.requests().size() - 1); }
  QString lastBody() const { return QString::fromUtf8(last().body); }

  bs2sim::Simulator sim;
  quint16 port = 0;
  QString portText;
  TDM_BS2API api{nullptr};
};

// Collects the deliveries of the event channel.
struct EventSink {
  std::vector<std::optional<json::Value>> events;
  TBS2SocketEvent callback() {
    return [this](const std::optional<json::Value> &jv) { events.push_back(jv); };
  }
};
