// set, get, unset, list and the help texts, on the private store.
#include "ToolFixture.h"

#include "settings/SettingsNames.h"
#include "json/JsonValue.h"

using namespace Qt::StringLiterals;

namespace {

// The line of `list` for one name, split at its blanks into name, kind and the rest.
QStringList listLine(const QString &listing, const QString &name) {
  for (const QString &line : listing.split(u'\n')) {
    QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    if (!fields.isEmpty() && fields.first() == name) {
      const QString kind = fields.value(1);
      const qsizetype at = line.indexOf(kind, name.size()) + kind.size();
      return {name, kind, line.mid(at).trimmed()};
    }
  }
  return {};
}

} // namespace

TEST_F(SettingsTool, SetWritesTheTableKindAndGetPrintsItBack) {
  const struct {
    QString name, text;
    TRegDataType stored;
  } cases[] = {
      {u"bs2-api-ip"_s, u"192.0.2.14"_s, TRegDataType::rdString},
      {u"bs2-api-port"_s, u"8443"_s, TRegDataType::rdString}, // digits, yet a string in the table
      {u"event_type_punches"_s, u"'4865','4867'"_s, TRegDataType::rdString},
      {u"help"_s, u"[{\"name_\": \"Manual\", \"url_\": \"C:\\\\Program Files\\\\h.pdf\"}]"_s,
       TRegDataType::rdString},
      {u"version"_s, QString(), TRegDataType::rdString}, // an empty string is a value too
      {u"bs2-userid"_s, u"Jösé \u20ac"_s, TRegDataType::rdString},
      {u"Left"_s, u"-12"_s, TRegDataType::rdInteger},
      {u"Width"_s, u"2147483647"_s, TRegDataType::rdInteger},
      {u"Top"_s, u"-2147483648"_s, TRegDataType::rdInteger},
      {u"device_541530001"_s, u"1"_s, TRegDataType::rdInteger},
      {u"device_7"_s, u"0"_s, TRegDataType::rdInteger},
      {u"bs2-api-port"_s, u"1"_s, TRegDataType::rdString},
      {u"bs2-api-ta-port"_s, u"65535"_s, TRegDataType::rdString},
      {u"bs2-api-ta-port"_s, QString(), TRegDataType::rdString}, // stored so while it is not used
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const ToolRun set = run({u"set"_s, c.name, c.text});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    // It says what it stored, strings as the list shows them.
    const QString shown = c.stored == TRegDataType::rdString ? u'"' + json::escape(c.text) + u'"' : c.text;
    EXPECT_EQ(set.out, u"stored "_s + c.name + u" = "_s + shown + u'\n');
    TAPIRegistry reg = store();
    EXPECT_EQ(reg.GetDataType(c.name), c.stored);
    if (c.stored == TRegDataType::rdString)
      EXPECT_EQ(reg.ReadString(c.name), c.text);
    else
      EXPECT_EQ(reg.ReadInteger(c.name), c.text.toInt());
    const ToolRun get = run({u"get"_s, c.name});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, c.text + u'\n');
  }
}

