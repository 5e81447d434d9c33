#include "BenchSupport.h"

#include "app/common/VistrelIdentity.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/SettingsNames.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

BenchServer::BenchServer(const QByteArray &fixtureJson) : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
  const QString fixturePath = m_config.filePath(u"fixture.json"_s);
  QFile fixture(fixturePath);
  if (!fixture.open(QIODevice::WriteOnly) || fixture.write(fixtureJson) != fixtureJson.size())
    throw Exception(u"cannot write the fixture"_s);
  fixture.close();
  m_sim = std::make_unique<bs2sim::Simulator>(fixturePath);
  m_sim->start();

  SetVistrelIdentity();
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  store.WriteString(SettingsNames::ApiProtocol, u"http"_s);
  store.WriteString(SettingsNames::ApiIp, u"127.0.0.1"_s);
  store.WriteString(SettingsNames::ApiPort, QString::number(m_sim->port()));
  store.WriteString(SettingsNames::ApiUrl, m_sim->apiUrl());
  store.WriteString(SettingsNames::UserId, m_sim->adminLogin());
  store.WriteString(SettingsNames::Password,
                    TCrypt::EncodePWDEx(m_sim->adminPassword(), TCrypt::ProgramSecurityString(), 0, 5));
  store.WriteString(SettingsNames::EventTypePunches, u"'4865','4867'"_s);
}

BenchServer::~BenchServer() {
  m_sim.reset();
  qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

void BenchServer::selectDevice(const QString &id) {
  TAPIRegistry::SetBool(AppIdentity().AppSettingsFolder, SettingsNames::DevicePrefix + id, true);
}

TAppSeams BenchServer::quietSeams() {
  TAppSeams seams = TAppSeams::system();
  seams.showMessage = [](QWidget *, const QString &text) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
  };
  seams.endProcess = [](int) { std::fputs("the program would end here\n", stderr); };
  return seams;
}

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty())
    return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
  return samples[std::min(rank, samples.size() - 1)];
}
