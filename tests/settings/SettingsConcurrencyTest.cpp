#include "SettingsTestSupport.h"
#include "settings/APIRegistry.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPerWriter = 1000;

TEST(SettingsConcurrency, TwoProcessesWritingAtOnceLoseNothing) {
  QFile::remove(settingsFilePath());
  TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, u"admin"_s);

  std::vector<std::unique_ptr<QProcess>> writers;
  for (const QString &prefix : {u"a_"_s, u"b_"_s}) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(testExecutable(), {u"--writer"_s, prefix, QString::number(kPerWriter)});
    ASSERT_TRUE(p->waitForStarted(10000));
    writers.push_back(std::move(p));
  }

  // While they write, every read sees a whole file. (Without an event loop a QProcess learns that
  // it finished only inside a wait.)
  int reads = 0;
  auto running = [&] {
    bool any = false;
    for (auto &p : writers)
      if (p->state() != QProcess::NotRunning && !p->waitForFinished(5))
        any = true;
    return any;
  };
  while (running() && reads < 20000) {
    ASSERT_EQ(TAPIRegistry::GetString(kTestFolder, u"bs2-userid"_s), u"admin"_s);
    ++reads;
  }
  EXPECT_GT(reads, 0);
  for (auto &p : writers) {
    if (p->state() != QProcess::NotRunning) {
      ASSERT_TRUE(p->waitForFinished(120000));
    }
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
  }

  const json::Value file = json::Value::parse(QByteArrayView(readAllBytes(settingsFilePath())));
  EXPECT_EQ(file.size(), 2 * kPerWriter + 1);
  for (const QString &prefix : {u"a_"_s, u"b_"_s}) {
    for (int i = 0; i < kPerWriter; ++i) {
      const QString name = prefix + QString::number(i);
      std::optional<json::Value> v = file.member(QStringView(name));
      ASSERT_TRUE(v) << name.toStdString();
      EXPECT_EQ(v->text(), QString::number(i));
    }
  }
}

TEST(SettingsConcurrency, ThreadsWithTheirOwnStoresLoseNothing) {
  QFile::remove(settingsFilePath());
  std::vector<std::thread> threads;
  std::vector<int> results(2, -1);
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([t, &results] {
      const QString prefix = t == 0 ? u"t0_"_s : u"t1_"_s;
      int failures = 0;
      TAPIRegistry reg(kTestFolder, true);
      for (int i = 0; i < 300; ++i) {
        try {
          reg.WriteInteger(prefix + QString::number(i), i);
        } catch (const Exception &) {
          ++failures;
        }
      }
      results[static_cast<std::size_t>(t)] = failures;
    });
  }
  for (auto &t : threads)
    t.join();
  EXPECT_EQ(results, std::vector<int>({0, 0}));
  TAPIRegistry reg(kTestFolder, false);
  for (const QString &prefix : {u"t0_"_s, u"t1_"_s})
    for (int i = 0; i < 300; ++i)
      ASSERT_EQ(reg.ReadInteger(prefix + QString::number(i)), i) << prefix.toStdString() << i;
}

} // namespace
