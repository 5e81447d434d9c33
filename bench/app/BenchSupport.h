#pragma once

#include "app/common/AppSeams.h"
#include "bs2-sim/Simulator.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A private settings store holding a working connection to an in-process simulator.
class BenchServer {
public:
  // fixtureJson: a data set in the simulator's fixture format; its admin password is "bench".
  explicit BenchServer(const QByteArray &fixtureJson);
  ~BenchServer();

  bs2sim::Simulator &sim() { return *m_sim; }
  void selectDevice(const QString &id);
  static TAppSeams quietSeams(); // message boxes printed, nothing ends the process

private:
  QTemporaryDir m_config;
  QByteArray m_oldConfigHome;
  std::unique_ptr<bs2sim::Simulator> m_sim;
};

double percentile(std::vector<double> samples, double fraction);
