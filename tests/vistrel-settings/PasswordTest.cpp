// set-password, and the password never printed by any command.
#include "ToolFixture.h"

#include "settings/AppIdentity.h"
#include "settings/Crypt.h"

using namespace Qt::StringLiterals;

namespace {

QString storedPassword() {
  return TCrypt::DecodePWDEx(
      TAPIRegistry(AppIdentity().AppSettingsFolder, true).ReadString(u"bs2-password"_s),
      TCrypt::ProgramSecurityString());
}

} // namespace

TEST_F(SettingsTool, SetPasswordStoresTheFirstLineOfStandardInputEncoded) {
  const struct {
    QByteArray input;
    QString password;
  } cases[] = {
      {"s3cret\n", u"s3cret"_s},
      {"s3cret", u"s3cret"_s},                              // no line end
      {"with blanks \r\nsecond line\n", u"with blanks "_s}, // a Windows line end, the rest ignored
      {"J\xC3\xB6s\xC3\xA9\xC3\xBF"
       "\n",
       u"J\u00f6s\u00e9\u00ff"_s}, // Latin-1 letters are spelled
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.password.toStdString());
    const ToolRun set = run({u"set-password"_s}, c.input);
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(storedPassword(), c.password);
    const QString encoded = store().ReadString(u"bs2-password"_s);
    EXPECT_FALSE(encoded.contains(c.password));
    EXPECT_EQ(set.out, u"stored bs2-password (encoded)\n"_s);
    EXPECT_FALSE(set.err.contains(c.password));
  }
}

TEST_F(SettingsTool, SetPasswordRefusesWhatCannotBeStoredAndKeepsTheOldOne) {
  ASSERT_EQ(run({u"set-password"_s}, "old-one\n").exitCode, 0);
  const QByteArray before = storeBytes();
  const struct {
    QByteArray input;
    QString reason;
  } cases[] = {
      {"pa\xE2\x82\xAC"
       "ss\n",
       u"This password cannot be stored: it holds a character the stored encoding cannot spell (\u20ac)"_s},
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA\n",
       u"This password cannot be stored: it holds a character the stored encoding cannot spell (\u0142)"_s},
      {"\xCE\xA9"
       "mega\n",
       u"This password cannot be stored: it holds a character the stored encoding cannot spell (\u03a9)"_s},
      {"smile\xF0\x9F\x98\x80\n",
       u"This password cannot be stored: it holds a character the stored encoding cannot spell (\U0001F600)"_s},
      {"", u"no password was given; nothing was stored"_s},
      {"\n", u"no password was given; nothing was stored"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason.toStdString());
    const ToolRun set = run({u"set-password"_s}, c.input);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err, u"vistrel-settings set-password: "_s + c.reason + u'\n');
    EXPECT_EQ(storeBytes(), before);
  }
  EXPECT_EQ(storedPassword(), u"old-one"_s);
}

TEST_F(SettingsTool, NoCommandPrintsTheDecodedPassword) {
  const QString password = u"Never-Shown-42"_s;
  TAPIRegistry reg = store();
  reg.WriteString(u"bs2-userid"_s, u"admin"_s);
  // Without a stored server address punches fails at once; PunchesTest covers it against a server.
  ASSERT_EQ(run({u"set-password"_s}, password.toUtf8()).exitCode, 0);
  const QString encoded = reg.ReadString(u"bs2-password"_s);

  const QList<QStringList> commands = {{u"list"_s},
                                       {u"get"_s, u"bs2-password"_s},
                                       {u"export"_s, u"-"_s},
                                       {u"punches"_s},
                                       {u"set"_s, u"bs2-password"_s, u"x"_s}};
  for (const QStringList &command : commands) {
    SCOPED_TRACE(command.join(u' ').toStdString());
    const ToolRun ran = run(command);
    EXPECT_FALSE(ran.out.contains(password));
    EXPECT_FALSE(ran.err.contains(password));
  }
  EXPECT_EQ(run({u"get"_s, u"bs2-password"_s}).out, u"set\n"_s);
  // The export carries the encoded text only, so that another desk can import it.
  EXPECT_TRUE(run({u"export"_s, u"-"_s}).out.contains(u'"' + encoded + u'"'));
  EXPECT_EQ(storedPassword(), password);
}
