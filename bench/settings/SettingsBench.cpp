// The viewer reads two Booleans per incoming event ("device_" + id among them); each read opens the
// store, reads and releases it. Goal: under 50 microseconds per read.
#include "app/common/VistrelIdentity.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString kFolder = u"BS2_Vistrel"_s;

// A store as the program leaves it: connection settings, geometry and 36 devices.
void fillRealisticStore() {
  const QString strings[][2] = {
      {SettingsNames::ApiProtocol, u"https"_s},
      {SettingsNames::ApiIp, u"192.0.2.14"_s},
      {SettingsNames::ApiPort, u"443"_s},
      {SettingsNames::ApiUrl, u"https://192.0.2.14:443/api/"_s},
      {SettingsNames::ApiTaPort, u"3002"_s},
      {SettingsNames::ApiTaUrl, u"https://192.0.2.14:3002/tna/"_s},
      {SettingsNames::UserId, u"admin"_s},
      {SettingsNames::Password, u"kQ3sd7/Zp+RuV1m9xYcW2bNf8gH4tL6e"_s},
      {SettingsNames::BiostarVersion, u"2.8.14.79"_s},
      {SettingsNames::EventTypePunches, u"'4096','4097','4098','4865','4867','4871'"_s},
      {SettingsNames::Language, u"ENG"_s},
      {SettingsNames::Help, u"[{\"caption\":\"Manual\",\"url\":\"https://example.invalid/manual.pdf\"}]"_s},
      {SettingsNames::Version, u"V.1.2.2"_s},
  };
  TAPIRegistry store(kFolder, true);
  for (const auto &s : strings)
    store.WriteString(s[0], s[1]);
  for (const QString &name :
       {SettingsNames::Left, SettingsNames::Top, SettingsNames::Width, SettingsNames::Height,
        SettingsNames::WindowState, SettingsNames::DevicesHeight})
    store.WriteInteger(name, 400);
  for (int i = 0; i < 31; ++i)
    store.WriteBool(SettingsNames::DevicePrefix + QString::number(540000000 + i * 1117), i % 3 != 0);
}

void BM_GetBool(benchmark::State &state) {
  const QString name =
      SettingsNames::DevicePrefix + QString::number(540000000 + 17 * 1117); // in the middle of the file
  for (auto _ : state)
    benchmark::DoNotOptimize(TAPIRegistry::GetBool(kFolder, name));
}
BENCHMARK(BM_GetBool)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  QTemporaryDir config; // never the user's own settings
  if (!config.isValid())
    return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  SetVistrelIdentity();
  fillRealisticStore();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
