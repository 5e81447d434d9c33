// export and import: the whole store through JSON, checked before anything is written.
#include "ToolFixture.h"

#include "settings/Crypt.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// One desk's store with a value of every kind.
void fillDesk(TAPIRegistry &reg) {
  reg.WriteString(u"bs2-api-protocol"_s, u"https"_s);
  reg.WriteString(u"bs2-api-ip"_s, u"192.0.2.14"_s);
  reg.WriteString(u"bs2-userid"_s, u"adm\\in \"Jösé\"\n"_s);
  reg.WriteString(u"bs2-password"_s,
                  TCrypt::EncodePWDEx(u"desk-secret"_s, TCrypt::ProgramSecurityString(), 0, 5));
  reg.WriteString(u"event_type_punches"_s, u"'4865','4867'"_s);
  reg.WriteString(u"version"_s, QString());
  reg.WriteInteger(u"Left"_s, -20);
  reg.WriteInteger(u"WindowState"_s, 2);
  reg.WriteBool(u"device_541530001"_s, true);
  reg.WriteBool(u"device_541530004"_s, false);
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportImport : public SettingsTool {
protected:
  QString path(const QString &name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

} // namespace

TEST_F(ExportImport, ExportWritesEveryValueWithItsKindOwnerOnly) {
  TAPIRegistry reg = store();
  fillDesk(reg);
  reg.WriteString(u"stray-value"_s, u"x"_s);
  reg.WriteString(u"Top"_s, u"not a number"_s);

  const ToolRun exported = run({u"export"_s, u"--with-desk"_s, path(u"desk.json"_s)});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  const json::Value file = json::Value::parse(QByteArrayView(readFile(path(u"desk.json"_s))));
  ASSERT_TRUE(file.isObject());
  EXPECT_EQ(file.size(), 10);
  EXPECT_EQ(file.member("bs2-api-ip")->text(), u"192.0.2.14"_s);
  EXPECT_EQ(file.member("bs2-userid")->text(), u"adm\\in \"Jösé\"\n"_s);
  EXPECT_EQ(file.member("bs2-password")->text(), reg.ReadString(u"bs2-password"_s)); // still encoded
  EXPECT_TRUE(file.member("version")->isString());
  EXPECT_EQ(file.member("Left")->toCompact(), u"-20"_s);
  EXPECT_EQ(file.member("device_541530001")->toCompact(), u"true"_s);
  EXPECT_EQ(file.member("device_541530004")->toCompact(), u"false"_s);
  // What import would refuse is left out, each with its reason.
  EXPECT_FALSE(file.has("stray-value"));
  EXPECT_FALSE(file.has("Top"));
  EXPECT_TRUE(exported.err.contains(u"left out \"stray-value\": not a value the program knows"_s));
  EXPECT_TRUE(exported.err.contains(u"left out \"Top\": stored as string, read as integer"_s));
  // It holds the encoded password: no permission for the group or others.
  EXPECT_EQ(QFile::permissions(path(u"desk.json"_s)), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadUser | QFileDevice::WriteUser);

  // "-" is standard output, the same text.
  const ToolRun toOutput = run({u"export"_s, u"-"_s, u"--with-desk"_s});
  EXPECT_EQ(toOutput.out.toUtf8(), readFile(path(u"desk.json"_s)));
}

TEST_F(ExportImport, ExportLeavesOutWhatBelongsToThisDeskUnlessAsked) {
  TAPIRegistry reg = store();
  fillDesk(reg);
  for (const QString &name : {u"Top"_s, u"Width"_s, u"Height"_s, u"SB_Devices.Height"_s})
    reg.WriteInteger(name, 300);
  reg.WriteString(u"info_biostar_version"_s, u"2.9.4"_s);

  const ToolRun exported = run({u"export"_s, u"-"_s});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  const json::Value file = json::Value::parse(QByteArrayView(exported.out.toUtf8()));
  for (const char *own :
       {"Left", "Top", "Width", "Height", "WindowState", "SB_Devices.Height", "info_biostar_version"}) {
    SCOPED_TRACE(own);
    EXPECT_FALSE(file.has(own));
    EXPECT_TRUE(exported.err.contains(QString::fromLatin1(own))) << exported.err.toStdString();
  }
  EXPECT_TRUE(exported.err.contains(u"(--with-desk keeps them)"_s));
  // How desks are set up goes: the connection, the password, the devices, the accepted punches.
  EXPECT_EQ(file.size(), 8);
  EXPECT_TRUE(file.has("bs2-password"));
  EXPECT_TRUE(file.has("device_541530001"));
  EXPECT_TRUE(file.has("event_type_punches"));

  const ToolRun whole = run({u"export"_s, u"--with-desk"_s, u"-"_s});
  ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
  EXPECT_EQ(json::Value::parse(QByteArrayView(whole.out.toUtf8())).size(), 15);
  EXPECT_TRUE(whole.err.isEmpty()) << whole.err.toStdString();

  // Another desk keeps its own window after the import.
  SetUp();
  store().WriteInteger(u"Left"_s, 900);
  const ToolRun imported = run({u"import"_s, u"-"_s}, exported.out.toUtf8());
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  EXPECT_EQ(store().ReadInteger(u"Left"_s), 900);
  EXPECT_FALSE(store().ValueExists(u"info_biostar_version"_s));
}

TEST_F(ExportImport, ImportOnAnotherDeskGivesTheSameValues) {
  {
    TAPIRegistry reg = store();
    fillDesk(reg);
  }
  ASSERT_EQ(run({u"export"_s, u"--with-desk"_s, path(u"desk.json"_s)}).exitCode, 0);
  const QByteArray original = storeBytes();

  // A fresh desk that already holds a value of its own, which the import keeps.
  SetUp();
  store().WriteInteger(u"Height"_s, 600);
  const ToolRun imported = run({u"import"_s, path(u"desk.json"_s)});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  // Each value written is listed, the password only as stored encoded.
  EXPECT_TRUE(imported.out.startsWith(u"stored bs2-api-protocol = \"https\"\n"_s))
      << imported.out.toStdString();
  EXPECT_TRUE(imported.out.contains(u"\nstored bs2-userid = \"adm\\\\in \\\"Jösé\\\"\\n\"\n"_s))
      << imported.out.toStdString();
  EXPECT_TRUE(imported.out.contains(u"\nstored bs2-password (encoded)\n"_s));
  EXPECT_TRUE(imported.out.contains(u"\nstored device_541530004 = 0\n"_s));
  EXPECT_EQ(imported.out.count(u'\n'), 10);
  EXPECT_FALSE(imported.out.contains(u"desk-secret"_s));
  TAPIRegistry reg = store();
  EXPECT_EQ(reg.ReadInteger(u"Height"_s), 600);
  reg.DeleteValue(u"Height"_s);
  EXPECT_EQ(storeBytes(), original);
  EXPECT_EQ(TCrypt::DecodePWDEx(reg.ReadString(u"bs2-password"_s), TCrypt::ProgramSecurityString()),
            u"desk-secret"_s);

  // From standard input, Booleans also as 1 or 0.
  const ToolRun piped = run({u"import"_s, u"-"_s}, R"({"device_9": 1, "device_10": false, "Left": 7})");
  EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_TRUE(reg.ReadBool(u"device_9"_s));
  EXPECT_FALSE(reg.ReadBool(u"device_10"_s));
  EXPECT_EQ(reg.GetDataType(u"device_10"_s), TRegDataType::rdInteger);
  EXPECT_EQ(reg.ReadInteger(u"Left"_s), 7);
}

TEST_F(ExportImport, ABadValueAnywhereWritesNothing) {
  {
    TAPIRegistry reg = store();
    fillDesk(reg);
  }
  const QByteArray before = storeBytes();
  // Good values first and last, so that a writer that did not check ahead would leave them behind.
  const struct {
    QByteArray middle;
    QString fault;
  } cases[] = {
      {R"("Left": "12")", u"\"Left\" holds an integer: the string \"12\" is not one"_s},
      {R"("Left": 1.5)", u"\"Left\" holds an integer: 1.5 is not one"_s},
      {R"("Left": 2147483648)", u"\"Left\" holds an integer: 2147483648 is not one"_s},
      {R"("bs2-api-ip": 10)", u"\"bs2-api-ip\" holds a string: 10 is not one"_s},
      {R"("device_5": 2)", u"\"device_5\" holds a Boolean, 1 or 0: 2 is not one"_s},
      {R"("device_5": "true")", u"\"device_5\" holds a Boolean, 1 or 0: the string \"true\" is not one"_s},
      {R"("version": null)", u"\"version\" holds a string: null is not one"_s},
      {R"("Language": "ENG")", u"\"Language\" is not a value the program knows"_s},
      {R"("bs2-password": "K")", u"\"bs2-password\" is not a password encoded as the program stores it"_s},
      {R"("bs2-api-ip": "a", "bs2-api-ip": "b")", u"\"bs2-api-ip\" is given more than once"_s},
      {R"("bs2-api-ta-port": "99999")", u"\"bs2-api-ta-port\" holds a port, 1 to 65535 or empty"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault.toStdString());
    const QByteArray text = R"({"bs2-api-port": "8443", )" + c.middle + R"(, "WindowState": 0})";
    writeFile(path(u"bad.json"_s), text);
    const ToolRun imported = run({u"import"_s, path(u"bad.json"_s)});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.err.contains(path(u"bad.json"_s) + u": "_s + c.fault)) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.endsWith(u"vistrel-settings import: nothing was written\n"_s));
    EXPECT_EQ(storeBytes(), before);
  }
}

