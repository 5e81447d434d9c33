#pragma once

#include "settings/APIRegistry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Each test starts from an empty store; the tool is run as the administrator would run it.
class SettingsTool : public testing::Test {
protected:
  void SetUp() override;

  // Runs the built tool with these arguments and this standard input (closed after it).
  static ToolRun run(const QStringList &arguments, const QByteArray &input = {});
  // The same with a copy of the tool somewhere else.
  static ToolRun runTool(const QString &tool, const QStringList &arguments, const QByteArray &input = {});

  static QString folder();
  static QString storePath();
  static QByteArray storeBytes(); // the store file as it is now (empty when missing)
  static TAPIRegistry store();
  // The system-wide file along the test's $XDG_CONFIG_DIRS (removed before each test).
  static QString systemPath();
  static void writeSystem(const QByteArray &json);
};
