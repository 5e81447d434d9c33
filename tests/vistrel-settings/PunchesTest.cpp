// punches against the in-process simulator on 127.0.0.1, logged in with the stored connection.
#include "ToolFixture.h"

#include "bs2-sim/Simulator.h"
#include "settings/Crypt.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Sim-Admin-Pass-7"_s;

class Punches : public SettingsTool {
protected:
  void SetUp() override {
    SettingsTool::SetUp();
    sim.setAdminCredentials(u"admin"_s, kPassword);
    sim.start();
    storeConnection(sim.apiUrl(), kPassword);
  }

  void storeConnection(const QString &url, const QString &password) {
    TAPIRegistry reg = store();
    reg.WriteString(u"bs2-api-url"_s, url);
    reg.WriteString(u"bs2-userid"_s, u"admin"_s);
    reg.WriteString(u"bs2-password"_s, TCrypt::EncodePWDEx(password, TCrypt::ProgramSecurityString(), 0, 5));
  }

  static bool loggedOut(const bs2sim::Simulator &server) {
    for (const bs2sim::RecordedRequest &request : server.requests()) {
      if (request.path == u"/api/logout"_s)
        return true;
    }
    return false;
  }

  bs2sim::Simulator sim;
};

} // namespace

TEST_F(Punches, ListsTheServersEventTypesMarkingTheAcceptedOnes) {
  store().WriteString(u"event_type_punches"_s, u"'4867'"_s);
  const ToolRun listed = run({u"punches"_s});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  EXPECT_EQ(listed.out, u"  4865   Verify success (card)\n"
                        u"* 4867   Identify success (face)\n"
                        u"  6400   Access denied\n"
                        u"  20480  Door opened\n"
                        u"  20736  Door closed\n"
                        u"  21504  Door forced open\n"_s);
  EXPECT_TRUE(loggedOut(sim));

  const ToolRun matched = run({u"punches"_s, u"--match"_s, u"success"_s, u"--match"_s, u"forced"_s});
  ASSERT_EQ(matched.exitCode, 0) << matched.err.toStdString();
  EXPECT_EQ(matched.out, u"  4865   Verify success (card)\n"
                         u"* 4867   Identify success (face)\n"
                         u"  21504  Door forced open\n"_s);
  EXPECT_EQ(store().ReadString(u"event_type_punches"_s), u"'4867'"_s); // listing writes nothing
}

TEST_F(Punches, MatchIgnoresCaseAndAMissNamesTheNearestTypes) {
  const struct {
    QString match, out;
  } found[] = {
      {u"face"_s, u"  4867  Identify success (face)\n"_s},
      {u"DOOR C"_s, u"  20736  Door closed\n"_s},
      {u"Access DENIED"_s, u"  6400  Access denied\n"_s},
  };
  for (const auto &c : found) {
    SCOPED_TRACE(c.match.toStdString());
    const ToolRun matched = run({u"punches"_s, u"--match"_s, c.match});
    EXPECT_EQ(matched.exitCode, 0) << matched.err.toStdString();
    EXPECT_EQ(matched.out, c.out);
  }

  // A typing slip: nothing listed, the exit code says so, and the nearest names help.
  const ToolRun missed = run({u"punches"_s, u"--match"_s, u"fase"_s});
  EXPECT_EQ(missed.exitCode, 1);
  EXPECT_TRUE(missed.out.isEmpty()) << missed.out.toStdString();
  const QStringList lines = missed.err.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << missed.err.toStdString();
  EXPECT_EQ(lines[0],
            u"vistrel-settings punches: no event type's name holds \"fase\" (case ignored); the nearest:"_s);
  EXPECT_EQ(lines[1], u"  4867   Identify success (face)"_s);
  EXPECT_EQ(lines[2], u"  20736  Door closed"_s);           // "lose": two letters away
  EXPECT_EQ(lines[3], u"  4865   Verify success (card)"_s); // three, the first of them
}

TEST_F(Punches, CodesAreCheckedAndStoredInTheProgramsForm) {
  const struct {
    QStringList codes;
    QString stored;
  } cases[] = {
      {{u"4865"_s, u"4867"_s}, u"'4865','4867'"_s},
      {{u"'4867','6400'"_s}, u"'4867','6400'"_s}, // the stored form pasted back
      {{u"4865,4865"_s, u"20480"_s}, u"'4865','20480'"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.codes.join(u' ').toStdString());
    const ToolRun set = run(QStringList{u"punches"_s} + c.codes);
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(store().ReadString(u"event_type_punches"_s), c.stored);
  }

  const QByteArray before = storeBytes();
  const ToolRun unknown = run({u"punches"_s, u"4865"_s, u"4999"_s});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.err.contains(u"not an event type of this server: 4999; nothing was written"_s));
  const ToolRun notACode = run({u"punches"_s, u"48x5"_s});
  EXPECT_EQ(notACode.exitCode, 2);
  EXPECT_TRUE(notACode.err.contains(u"\"48x5\" is not an event type code"_s));
  EXPECT_EQ(storeBytes(), before);
}