TEST_F(ExportImport, EveryFaultIsReportedAndFilesThatAreNoObjectAreRefused) {
  store().WriteInteger(u"Left"_s, 1);
  const QByteArray before = storeBytes();

  const ToolRun several =
      run({u"import"_s, u"-"_s}, R"({"Left": "x", "Top": 2, "device_1": "y", "nope": 1})");
  EXPECT_EQ(several.exitCode, 1);
  EXPECT_TRUE(several.err.contains(u"\"Left\" holds an integer"_s));
  EXPECT_TRUE(several.err.contains(u"\"device_1\" holds a Boolean"_s));
  EXPECT_TRUE(several.err.contains(u"\"nope\" is not a value the program knows"_s));
  EXPECT_FALSE(several.err.contains(u"\"Top\""_s));

  const struct {
    QByteArray text;
    QString fault;
  } files[] = {
      {"{\"Left\": 1", u"-: not JSON: "_s},
      {"", u"-: not JSON: "_s},
      {"[{\"Left\": 1}]", u"-: not a JSON object of value names"_s},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.text.toStdString());
    const ToolRun imported = run({u"import"_s, u"-"_s}, f.text);
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.err.contains(f.fault)) << imported.err.toStdString();
  }
  const ToolRun missing = run({u"import"_s, path(u"missing.json"_s)});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains(path(u"missing.json"_s)));
  EXPECT_EQ(storeBytes(), before);
}
