// The command line itself: help for every command, the version, and the lines it refuses (exit 2)
// before anything is sent.
#include "ServerToolFixture.h"

using namespace Qt::StringLiterals;

TEST_F(ServerTool, EveryCommandHasItsHelp) {
  const ToolRun tool = runRaw({u"--help"_s});
  EXPECT_EQ(tool.exitCode, 0);
  const QStringList commands{u"devices list"_s,  u"devices get"_s, u"devices set"_s,   u"users list"_s,
                             u"users search"_s,  u"users get"_s,   u"users add"_s,     u"users update"_s,
                             u"users delete"_s,  u"cards list"_s,  u"cards add"_s,     u"groups list"_s,
                             u"groups search"_s, u"groups add"_s,  u"events search"_s, u"events export"_s,
                             u"doors list"_s,    u"doors open"_s,  u"event-types"_s,   u"wiegand-formats"_s};
  for (const QString &command : commands) {
    SCOPED_TRACE(command.toStdString());
    EXPECT_TRUE(tool.out.contains(u"\n  "_s + command + u' ')) << "missing from the command list";
    const ToolRun help = runRaw(command.split(u' ') + QStringList{u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(u"usage: vistrel-server "_s + command)) << help.out.toStdString();
  }
  const ToolRun group = runRaw({u"users"_s});
  EXPECT_EQ(group.exitCode, 2);
  EXPECT_TRUE(group.out.startsWith(u"usage: vistrel-server users COMMAND"_s));
  EXPECT_EQ(runRaw({u"users"_s, u"--help"_s}).exitCode, 0);
  EXPECT_EQ(runRaw({}).exitCode, 2);
  const ToolRun version = runRaw({u"--version"_s});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith(u"vistrel-server "_s));
}

TEST_F(ServerTool, CommandLinesThatCannotBeFollowedSendNothing) {
  const struct {
    QStringList arguments;
    QString err;
  } cases[] = {
      {{u"frobnicate"_s}, u"vistrel-server: unknown command \"frobnicate\""_s},
      {{u"users"_s, u"frobnicate"_s}, u"vistrel-server: unknown command \"users frobnicate\""_s},
      {{u"doors"_s, u"list"_s, u"--colour"_s}, u"vistrel-server: unknown option --colour"_s},
      {{u"doors"_s, u"list"_s, u"--json"_s, u"--csv"_s}, u"--json and --csv exclude each other"_s},
      {{u"doors"_s, u"list"_s, u"--json=yes"_s}, u"--json takes no value"_s},
      {{u"doors"_s, u"list"_s, u"extra"_s}, u"unexpected argument \"extra\""_s},
      {{u"doors"_s, u"open"_s}, u"missing the door's ID"_s},
      {{u"doors"_s, u"open"_s, u"front"_s}, u"the door's ID is a whole number from 1"_s},
      {{u"users"_s, u"add"_s, u"80"_s}, u"--name is required"_s},
      {{u"users"_s, u"add"_s, u"80"_s, u"--name"_s, u"X"_s, u"--group"_s, u"staff"_s},
       u"--group must be a whole number, not \"staff\""_s},
      {{u"users"_s, u"add"_s, u"80"_s, u"--name"_s, u"X"_s, u"--expiry"_s, u"soon"_s},
       u"--expiry takes a date or a date and time"_s},
      {{u"users"_s, u"update"_s, u"2"_s}, u"nothing to change"_s},
      {{u"users"_s, u"update"_s, u"2"_s, u"--disabled"_s, u"--enabled"_s},
       u"--disabled and --enabled exclude each other"_s},
      {{u"users"_s, u"list"_s, u"--order"_s, u"age"_s}, u"--order takes name, user_id, email"_s},
      {{u"users"_s, u"list"_s, u"--limit"_s, u"0"_s}, u"--limit takes a whole number from 1"_s},
      {{u"users"_s, u"list"_s, u"--limit"_s}, u"--limit needs a value"_s},
      {{u"cards"_s, u"add"_s, u"9"_s, u"--type"_s, u"magnetic"_s}, u"--type takes csn, wiegand"_s},
      {{u"devices"_s, u"set"_s, u"541530001"_s}, u"nothing to change"_s},
      {{u"devices"_s, u"set"_s, u"541530001"_s, u"name"_s}, u"\"name\" is not FIELD=VALUE"_s},
      {{u"devices"_s, u"set"_s, u"541530001"_s, u"id=7"_s}, u"a device's id cannot be changed"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
  }
  EXPECT_TRUE(sim.requests().isEmpty());
  const ToolRun noUser = runRaw({u"--url"_s, sim.apiUrl(), u"doors"_s, u"list"_s}, {}, withPassword());
  EXPECT_EQ(noUser.exitCode, 2);
  EXPECT_TRUE(noUser.err.contains(u"--url needs --user"_s)) << noUser.err.toStdString();
}
