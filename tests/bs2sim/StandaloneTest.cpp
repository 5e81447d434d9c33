// The bs2-sim program as a person starts it.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

using namespace bs2sim::test;

namespace {

struct Finished {
  int exitCode = -1;
  QString output;
};

Finished runToEnd(const QStringList &arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(BS2SIM_PROGRAM), arguments);
  if (!process.waitForFinished(30000)) { // wide: starting a program on a loaded machine
    process.kill();
    process.waitForFinished();
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

TEST(Standalone, HelpListsTheOptions) {
  const Finished run = runToEnd({QStringLiteral("--help")});
  EXPECT_EQ(run.exitCode, 0);
  for (const char *option : {"--port", "--bind", "--cert", "--key", "--fixture", "--demo", "--photo-format",
                             "--session-lifetime", "--login-version", "--refuse-trailing-slash"})
    EXPECT_TRUE(run.output.contains(QLatin1String(option))) << option;
}

TEST(Standalone, BadArgumentsAreRefusedWithAReason) {
  const struct {
    QStringList arguments;
    int exitCode;
    const char *reason;
  } cases[] = {
      {{QStringLiteral("--port"), QStringLiteral("http")}, 2, "--port needs a number"},
      {{QStringLiteral("--port"), QStringLiteral("70000")}, 2, "--port needs a number"},
      {{QStringLiteral("--cert"), QStringLiteral("c.pem")}, 2, "--cert and --key go together"},
      {{QStringLiteral("--demo"), QStringLiteral("0")}, 2, "--demo needs a positive number"},
      {{QStringLiteral("--photo-format"), QStringLiteral("gif")}, 2, "--photo-format is jpeg or png"},
      {{QStringLiteral("--refuse-trailing-slash"), QStringLiteral("maybe")},
       2,
       "--refuse-trailing-slash is on or off"},
      {{QStringLiteral("--fixture"), QStringLiteral("/nonexistent/f.json")},
       1,
       "Fixture /nonexistent/f.json"},
      {{QStringLiteral("--bind"), QStringLiteral("nowhere")}, 1, "Not an IP address: nowhere"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const Finished run = runToEnd(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.output.contains(QLatin1String(c.reason))) << run.output.toStdString();
  }
}

TEST(Standalone, PrintsWhereAndHowToLogIn) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(BS2SIM_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0")});
  // Until the last line is out, with a deadline rather than a number of reads (the text may come
  // in any number of pieces, and the program may start slowly on a loaded machine).
  QString output;
  const QDeadlineTimer deadline(30000);
  while (!output.contains(u"Ctrl+C") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
    process.waitForReadyRead(100);
    output += QString::fromLocal8Bit(process.readAll());
  }
  output += QString::fromLocal8Bit(process.readAll()); // what came with its end, if it ended
  const QRegularExpressionMatch url =
      QRegularExpression(QStringLiteral("REST API: +(http://127\\.0\\.0\\.1:\\d+/api/)")).match(output);
  const QRegularExpressionMatch login = QRegularExpression(QStringLiteral("Login id: +(\\S+)")).match(output);
  const QRegularExpressionMatch password =
      QRegularExpression(QStringLiteral("Password: +(\\S+)")).match(output);
  ASSERT_TRUE(url.hasMatch() && login.hasMatch() && password.hasMatch()) << output.toStdString();

  const Reply reply = send(url.captured(1) + QStringLiteral("login"), "POST",
                           "{\"User\": {\"login_id\": \"" + login.captured(1).toUtf8() +
                               "\",\"password\": \"" + password.captured(1).toUtf8() + "\"}}");
  EXPECT_EQ(reply.status, 200);
  EXPECT_FALSE(reply.header("bs-session-id").isEmpty());
  const Reply state = send(url.captured(1).chopped(4) + QStringLiteral("sim/state"), "GET");
  EXPECT_EQ(object(state.body)[u"requests"].toInt(), 1);

  process.kill();
  process.waitForFinished();
}

} // namespace
