// A private settings store for the whole run, set before anything reads the environment; the tool's
// processes inherit it.
#include "app/common/VistrelIdentity.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv) {
  QTemporaryDir config;
  if (!config.isValid()) {
    std::fputs("cannot create a temporary settings folder\n", stderr);
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.path() + QStringLiteral("/system")));
  QCoreApplication application(argc, argv);
  SetVistrelIdentity();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
