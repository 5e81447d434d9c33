#pragma once

#include "bs2-sim/Simulator.h"
#include "settings/APIRegistry.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

inline const QString kAdminPassword = QStringLiteral("Sim-Admin-Pass-7");

// Each test has a simulator of its own and starts from an empty settings store; the tool runs as
// the administrator would run it.
class ServerTool : public testing::Test {
protected:
  void SetUp() override;

  // The tool with the login on the command line and the password in VISTREL_PASSWORD.
  ToolRun run(const QStringList &arguments, const QByteArray &input = {});
  // The tool with exactly these arguments; the password variable only when given.
  static ToolRun runRaw(const QStringList &arguments, const QByteArray &input = {},
                        const QProcessEnvironment &environment = cleanEnvironment());
  QStringList login() const;

  static QProcessEnvironment cleanEnvironment(); // without VISTREL_PASSWORD
  QProcessEnvironment withPassword() const;
  // The stored connection of the current user, pointing at url.
  static void storeConnection(const QString &url, const QString &password);
  static TAPIRegistry store();
  static QString testCertificate(const char *name);

  // Requests the simulator got for this method and path, in order.
  QList<bs2sim::RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;

  bs2sim::Simulator sim;
};
