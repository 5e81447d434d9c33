// The system-wide settings through the tool: where list says each value comes from, the warning when
// a locked value is written, and export --system for /etc/xdg/.
#include "ToolFixture.h"

#include "settings/Crypt.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The note list gives a name's line: what is between its parentheses; empty when none.
QString noteOf(const QString &listing, const QString &name) {
  for (const QString &line : listing.split(u'\n')) {
    if (line.startsWith(name + u' ')) {
      const qsizetype open = line.indexOf(u"  ("_s);
      return open < 0 ? QString() : line.mid(open + 3).chopped(1);
    }
  }
  return u"(no line)"_s;
}

QString valueOf(const QString &listing, const QString &name) {
  for (const QString &line : listing.split(u'\n')) {
    if (line.startsWith(name + u' ')) {
      QStringList fields = line.left(line.indexOf(u"  ("_s)).split(u' ', Qt::SkipEmptyParts);
      return fields.mid(2).join(u' ');
    }
  }
  return u"(no line)"_s;
}

} // namespace

TEST_F(SettingsTool, ListSaysWhereEachValueComesFrom) {
  writeSystem(R"({
    "bs2-api-url": "https://10.0.0.5:443/api/",
    "bs2-api-ip": "10.0.0.5",
    "event_type_punches": "'4867'",
    "device_7": 1,
    "locked": ["bs2-api-url", "language"]
  })");
  TAPIRegistry reg = store();
  reg.WriteString(u"bs2-api-ip"_s, u"192.0.2.1"_s);
  reg.WriteString(u"bs2-api-url"_s, u"http://192.0.2.1:80/api/"_s);
  reg.WriteString(u"language"_s, u"CAT"_s);
  reg.WriteInteger(u"Width"_s, 640);
  reg.CloseKey();

  const ToolRun list = run({u"list"_s});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  struct Case {
    QString name, value, note;
  };
  const Case cases[] = {
      {u"bs2-api-ip"_s, u"\"192.0.2.1\""_s, u"yours; the system-wide default is \"10.0.0.5\""_s},
      {u"bs2-api-url"_s, u"\"https://10.0.0.5:443/api/\""_s,
       u"system-wide, locked; yours, \"http://192.0.2.1:80/api/\", is not used"_s},
      {u"event_type_punches"_s, u"\"'4867'\""_s, u"system-wide"_s},
      {u"device_7"_s, u"1"_s, u"system-wide"_s},
      {u"language"_s, u"unset"_s,
       u"locked by the system-wide settings to the program's default; yours, \"CAT\", is not used"_s},
      {u"Width"_s, u"640"_s, QString()},
      {u"bs2-userid"_s, u"unset"_s, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(valueOf(list.out, c.name), c.value) << list.out.toStdString();
    EXPECT_EQ(noteOf(list.out, c.name), c.note);
  }
  EXPECT_TRUE(list.out.endsWith(u"\nSystem-wide settings: "_s + systemPath() + u'\n'))
      << list.out.toStdString();

  // Writing a locked value is done, and said to be of no use while the lock stays.
  const ToolRun set = run({u"set"_s, u"bs2-api-url"_s, u"http://192.0.2.2:80/api/"_s});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_TRUE(set.err.contains(u"\"bs2-api-url\" is locked by the system-wide settings ("_s + systemPath()))
      << set.err.toStdString();
  const ToolRun unlocked = run({u"set"_s, u"bs2-api-ip"_s, u"192.0.2.2"_s});
  EXPECT_FALSE(unlocked.err.contains(u"locked"_s));
}

TEST_F(SettingsTool, ListSaysWhenTheSystemWideFileCannotBeRead) {
  store().WriteString(u"bs2-api-ip"_s, u"192.0.2.1"_s);
  writeSystem(R"({"locked": "bs2-api-url"})");
  const ToolRun list = run({u"list"_s});
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_EQ(valueOf(list.out, u"bs2-api-ip"_s), u"\"192.0.2.1\""_s); // the user's values all the same
  EXPECT_TRUE(list.err.contains(u"the system-wide settings cannot be read"_s)) << list.err.toStdString();
  EXPECT_TRUE(list.err.contains(systemPath()));
}