TEST_F(SettingsTool, SetWarnsWhenTheAcceptedCodesLackTheirQuotes) {
  const struct {
    QString text;
    bool warned;
  } cases[] = {{u"4865,4867"_s, true}, {u"'4865' '4867'"_s, false}, {QString(), false}, {u"'x'"_s, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const ToolRun set = run({u"set"_s, u"event_type_punches"_s, c.text});
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(set.err.contains(u"the viewer accepts no punch"_s), c.warned) << set.err.toStdString();
    EXPECT_EQ(store().ReadString(u"event_type_punches"_s), c.text); // stored all the same
  }
}

TEST_F(SettingsTool, SetRefusesWrongKindsAndUnknownNamesAndWritesNothing) {
  store().WriteString(u"language"_s, u"CAT"_s);
  const QByteArray before = storeBytes();
  const struct {
    QString name, text, reason;
  } cases[] = {
      {u"Left"_s, u"abc"_s, u"\"Left\" holds an integer: \"abc\" is not one"_s},
      {u"Left"_s, u"12 "_s, u"\"Left\" holds an integer: \"12 \" is not one"_s},
      {u"Left"_s, u"1e3"_s, u"\"Left\" holds an integer"_s},
      {u"Left"_s, u"1.5"_s, u"\"Left\" holds an integer"_s},
      {u"Height"_s, u"2147483648"_s, u"\"Height\" holds an integer"_s},
      {u"Height"_s, u""_s, u"\"Height\" holds an integer: \"\" is not one"_s},
      {u"device_5"_s, u"yes"_s, u"\"device_5\" holds a Boolean, 1 or 0: \"yes\" is not one"_s},
      {u"device_5"_s, u"2"_s, u"\"device_5\" holds a Boolean, 1 or 0"_s},
      {u"device_5"_s, u"true"_s, u"\"device_5\" holds a Boolean, 1 or 0"_s},
      {u"device_"_s, u"1"_s, u"\"device_\" is not a value the program knows"_s},
      {u"Language"_s, u"ENG"_s, u"\"Language\" is not a value the program knows"_s},
      {u"bs2-password"_s, u"secret"_s, u"\"bs2-password\" is written by \"vistrel-settings set-password\""_s},
      {u"bs2-api-port"_s, u"abc"_s, u"\"bs2-api-port\" holds a port, 1 to 65535: \"abc\" is not one"_s},
      {u"bs2-api-port"_s, u"70000"_s, u"\"bs2-api-port\" holds a port, 1 to 65535: \"70000\" is not one"_s},
      {u"bs2-api-port"_s, u"0"_s, u"\"bs2-api-port\" holds a port"_s},
      {u"bs2-api-port"_s, u"-443"_s, u"\"bs2-api-port\" holds a port"_s},
      {u"bs2-api-port"_s, u" 443"_s, u"\"bs2-api-port\" holds a port"_s},
      {u"bs2-api-port"_s, u"4294967739"_s, u"\"bs2-api-port\" holds a port"_s}, // 443 once cut to 32 bits
      {u"bs2-api-port"_s, QString(), u"\"bs2-api-port\" holds a port, 1 to 65535: \"\" is not one"_s},
      {u"bs2-api-ta-port"_s, u"65536"_s,
       u"\"bs2-api-ta-port\" holds a port, 1 to 65535 or empty: \"65536\" is not one"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QString(c.name + u' ' + c.text).toStdString());
    const ToolRun set = run({u"set"_s, c.name, c.text});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_TRUE(set.err.contains(c.reason)) << set.err.toStdString();
    EXPECT_EQ(storeBytes(), before);
  }
}

TEST_F(SettingsTool, WrongCommandLinesAreUsageErrors) {
  const QList<QStringList> cases = {
      {u"set"_s, u"Left"_s},
      {u"set"_s, u"Left"_s, u"1"_s, u"2"_s},
      {u"get"_s},
      {u"unset"_s},
      {u"list"_s, u"extra"_s},
      {u"export"_s},
      {u"export"_s, u"--with-desk"_s, u"--system"_s, u"desk.json"_s},
      {u"frobnicate"_s},
      {u"list"_s, u"--verbose"_s},
      {u"punches"_s, u"--match"_s},
      {u"set-password"_s, u"secret"_s},
  };
  for (const QStringList &arguments : cases) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    const ToolRun wrong = run(arguments);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_FALSE(wrong.err.isEmpty());
    EXPECT_TRUE(wrong.out.isEmpty());
  }
  // The command line's own password is not echoed back in the complaint either.
  EXPECT_FALSE(run({u"set-password"_s, u"secret"_s}).err.contains(u"secret"_s));
  // Nothing at all: the command list, as a usage error.
  const ToolRun bare = run({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_TRUE(bare.out.contains(u"Commands:"_s));
}

TEST_F(SettingsTool, HelpForTheToolAndForEachCommand) {
  const QStringList commands = {u"list"_s,         u"get"_s,     u"set"_s,    u"unset"_s,
                                u"set-password"_s, u"punches"_s, u"export"_s, u"import"_s};
  const ToolRun help = run({u"--help"_s});
  EXPECT_EQ(help.exitCode, 0);
  for (const QString &command : commands) {
    SCOPED_TRACE(command.toStdString());
    EXPECT_TRUE(help.out.contains(u"\n  "_s + command + u' ')) << help.out.toStdString();
    for (const QStringList &asked : {QStringList{command, u"--help"_s}, QStringList{u"help"_s, command}}) {
      const ToolRun one = run(asked);
      EXPECT_EQ(one.exitCode, 0);
      EXPECT_TRUE(one.out.startsWith(u"usage: vistrel-settings "_s + command)) << one.out.toStdString();
    }
  }
  // "--help" after "--" is a value, not a request for help.
  const ToolRun value = run({u"set"_s, u"version"_s, u"--"_s, u"--help"_s});
  EXPECT_EQ(value.exitCode, 0) << value.err.toStdString();
  EXPECT_EQ(store().ReadString(u"version"_s), u"--help"_s);
}

TEST_F(SettingsTool, UnsetRemovesAnyNameAndToleratesAnAbsentOne) {
  TAPIRegistry reg = store();
  reg.WriteInteger(u"Left"_s, 5);
  reg.WriteString(u"stray-value"_s, u"left by hand"_s);

  for (const QString &name : {u"Left"_s, u"stray-value"_s}) {
    const ToolRun unset = run({u"unset"_s, name});
    EXPECT_EQ(unset.exitCode, 0);
    EXPECT_EQ(unset.out, u"removed "_s + name + u'\n');
    EXPECT_FALSE(store().ValueExists(name));
  }
  const ToolRun again = run({u"unset"_s, u"Left"_s});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(again.err.contains(u"\"Left\" was not set"_s));
  EXPECT_TRUE(again.out.isEmpty());
}

TEST_F(SettingsTool, GetOfAnAbsentValueFails) {
  const ToolRun get = run({u"get"_s, u"version"_s});
  EXPECT_EQ(get.exitCode, 1);
  EXPECT_TRUE(get.out.isEmpty());
  EXPECT_TRUE(get.err.contains(u"\"version\" is not set"_s));
}

TEST_F(SettingsTool, ListShowsEveryValueWithItsKind) {
  TAPIRegistry reg = store();
  reg.WriteString(u"bs2-api-ip"_s, u"192.0.2.14"_s);
  reg.WriteString(u"version"_s, QString());
  reg.WriteInteger(u"Left"_s, -3);
  reg.WriteBool(u"device_541530001"_s, true);
  reg.WriteBool(u"device_541530004"_s, false);
  reg.WriteString(u"stray-value"_s, u"x"_s);
  reg.WriteString(u"Width"_s, u"wide"_s); // hand-edited with the wrong kind

  const ToolRun list = run({u"list"_s});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  const QString &out = list.out;

  // Every fixed name of the table shows, set or not, with the table's kind.
  for (const SettingsNames::Entry &entry : SettingsNames::all()) {
    if (entry.isPrefix)
      continue;
    SCOPED_TRACE(entry.name.toStdString());
    const QStringList line = listLine(out, entry.name);
    ASSERT_EQ(line.size(), 3);
    const QString kind = entry.kind == SettingsNames::Kind::String    ? u"string"_s
                         : entry.kind == SettingsNames::Kind::Boolean ? u"Boolean"_s
                                                                      : u"integer"_s;
    EXPECT_EQ(line[1], kind);
  }
  EXPECT_EQ(listLine(out, u"bs2-api-ip"_s)[2], u"\"192.0.2.14\""_s);
  EXPECT_EQ(listLine(out, u"version"_s)[2], u"\"\""_s);
  EXPECT_EQ(listLine(out, u"bs2-api-port"_s)[2], u"unset"_s);
  EXPECT_EQ(listLine(out, u"bs2-password"_s)[2], u"unset"_s);
  EXPECT_EQ(listLine(out, u"Left"_s)[2], u"-3"_s);
  EXPECT_EQ(listLine(out, u"device_541530001"_s), (QStringList{u"device_541530001"_s, u"Boolean"_s, u"1"_s}));
  EXPECT_EQ(listLine(out, u"device_541530004"_s), (QStringList{u"device_541530004"_s, u"Boolean"_s, u"0"_s}));
  EXPECT_EQ(listLine(out, u"stray-value"_s),
            (QStringList{u"stray-value"_s, u"string"_s, u"\"x\"  (not a value the program knows)"_s}));
  EXPECT_EQ(listLine(out, u"Width"_s)[2], u"\"wide\"  (stored as string: the program cannot read it)"_s);
}
