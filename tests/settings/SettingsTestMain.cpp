#include "SettingsTestSupport.h"
#include "app/common/VistrelIdentity.h"
#include "settings/APIRegistry.h"
#include "settings/FileSettingsBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
QString g_executable;
}

QString settingsFilePath() { return TFileSettingsBackend::pathFor(kTestFolder); }

QString systemSettingsDir(int index) {
  return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/system-"_s + QString::number(index);
}

QString systemSettingsPath(int index) { return systemSettingsDir(index) + u'/' + kTestFolder + u".json"_s; }

QByteArray readAllBytes(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

void writeAllBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
}

QString testExecutable() { return g_executable; }

int runWriter(const QString &prefix, int count) {
  try {
    for (int i = 0; i < count; ++i)
      TAPIRegistry::SetInteger(kTestFolder, prefix + QString::number(i), i);
  } catch (const Exception &e) {
    std::fprintf(stderr, "writer %s: %s\n", qPrintable(prefix), e.what());
    return 1;
  }
  return 0;
}

int runLockHolder(const QString &lockPath) {
  QLockFile lock(lockPath);
  if (!lock.tryLock(30000))
    return 1;
  std::fputs("locked\n", stdout);
  std::fflush(stdout);
  while (std::fgetc(stdin) != '\n' && !std::feof(stdin)) {
  }
  lock.unlock();
  return 0;
}

int main(int argc, char **argv) {
  g_executable = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
  SetVistrelIdentity();
  if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) // started by the concurrency test
    return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
  if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) // started by the lock tests
    return runLockHolder(QString::fromLocal8Bit(argv[2]));

  // Every test run gets its own configuration directory, never the user's.
  QTemporaryDir config;
  if (!config.isValid())
    return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  // And its own system-wide folders, two of them, as $XDG_CONFIG_DIRS may list.
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemSettingsDir(0) + u':' + systemSettingsDir(1)));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