TEST_F(SettingsTool, ExportSystemWritesAFileEveryUserReadsWithoutThePassword) {
  TAPIRegistry reg = store();
  reg.WriteString(u"bs2-api-url"_s, u"https://10.0.0.5:443/api/"_s);
  reg.WriteString(u"bs2-userid"_s, u"admin"_s);
  reg.WriteString(u"bs2-password"_s, TCrypt::EncodePWDEx(u"secret"_s, TCrypt::ProgramSecurityString(), 0, 5));
  reg.WriteString(u"event_type_alarms"_s, u"'21504'"_s);
  reg.WriteBool(u"viewer-fullscreen"_s, true);
  reg.WriteBool(u"device_7"_s, true);
  reg.WriteInteger(u"Width"_s, 640);
  reg.WriteString(u"info_biostar_version"_s, u"2.9.6"_s);
  reg.CloseKey();

  const QString path = QFileInfo(storePath()).absolutePath() + u"/for-etc-xdg.json"_s;
  const ToolRun exported = run({u"export"_s, u"--system"_s, u"--lock"_s, u"bs2-api-url"_s, path});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  for (const QString &left : {u"bs2-password"_s, u"Width"_s, u"info_biostar_version"_s})
    EXPECT_TRUE(exported.err.contains(u"left out \""_s + left + u'"')) << exported.err.toStdString();
  EXPECT_TRUE(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const json::Value root = json::Value::parse(QByteArrayView(bytes));
  EXPECT_EQ(root.toCompact(), u"{\"bs2-api-url\":\"https://10.0.0.5:443/api/\",\"bs2-userid\":\"admin\","
                              u"\"event_type_alarms\":\"'21504'\",\"viewer-fullscreen\":1,\"device_7\":1,"
                              u"\"locked\":[\"bs2-api-url\"]}"_s);

  // In place, it is what every user's program reads under their own values.
  writeSystem(bytes);
  store().DeleteValue(u"viewer-fullscreen"_s);
  const ToolRun list = run({u"list"_s});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  EXPECT_EQ(noteOf(list.out, u"viewer-fullscreen"_s), u"system-wide"_s);
  EXPECT_EQ(noteOf(list.out, u"bs2-api-url"_s).left(20), u"system-wide, locked;"_s);

  const struct {
    QStringList arguments;
    QString reason;
  } wrong[] = {
      {{u"export"_s, u"--system"_s, u"--lock"_s, u"no-such-value"_s, path},
       u"\"no-such-value\" is not a value"_s},
      {{u"export"_s, u"--lock"_s, u"bs2-api-url"_s, path}, u"--lock goes with --system"_s},
  };
  for (const auto &c : wrong) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const ToolRun refused = run(c.arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(c.reason)) << refused.err.toStdString();
  }
}

TEST_F(SettingsTool, SetRefusesADisplayTimeOutsideItsBounds) {
  for (const QString &text : {u"0"_s, u"3601"_s, u"-1"_s}) {
    SCOPED_TRACE(text.toStdString());
    const ToolRun refused = run({u"set"_s, u"viewer-display-seconds"_s, text});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(u"\"viewer-display-seconds\" holds a whole number from 1 to 3600"_s))
        << refused.err.toStdString();
  }
  EXPECT_FALSE(store().ValueExists(u"viewer-display-seconds"_s));
  EXPECT_EQ(run({u"set"_s, u"viewer-display-seconds"_s, u"3600"_s}).exitCode, 0);
  EXPECT_EQ(store().ReadInteger(u"viewer-display-seconds"_s), 3600);
}
