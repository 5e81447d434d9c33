// Device page rebuild with 2,000 devices: the list query, the rows and their layout (goal < 0.5 s).
#include "BenchSupport.h"

#include "app/main/Main.h"
#include "settings/SettingsNames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QScrollArea>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDevices = 2000;

QByteArray fixture() {
  QByteArray devices;
  for (int i = 1; i <= kDevices; ++i) {
    if (i > 1)
      devices += ',';
    devices += R"({"id": ")" + QByteArray::number(540000000 + i) + R"(", "name": "Reader )" +
               QByteArray::number(i) + R"(", "status": ")" + (i % 10 == 0 ? "0" : "1") +
               R"(", "device_type_id": {"id": "10", "name": "BioStation 2"}})";
  }
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [], "devices": [)" + devices +
         "]}";
}

void BM_DevicePageRebuild(benchmark::State &state) {
  BenchServer server(fixture());
  for (int i = 1; i <= kDevices; i += 3)
    server.selectDevice(QString::number(540000000 + i));
  TFMain window(BenchServer::quietSeams());
  window.show();
  // The list comes from the server worker: each rebuild waits for it and builds the rows.
  const auto rebuilt = [&window] {
    while (window.devicesLoading())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  while (!window.isStarted())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  window.VisualitzaAplicacio(); // the page on screen, built once
  rebuilt();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    window.btnRefreshClick();
    rebuilt();
    QCoreApplication::processEvents(); // layout and paint of the new rows
  }
  qsizetype rows = 0;
  for (const QFrame *row : window.SB_Devices->widget()->findChildren<QFrame *>())
    rows += row->objectName().startsWith(SettingsNames::DevicePrefix);
  state.counters["rows"] = static_cast<double>(rows);
  window.close();
}
BENCHMARK(BM_DevicePageRebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
