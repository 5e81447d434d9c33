#include "SettingsTestSupport.h"
#include "settings/APIRegistry.h"
#include "json/JsonValue.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kOpenError = u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\BS2_Vistrel"_s;

class SettingsStore : public ::testing::Test {
protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    QFile::remove(settingsFilePath() + u".lock"_s);
  }
  static json::Value fileJson() {
    return json::Value::parse(QByteArrayView(readAllBytes(settingsFilePath())));
  }
};

template <typename F> QString messageOf(F &&f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.message();
  }
  return u"(no error)"_s;
}

int modeOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return -1;
  return static_cast<int>(st.st_mode & 07777);
}

using Setting = std::variant<QString, int, bool>;
struct TableRow {
  QString name;
  Setting value;
};

// The program's settings with values of their kinds, awkward texts included.
const std::vector<TableRow> kTable = {
    {u"Left"_s, -12},
    {u"Top"_s, 0},
    {u"Width"_s, 472},
    {u"Height"_s, 586},
    {u"WindowState"_s, 2},
    {u"SB_Devices.Height"_s, 137},
    {u"bs2-api-protocol"_s, u"https"_s},
    {u"bs2-api-ip"_s, u"192.0.2.14"_s},
    {u"bs2-api-port"_s, u"443"_s},
    {u"bs2-api-url"_s, u"https://192.0.2.14:443/api/"_s},
    {u"bs2-api-ta-port"_s, u"3002"_s},
    {u"bs2-api-ta-url"_s, u"https://192.0.2.14:3002/tna/"_s},
    {u"bs2-userid"_s, u"adm\\in \"Jösé\" \u20ac \U0001F600\n\t\u0001"_s},
    {u"bs2-password"_s, u"Xq9K+7/aBd"_s},
    {u"info_biostar_version"_s, u"2.8.14"_s},
    {u"device_541234567"_s, true},
    {u"device_2"_s, false},
    {u"event_type_punches"_s, u"'4867','4097'"_s},
    {u"language"_s, u"CAT"_s},
    {u"help"_s, u"[{\"caption\":\"Manual\",\"url\":\"https://example.invalid/a?b=1\"}]"_s},
    {u"version"_s, u"V.1.3.0"_s},
    {u"int-min"_s, INT_MIN},
    {u"int-max"_s, INT_MAX},
    {u"empty-text"_s, QString()},
    {QString(), u"the unnamed value"_s},
};

void writeRow(const TableRow &row) {
  if (auto *s = std::get_if<QString>(&row.value))
    TAPIRegistry::SetString(kTestFolder, row.name, *s);
  else if (auto *i = std::get_if<int>(&row.value))
    TAPIRegistry::SetInteger(kTestFolder, row.name, *i);
  else
    TAPIRegistry::SetBool(kTestFolder, row.name, std::get<bool>(row.value));
}

TEST_F(SettingsStore, TableRoundTripsWithItsKinds) {
  for (const TableRow &row : kTable)
    writeRow(row);

  TAPIRegistry reg(kTestFolder, false);
  const json::Value file = fileJson();
  for (const TableRow &row : kTable) {
    SCOPED_TRACE(row.name.toStdString());
    std::optional<json::Value> stored = file.member(QStringView(row.name));
    ASSERT_TRUE(stored);
    if (auto *s = std::get_if<QString>(&row.value)) {
      EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, row.name), *s);
      EXPECT_EQ(reg.ReadString(row.name), *s);
      EXPECT_TRUE(stored->isString());
    } else if (auto *i = std::get_if<int>(&row.value)) {
      EXPECT_EQ(TAPIRegistry::GetInteger(kTestFolder, row.name), *i);
      EXPECT_EQ(reg.ReadInteger(row.name), *i);
      EXPECT_TRUE(stored->isNumber());
      EXPECT_EQ(stored->text(), QString::number(*i));
    } else {
      const bool b = std::get<bool>(row.value);
      EXPECT_EQ(TAPIRegistry::GetBool(kTestFolder, row.name), b);
      EXPECT_EQ(TAPIRegistry::GetBoolExcept(kTestFolder, row.name), b);
      EXPECT_EQ(reg.ReadBool(row.name), b);
      EXPECT_EQ(stored->text(), b ? u"1"_s : u"0"_s);
    }
  }
  EXPECT_EQ(file.size(), static_cast<qsizetype>(kTable.size()));
}

