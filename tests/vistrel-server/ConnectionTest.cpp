// How the tool logs in: the stored connection or one given on the command line, the password's
// sources, the TLS checks with the CA file and the pin, and the program's words when it fails.
#include "ServerToolFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString kDoors = u"id  name\n5   Archive Room\n1   Main Entrance Door\n2   Warehouse Door\n"_s;

} // namespace

TEST_F(ServerTool, TheStoredConnectionIsUsedWhenNoneIsGiven) {
  const ToolRun none = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.err.startsWith(u"vistrel-server doors list: no stored connection: "_s))
      << none.err.toStdString();

  storeConnection(sim.apiUrl(), kAdminPassword);
  const ToolRun stored = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
  EXPECT_EQ(stored.out, kDoors);
  EXPECT_EQ(requestsTo("POST", u"/api/logout"_s).size(), 1);

  // A stored password the server refuses.
  storeConnection(sim.apiUrl(), u"old-password"_s);
  const ToolRun refused = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, u"vistrel-server doors list: Wrong login id or password for \"admin\" at "_s +
                             sim.apiUrl() + u" (the server: Login failed: wrong login id or password.)\n"_s);
  // --user alone does not mix with the stored connection.
  EXPECT_EQ(runRaw({u"--user"_s, u"admin"_s, u"doors"_s, u"list"_s}).exitCode, 2);
}

TEST_F(ServerTool, AGivenLoginTakesItsPasswordFromTheVariableOrStandardInput) {
  EXPECT_EQ(run({u"doors"_s, u"list"_s}).out, kDoors);
  // The first line of standard input, without the variable.
  const ToolRun piped =
      runRaw(login() + QStringList{u"doors"_s, u"list"_s}, kAdminPassword.toUtf8() + "\nmore\n");
  EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, kDoors);
  const ToolRun nothing = runRaw(login() + QStringList{u"doors"_s, u"list"_s});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(nothing.err,
            u"vistrel-server doors list: no password for admin: set VISTREL_PASSWORD or give it on "
            u"the first line of standard input\n"_s);
  // The address as an administrator types it.
  const QString bare = sim.apiUrl().chopped(5); // without "/api/"
  for (const QString &url : QStringList{bare, bare + u"/"_s, bare + u"/api"_s}) {
    const ToolRun typed =
        runRaw({u"--url"_s, url, u"--user"_s, u"admin"_s, u"doors"_s, u"list"_s}, {}, withPassword());
    EXPECT_EQ(typed.exitCode, 0) << url.toStdString() << ": " << typed.err.toStdString();
  }
  for (const QString &url : {u"ftp://127.0.0.1/"_s, u"127.0.0.1:8443"_s, u"http://admin:pw@127.0.0.1/"_s}) {
    const ToolRun wrong =
        runRaw({u"--url"_s, url, u"--user"_s, u"admin"_s, u"doors"_s, u"list"_s}, {}, withPassword());
    EXPECT_EQ(wrong.exitCode, 2) << url.toStdString();
    EXPECT_TRUE(wrong.err.contains(u"--url takes the server's address"_s)) << wrong.err.toStdString();
  }
  const ToolRun nobody =
      runRaw({u"--url"_s, u"http://127.0.0.1:1"_s, u"--user"_s, u"admin"_s, u"doors"_s, u"list"_s}, {},
             withPassword());
  EXPECT_EQ(nobody.exitCode, 1);
  EXPECT_EQ(nobody.err,
            u"vistrel-server doors list: No server answers at 127.0.0.1:1 (connection refused)\n"_s);
}