TEST_F(Punches, LoginFailuresSayWhyAndWriteNothing) {
  storeConnection(sim.apiUrl(), u"wrong-password"_s);
  const QByteArray before = storeBytes();
  const ToolRun refused = run({u"punches"_s, u"4865"_s});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains(u"refused the login of \"admin\""_s)) << refused.err.toStdString();
  EXPECT_FALSE(refused.err.contains(u"wrong-password"_s));
  EXPECT_FALSE(refused.err.contains(kPassword));
  EXPECT_EQ(storeBytes(), before);

  // A server that has gone: the port the simulator listened on now refuses connections.
  const QString url = sim.apiUrl();
  storeConnection(url, kPassword);
  sim.stop();
  const ToolRun gone = run({u"punches"_s});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_TRUE(gone.err.contains(u"cannot log in to "_s + url + u": "_s)) << gone.err.toStdString();

  store().DeleteValue(u"bs2-api-url"_s);
  const ToolRun none = run({u"punches"_s});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.err.contains(u"no stored connection"_s));
}

TEST_F(Punches, AServerWithItsOwnCertificateIsTrustedThroughTheStoredCaFile) {
  const QString certificates = QStringLiteral(VISTREL_TEST_CERTS);
  sim.stop();
  sim.start(bs2sim::TlsFiles{certificates + u"/server.pem"_s, certificates + u"/server.key"_s});
  storeConnection(sim.apiUrl(), kPassword);
  ASSERT_TRUE(sim.apiUrl().startsWith(u"https://"_s));

  // The system's roots alone do not know the test's certificate authority.
  const ToolRun untrusted = run({u"punches"_s});
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_TRUE(untrusted.err.contains(u"cannot log in to "_s + sim.apiUrl())) << untrusted.err.toStdString();

  store().WriteString(u"bs2-api-ca-file"_s, certificates + u"/ca.pem"_s);
  const ToolRun trusted = run({u"punches"_s, u"4865"_s});
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err.toStdString();
  EXPECT_EQ(store().ReadString(u"event_type_punches"_s), u"'4865'"_s);
}

TEST_F(Punches, AlarmsAreCheckedAgainstTheServersListAndStoredBesideThePunches) {
  store().WriteString(u"event_type_punches"_s, u"'4867'"_s);
  const ToolRun none = run({u"alarms"_s, u"--match"_s, u"Door"_s});
  ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
  EXPECT_EQ(none.out, u"  20480  Door opened\n"
                      u"  20736  Door closed\n"
                      u"  21504  Door forced open\n"_s); // the punches are not alarms

  const ToolRun set = run({u"alarms"_s, u"21504"_s, u"6400"_s});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_EQ(set.out, u"stored event_type_alarms = \"'21504','6400'\"\n"
                     u"* 6400  Access denied\n* 21504  Door forced open\n"_s);
  EXPECT_EQ(store().ReadString(u"event_type_alarms"_s), u"'21504','6400'"_s);
  EXPECT_EQ(store().ReadString(u"event_type_punches"_s), u"'4867'"_s);
  const ToolRun listed = run({u"alarms"_s, u"--match"_s, u"denied"_s, u"--match"_s, u"forced"_s});
  EXPECT_EQ(listed.out, u"* 6400   Access denied\n* 21504  Door forced open\n"_s);

  const QByteArray before = storeBytes();
  const ToolRun unknown = run({u"alarms"_s, u"21504"_s, u"4999"_s});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.err.contains(u"not an event type of this server: 4999; nothing was written "
                                   u"(\"vistrel-settings alarms\" lists them)"_s))
      << unknown.err.toStdString();
  EXPECT_EQ(storeBytes(), before);
}

TEST_F(Punches, AConnectionFromTheSystemWideSettingsServesTooAndStaysThere) {
  // A desk provisioned from the system-wide file: the user's store holds only the password.
  const QString url = sim.apiUrl();
  store().DeleteValue(u"bs2-api-url"_s);
  store().DeleteValue(u"bs2-userid"_s);
  writeSystem(
      u"{\"bs2-api-url\": \"%1\", \"bs2-userid\": \"admin\", \"locked\": [\"bs2-api-url\"]}"_s.arg(url)
          .toUtf8());
  const ToolRun set = run({u"alarms"_s, u"21504"_s});
  ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
  EXPECT_EQ(store().ReadString(u"event_type_alarms"_s), u"'21504'"_s);
  EXPECT_FALSE(store().ValueExists(u"bs2-api-url"_s));
}