TEST_F(SettingsStore, FirstRunCreatesAnEmptyOwnerOnlyFileAndReadersGetDefaults) {
  ::mode_t old = ::umask(0); // the file must be owner-only whatever the umask says
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"bs2-api-ip"_s), QString());
  ::umask(old);
  EXPECT_EQ(readAllBytes(settingsFilePath()), QByteArray("{}\n"));
  EXPECT_EQ(modeOf(settingsFilePath()), 0600);

  EXPECT_FALSE(TAPIRegistry::GetBool(kTestFolder, u"device_9"_s));
  EXPECT_EQ(messageOf([] { TAPIRegistry::GetInteger(kTestFolder, u"Width"_s); }),
            u"\"Width\" integer don't exists."_s);
  EXPECT_EQ(messageOf([] { TAPIRegistry::GetBoolExcept(kTestFolder, u"device_9"_s); }),
            u"Failed to get data for 'device_9'"_s);

  TAPIRegistry reg(kTestFolder, true);
  EXPECT_EQ(reg.ReadString(u"version"_s), QString());
  EXPECT_FALSE(reg.ValueExists(u"version"_s));
  EXPECT_EQ(messageOf([&] { reg.ReadInteger(u"Left"_s); }), u"Failed to get data for 'Left'"_s);
  EXPECT_EQ(messageOf([&] { reg.ReadBool(u"device_1"_s); }), u"Failed to get data for 'device_1'"_s);
}

TEST_F(SettingsStore, WritesStayOwnerOnlyEvenWhenTheFileWasLoosened) {
  TAPIRegistry::SetString(kTestFolder, u"a"_s, u"1"_s);
  ASSERT_TRUE(QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadOther | QFileDevice::ReadGroup));
  ::mode_t old = ::umask(0);
  TAPIRegistry::SetInteger(kTestFolder, u"b"_s, 2);
  ::umask(old);
  EXPECT_EQ(modeOf(settingsFilePath()), 0600);
}