TEST_F(ServerTool, ARefusedCertificateTellsHowToPinIt) {
  bs2sim::Simulator own;
  own.setAdminCredentials(u"admin"_s, kAdminPassword);
  own.start(bs2sim::TlsFiles{testCertificate("self-signed.pem"), testCertificate("self-signed.key")});
  storeConnection(own.apiUrl(), kAdminPassword);

  const ToolRun untrusted = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_TRUE(untrusted.err.startsWith(u"vistrel-server doors list: The server's certificate is not trusted\n"
                                       u"The server's certificate:\n  Subject: CN=BioStar2\n"_s))
      << untrusted.err.toStdString();
  EXPECT_TRUE(untrusted.err.contains(u"  Failed checks: self-signed, host-name mismatch\n"_s));
  const QRegularExpressionMatch advice =
      QRegularExpression(u"\n  vistrel-settings set bs2-api-pinned-key (sha256//\\S+)\n"_s)
          .match(untrusted.err);
  ASSERT_TRUE(advice.hasMatch()) << untrusted.err.toStdString();

  // Followed, the advice works.
  store().WriteString(u"bs2-api-pinned-key"_s, advice.captured(1));
  const ToolRun pinned = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(pinned.exitCode, 0) << pinned.err.toStdString();
  EXPECT_EQ(pinned.out, kDoors);

  // The same server with a replaced key is refused, with the new certificate to trust.
  const quint16 port = own.port();
  own.stop();
  own.start(bs2sim::TlsFiles{testCertificate("self-signed-changed.pem"),
                             testCertificate("self-signed-changed.key")},
            port);
  const ToolRun changed = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_TRUE(
      changed.err.startsWith(u"vistrel-server doors list: The server's certificate changed since it was "
                             u"trusted (trusted key "_s +
                             advice.captured(1) + u")\n"_s))
      << changed.err.toStdString();
  EXPECT_TRUE(changed.err.contains(u"If the change is expected"_s));
  EXPECT_FALSE(changed.err.contains(advice.captured(1) + u'\n')); // the new key is offered, not the old

  // On the command line, the advice names the option.
  const ToolRun given =
      runRaw({u"--url"_s, own.apiUrl(), u"--user"_s, u"admin"_s, u"doors"_s, u"list"_s}, {}, withPassword());
  EXPECT_TRUE(given.err.contains(u"\n  --pinned-key sha256//"_s)) << given.err.toStdString();

  store().WriteString(u"bs2-api-pinned-key"_s, u"not-a-pin"_s);
  const ToolRun unreadable = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(unreadable.err,
            u"vistrel-server doors list: bs2-api-pinned-key: \"not-a-pin\" is not a public-key pin "
            u"(sha256// and the base64 of 32 bytes)\n"_s);
}

TEST_F(ServerTool, ACaFileTrustsAServerItIssued) {
  bs2sim::Simulator issued;
  issued.setAdminCredentials(u"admin"_s, kAdminPassword);
  issued.start(bs2sim::TlsFiles{testCertificate("server.pem"), testCertificate("server.key")});
  const QStringList https{u"--url"_s, issued.apiUrl(), u"--user"_s, u"admin"_s};
  EXPECT_EQ(runRaw(https + QStringList{u"doors"_s, u"list"_s}, {}, withPassword()).exitCode, 1);
  const ToolRun trusted =
      runRaw(https + QStringList{u"--ca-file"_s, testCertificate("ca.pem"), u"doors"_s, u"list"_s}, {},
             withPassword());
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err.toStdString();
  EXPECT_EQ(trusted.out, kDoors);

  // The stored CA file, as the program reads it.
  storeConnection(issued.apiUrl(), kAdminPassword);
  store().WriteString(u"bs2-api-ca-file"_s, testCertificate("ca.pem"));
  EXPECT_EQ(runRaw({u"doors"_s, u"list"_s}).out, kDoors);
  store().WriteString(u"bs2-api-ca-file"_s, testCertificate("README.md"));
  const ToolRun unreadable = runRaw({u"doors"_s, u"list"_s});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_TRUE(unreadable.err.contains(u"README.md"_s)) << unreadable.err.toStdString();
}

TEST_F(ServerTool, AConnectionFromTheSystemWideSettingsIsUsedAsTheProgramUsesIt) {
  // The address from the administrators' file, locked; the user's store holds an old one.
  QTemporaryDir system;
  ASSERT_TRUE(system.isValid());
  QFile file(system.filePath(AppIdentity().AppSettingsFolder + u".json"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(u"{\"bs2-api-url\": \"%1\", \"locked\": [\"bs2-api-url\"]}"_s.arg(sim.apiUrl()).toUtf8());
  file.close();
  storeConnection(u"http://127.0.0.1:9/api/"_s, kAdminPassword);

  QProcessEnvironment environment = cleanEnvironment();
  environment.insert(u"XDG_CONFIG_DIRS"_s, system.path());
  const ToolRun stored = runRaw({u"doors"_s, u"list"_s}, {}, environment);
  EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
  EXPECT_EQ(stored.out, kDoors);
}