TEST_F(SettingsStore, OpeningReportsTheFolderAndTheFile) {
  const QString missing = messageOf([] { TAPIRegistry reg(kTestFolder, false); });
  EXPECT_TRUE(missing.startsWith(kOpenError + u" ("_s)) << missing.toStdString();
  EXPECT_TRUE(missing.contains(settingsFilePath())) << missing.toStdString();
  EXPECT_FALSE(QFileInfo::exists(settingsFilePath()));

  // Names that cannot be a file beside the others.
  for (const QString &folder : {QString(), u"a/b"_s, u".."_s, u"x\\y"_s}) {
    const QString message = messageOf([&] { TAPIRegistry reg(folder, true); });
    EXPECT_TRUE(
        message.startsWith(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\"_s + folder + u" ("_s))
        << message.toStdString();
  }
}

TEST_F(SettingsStore, GetIntegerNamesTheValueWhenAbsentOrOfAnotherKind) {
  EXPECT_EQ(messageOf([] { TAPIRegistry::GetInteger(kTestFolder, u"Left"_s); }),
            u"\"Left\" integer don't exists."_s);
  TAPIRegistry::SetString(kTestFolder, u"Left"_s, u"10"_s);
  EXPECT_EQ(messageOf([] { TAPIRegistry::GetInteger(kTestFolder, u"Left"_s); }),
            u"\"Left\" integer don't exists."_s);
}

TEST_F(SettingsStore, BooleanIsTrueForAnyNonZeroInteger) {
  writeAllBytes(settingsFilePath(), "{\"device_7\": 2, \"device_8\": -1, \"device_9\": 0}");
  EXPECT_TRUE(TAPIRegistry::GetBool(kTestFolder, u"device_7"_s));
  EXPECT_TRUE(TAPIRegistry::GetBool(kTestFolder, u"device_8"_s));
  EXPECT_FALSE(TAPIRegistry::GetBool(kTestFolder, u"device_9"_s));
  TAPIRegistry::SetInteger(kTestFolder, u"device_10"_s, 2);
  EXPECT_TRUE(TAPIRegistry::GetBoolExcept(kTestFolder, u"device_10"_s));
}

TEST_F(SettingsStore, ValuesOfAnotherKindFailClearlyAndSurviveOtherWrites) {
  const QByteArray file = "{\n"
                          "  \"s\": \"text\",\n"
                          "  \"n\": 7,\n"
                          "  \"above\": 2147483648,\n"
                          "  \"below\": -2147483649,\n"
                          "  \"huge\": 123456789012345678901234567890,\n"
                          "  \"frac\": 2.5,\n"
                          "  \"exp\": 1e3,\n"
                          "  \"t\": true,\n"
                          "  \"nul\": null,\n"
                          "  \"arr\": [1, \"x\"],\n"
                          "  \"obj\": {\"k\": 1.50}\n"
                          "}\n";
  writeAllBytes(settingsFilePath(), file);
  const json::Value before = json::Value::parse(QByteArrayView(file));

  for (const char *name : {"n", "above", "below", "huge", "frac", "exp", "t", "nul", "arr", "obj"}) {
    const QString n = QString::fromLatin1(name);
    SCOPED_TRACE(name);
    if (n != u"n"_s) {
      EXPECT_EQ(messageOf([&] { TAPIRegistry::GetInteger(kTestFolder, n); }),
                u'"' + n + u"\" integer don't exists."_s);
      EXPECT_FALSE(TAPIRegistry::GetBool(kTestFolder, n));
      EXPECT_EQ(messageOf([&] { TAPIRegistry::GetBoolExcept(kTestFolder, n); }),
                u"Invalid data type for '"_s + n + u'\'');
    }
    EXPECT_EQ(messageOf([&] { TAPIRegistry::GetString(kTestFolder, n); }),
              u"Invalid data type for '"_s + n + u'\'');
  }
  EXPECT_EQ(messageOf([] { TAPIRegistry::GetInteger(kTestFolder, u"s"_s); }),
            u"\"s\" integer don't exists."_s);
  EXPECT_EQ(TAPIRegistry::GetInteger(kTestFolder, u"n"_s), 7);

  TAPIRegistry::SetString(kTestFolder, u"s"_s, u"new"_s);
  TAPIRegistry::DelValue(kTestFolder, u"n"_s);
  const json::Value after = fileJson();
  EXPECT_EQ(after.member("s")->text(), u"new"_s);
  EXPECT_FALSE(after.member("n"));
  for (const char *name : {"above", "below", "huge", "frac", "exp", "t", "nul", "arr", "obj"})
    EXPECT_EQ(after.member(name)->toCompact(), before.member(name)->toCompact()) << name;
}

TEST_F(SettingsStore, FileThatDoesNotParseIsReportedAndLeftByteForByte) {
  const QByteArray corrupt[] = {
      "",
      "{",
      "{\"a\": 1,}",
      "[1, 2]",
      "\"text\"",
      "bs2-api-ip=1.2.3.4\n",
      "{\"a\": \"\xff\xfe\"}",
      "{\"a\": 1} x",
  };
  for (const QByteArray &bytes : corrupt) {
    SCOPED_TRACE(bytes.toStdString());
    writeAllBytes(settingsFilePath(), bytes);
    const int mode = modeOf(settingsFilePath());

    const QString opening = messageOf([] { TAPIRegistry reg(kTestFolder, true); });
    EXPECT_TRUE(opening.startsWith(kOpenError + u" ("_s + settingsFilePath())) << opening.toStdString();
    EXPECT_EQ(messageOf([] { TAPIRegistry::SetString(kTestFolder, u"a"_s, u"b"_s); }), opening);
    EXPECT_TRUE(
        messageOf([] { TAPIRegistry::SetBool(kTestFolder, u"device_1"_s, true); }).startsWith(kOpenError));
    EXPECT_TRUE(messageOf([] { TAPIRegistry::GetString(kTestFolder, u"a"_s); }).startsWith(kOpenError));
    EXPECT_TRUE(messageOf([] { TAPIRegistry::GetInteger(kTestFolder, u"a"_s); }).startsWith(kOpenError));
    EXPECT_TRUE(messageOf([] { TAPIRegistry::DelValue(kTestFolder, u"a"_s); }).startsWith(kOpenError));
    EXPECT_FALSE(TAPIRegistry::GetBool(kTestFolder, u"a"_s));

    EXPECT_EQ(readAllBytes(settingsFilePath()), bytes);
    EXPECT_EQ(modeOf(settingsFilePath()), mode);
  }
}

TEST_F(SettingsStore, FileSpoiledWhileOpenIsNeitherReadNorOverwritten) {
  TAPIRegistry reg(kTestFolder, true);
  reg.WriteString(u"bs2-userid"_s, u"admin"_s);
  const QByteArray spoiled = "{\"bs2-userid\": \"adm";
  writeAllBytes(settingsFilePath(), spoiled);

  const QString write = messageOf([&] { reg.WriteString(u"bs2-userid"_s, u"other"_s); });
  EXPECT_TRUE(write.startsWith(u"Failed to set data for 'bs2-userid' ("_s + settingsFilePath()))
      << write.toStdString();
  const QString read = messageOf([&] { reg.ReadString(u"bs2-userid"_s); });
  EXPECT_TRUE(read.startsWith(u"Failed to get data for 'bs2-userid' ("_s)) << read.toStdString();
  EXPECT_TRUE(messageOf([&] { reg.DeleteValue(u"bs2-userid"_s); }).startsWith(u"Failed to set data"_s));
  EXPECT_EQ(readAllBytes(settingsFilePath()), spoiled);
}

TEST_F(SettingsStore, EveryWriteIsSeenByTheNextReadOfAnotherInstance) {
  TAPIRegistry reader(kTestFolder, true);
  TAPIRegistry writer(kTestFolder, true);
  EXPECT_FALSE(reader.ValueExists(u"Left"_s));
  for (int i = 0; i < 5; ++i) {
    writer.WriteInteger(u"Left"_s, i);
    EXPECT_EQ(reader.ReadInteger(u"Left"_s), i);
  }
  writer.WriteString(u"Left"_s, u"now a text"_s);
  EXPECT_EQ(reader.ReadString(u"Left"_s), u"now a text"_s);
  EXPECT_TRUE(writer.DeleteValue(u"Left"_s));
  EXPECT_FALSE(reader.ValueExists(u"Left"_s));

  // The file removed behind the store's back reads as empty, and the next write brings it back.
  writer.WriteBool(u"device_3"_s, true);
  ASSERT_TRUE(QFile::remove(settingsFilePath()));
  EXPECT_FALSE(reader.ValueExists(u"device_3"_s));
  reader.WriteBool(u"device_4"_s, true);
  EXPECT_TRUE(writer.ReadBool(u"device_4"_s));
  EXPECT_EQ(modeOf(settingsFilePath()), 0600);
}

TEST_F(SettingsStore, DeleteOfAnAbsentValueIsNoError) {
  TAPIRegistry::SetString(kTestFolder, u"keep"_s, u"k"_s);
  const QByteArray before = readAllBytes(settingsFilePath());
  EXPECT_NO_THROW(TAPIRegistry::DelValue(kTestFolder, u"nothing"_s));
  EXPECT_EQ(readAllBytes(settingsFilePath()), before);

  TAPIRegistry reg(kTestFolder, true);
  EXPECT_FALSE(reg.DeleteValue(u"nothing"_s));
  reg.WriteBool(u"device_5"_s, false);
  EXPECT_TRUE(reg.ValueExists(u"device_5"_s));
  EXPECT_TRUE(reg.DeleteValue(u"device_5"_s));
  EXPECT_FALSE(reg.ValueExists(u"device_5"_s));
  EXPECT_EQ(reg.ReadString(u"keep"_s), u"k"_s);
}

TEST_F(SettingsStore, ClosedKeyRefusesEveryOperation) {
  TAPIRegistry reg(kTestFolder, true);
  reg.CloseKey();
  EXPECT_TRUE(messageOf([&] { reg.ReadString(u"a"_s); }).startsWith(u"Failed to get data for 'a'"_s));
  EXPECT_TRUE(messageOf([&] { reg.WriteInteger(u"a"_s, 1); }).startsWith(u"Failed to set data for 'a'"_s));
  EXPECT_TRUE(messageOf([&] { reg.ValueExists(u"a"_s); }).startsWith(u"Failed to get data for 'a'"_s));
}

TEST_F(SettingsStore, HandEditedFileIsReadFirstMemberFirst) {
  // An editor's byte-order mark, duplicates, any spacing.
  writeAllBytes(settingsFilePath(),
                "\xEF\xBB\xBF{\"version\":\"V.1\",\"help\":\"[]\",\"version\":\"V.2\",\"x\":1,\"x\":2}");
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"version"_s), u"V.1"_s);
  EXPECT_EQ(TAPIRegistry::GetInteger(kTestFolder, u"x"_s), 1);

  TAPIRegistry::SetString(kTestFolder, u"version"_s, u"V.3"_s);
  const json::Value after = fileJson();
  EXPECT_EQ(after.toCompact(), u"{\"version\":\"V.3\",\"help\":\"[]\",\"x\":1,\"x\":2}"_s);
  EXPECT_EQ(TAPIRegistry::GetInteger(kTestFolder, u"x"_s), 1);
}

TEST_F(SettingsStore, ValueNamesComeInFileOrderOnceAndKindsAsStored) {
  TAPIRegistry reg(kTestFolder, true);
  EXPECT_TRUE(reg.GetValueNames().isEmpty());
  // Hand-edited: a repeated name, a fraction, a Boolean and an array, which the program never writes.
  writeAllBytes(settingsFilePath(), "{\"version\":\"V.1\",\"Left\":-4,\"version\":\"V.2\",\"f\":1.5,"
                                    "\"b\":true,\"a\":[1]}");
  EXPECT_EQ(reg.GetValueNames(), (QStringList{u"version"_s, u"Left"_s, u"f"_s, u"b"_s, u"a"_s}));
  EXPECT_EQ(reg.GetDataType(u"version"_s), TRegDataType::rdString);
  EXPECT_EQ(reg.GetDataType(u"Left"_s), TRegDataType::rdInteger);
  for (const QString &name : {u"f"_s, u"b"_s, u"a"_s, u"absent"_s})
    EXPECT_EQ(reg.GetDataType(name), TRegDataType::rdUnknown) << name.toStdString();

  // A write by another instance shows at once, at the end.
  TAPIRegistry::SetBool(kTestFolder, u"device_7"_s, true);
  EXPECT_EQ(reg.GetValueNames().last(), u"device_7"_s);
  EXPECT_EQ(reg.GetDataType(u"device_7"_s), TRegDataType::rdInteger);

  // A file spoiled meanwhile is a failure, not an empty list.
  writeAllBytes(settingsFilePath(), "{\"version\":");
  EXPECT_TRUE(messageOf([&] { reg.GetValueNames(); }).startsWith(u"Failed to list the values ("_s));
}

TEST_F(SettingsStore, TextThatUtf8CannotCarryIsRefusedAndNothingChanges) {
  TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, u"admin"_s);
  const QByteArray before = readAllBytes(settingsFilePath());
  const QString lone = QString(QChar(0xD800)) + u"x"_s;
  EXPECT_TRUE(messageOf([&] {
                TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, lone);
              }).startsWith(u"Failed to set data for 'bs2-userid' ("_s));
  EXPECT_TRUE(
      messageOf([&] { TAPIRegistry::SetInteger(kTestFolder, lone, 1); }).startsWith(u"Failed to set data"_s));
  EXPECT_EQ(readAllBytes(settingsFilePath()), before);
}

TEST(AddJSONEscapeCodes, DoublesBackslashesThenEscapesQuotes) {
  const struct {
    QString in, out;
  } cases[] = {
      {u"a\\\"b"_s, u"a\\\\\\\"b"_s}, {u"plain text, no escapes"_s, u"plain text, no escapes"_s},
      {QString(), QString()},         {u"\""_s, u"\\\""_s},
      {u"\\\\"_s, u"\\\\\\\\"_s},     {u"C:\\dir\\\"x\""_s, u"C:\\\\dir\\\\\\\"x\\\""_s},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TAPIRegistry::AddJSONEscapeCodes(c.in), c.out) << c.in.toStdString();
  EXPECT_EQ(TAPIRegistry::AddJSONEscapeCodes(u"a\\\"b"_s).size(), 6);
}

} // namespace
