// The stored connection read once, and the fields the configuration page makes of it.
#include "app/viewercore/ConnectionSettings.h"

#include "app/viewercore/AutoReconnect.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ConnectionStore : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_config.isValid());
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldConfigHome); }

  void set(const QString &name, const QString &value) { TAPIRegistry::SetString(kFolder, name, value); }
  ConnectionSettings read() {
    TAPIRegistry store(kFolder, true);
    return ConnectionSettings::read(store);
  }

  const QString kFolder = u"BS2_ViewerCoreTest"_s;
  QTemporaryDir m_config;
  QByteArray m_oldConfigHome;
};

TEST_F(ConnectionStore, ReadsEveryValueAndDecodesThePassword) {
  namespace N = SettingsNames;
  set(N::ApiProtocol, u"https"_s);
  set(N::ApiIp, u"127.0.0.1"_s);
  set(N::ApiPort, u"8443"_s);
  set(N::ApiUrl, u"https://127.0.0.1:8443/api/"_s);
  set(N::ApiTaPort, u"3002"_s);
  set(N::UserId, u"admin"_s);
  set(N::Password, TCrypt::EncodePWDEx(u"s3cr\"t"_s, TCrypt::ProgramSecurityString(), 0, 5));
  set(N::ApiCaFile, u"/etc/ca.pem"_s);
  const ConnectionSettings s = read();
  EXPECT_EQ(s.protocol, u"https"_s);
  EXPECT_EQ(s.address, u"127.0.0.1"_s);
  EXPECT_EQ(s.port, u"8443"_s);
  EXPECT_EQ(s.url, u"https://127.0.0.1:8443/api/"_s);
  EXPECT_EQ(s.taPort, u"3002"_s);
  EXPECT_EQ(s.loginId, u"admin"_s);
  EXPECT_EQ(s.password, u"s3cr\"t"_s);
  EXPECT_EQ(s.caFile, u"/etc/ca.pem"_s);
  EXPECT_TRUE(s.channelIsHttps());
  EXPECT_FALSE(s.pageUsesHttp());
}

TEST_F(ConnectionStore, AnEmptyStoreReadsEmpty) {
  const ConnectionSettings s = read();
  EXPECT_TRUE(s.protocol.isEmpty());
  EXPECT_TRUE(s.address.isEmpty());
  EXPECT_TRUE(s.password.isEmpty());
  EXPECT_FALSE(s.channelIsHttps()); // the channel opens plain
  EXPECT_FALSE(s.pageUsesHttp());   // the page checks HTTPS
}

TEST_F(ConnectionStore, TryReadTellsAbsentAndOtherKindsFromValues) {
  TAPIRegistry store(kFolder, true);
  store.WriteInteger(SettingsNames::Left, -40);
  store.WriteBool(SettingsNames::device(u"101"), true);
  store.WriteBool(SettingsNames::device(u"102"), false);
  store.WriteString(SettingsNames::Width, u"wide"_s); // an administrator's typo: a text, not an integer
  EXPECT_EQ(TryReadInteger(store, SettingsNames::Left), -40);
  EXPECT_EQ(TryReadInteger(store, SettingsNames::Top), std::nullopt);
  EXPECT_EQ(TryReadInteger(store, SettingsNames::Width), std::nullopt);
  EXPECT_EQ(TryReadBool(store, SettingsNames::device(u"101")), true);
  EXPECT_EQ(TryReadBool(store, SettingsNames::device(u"102")), false);
  EXPECT_EQ(TryReadBool(store, SettingsNames::device(u"103")), std::nullopt);
  EXPECT_EQ(TryReadBool(store, SettingsNames::Width), std::nullopt);
}

TEST_F(ConnectionStore, TryReadStillRaisesForAClosedStore) {
  TAPIRegistry store(kFolder, true);
  store.CloseKey();
  EXPECT_THROW(TryReadInteger(store, SettingsNames::Left), Exception);
}

struct ProtocolCase {
  QString stored;
  bool pageHttp;
  bool channelHttps;
};

class ProtocolReading : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolReading, OnlyTheExactWordsCount) {
  ConnectionSettings s;
  s.protocol = GetParam().stored;
  EXPECT_EQ(s.pageUsesHttp(), GetParam().pageHttp) << s.protocol.toStdString();
  EXPECT_EQ(s.channelIsHttps(), GetParam().channelHttps) << s.protocol.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtocolReading,
                         ::testing::Values(ProtocolCase{u"http"_s, true, false},
                                           ProtocolCase{u"https"_s, false, true},
                                           ProtocolCase{u"HTTP"_s, false, false},
                                           ProtocolCase{u"HTTPS"_s, false, false},
                                           ProtocolCase{QString(), false, false}));

struct FieldsCase {
  const char *what;
  ConnectionSettings stored;
  bool http;
  QString address;
  QString port;
  QString taPort;
  std::optional<QString> derivedPort;
};

ConnectionSettings stored(QString protocol, QString address, QString port, QString url, QString taPort) {
  ConnectionSettings s;
  s.protocol = std::move(protocol);
  s.address = std::move(address);
  s.port = std::move(port);
  s.url = std::move(url);
  s.taPort = std::move(taPort);
  return s;
}

class PageFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(PageFields, FromTheStoredSettings) {
  const FieldsCase &c = GetParam();
  const ConnectionFields f = connectionFields(c.stored);
  EXPECT_EQ(f.http, c.http) << c.what;
  EXPECT_EQ(f.address, c.address) << c.what;
  EXPECT_EQ(f.port, c.port) << c.what;
  EXPECT_EQ(f.taPort, c.taPort) << c.what;
  EXPECT_EQ(f.derivedPort, c.derivedPort) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageFields,
    ::testing::Values(FieldsCase{"nothing stored: HTTPS defaults", stored({}, {}, {}, {}, {}), false,
                                 QString(), u"443"_s, u"3002"_s, std::nullopt},
                      FieldsCase{"HTTP defaults", stored(u"http"_s, u"10.0.0.5"_s, {}, {}, {}), true,
                                 u"10.0.0.5"_s, u"80"_s, u"3000"_s, std::nullopt},
                      FieldsCase{"stored values win",
                                 stored(u"http"_s, u"10.0.0.5"_s, u"8080"_s, {}, u"3005"_s), true,
                                 u"10.0.0.5"_s, u"8080"_s, u"3005"_s, std::nullopt},
                      FieldsCase{"address and port from the URL when no address is stored",
                                 stored(u"https"_s, {}, u"443"_s, u"https://10.0.0.5:8443/api/"_s, {}), false,
                                 u"10.0.0.5"_s, u"8443"_s, u"3002"_s, u"8443"_s},
                      FieldsCase{"a URL without a port keeps the stored port",
                                 stored(u"https"_s, {}, u"9443"_s, u"https://10.0.0.5/api/"_s, {}), false,
                                 u"10.0.0.5"_s, u"9443"_s, u"3002"_s, std::nullopt},
                      FieldsCase{"a stored address ignores the URL",
                                 stored(u"https"_s, u"10.0.0.9"_s, {}, u"https://10.0.0.5:8443/api/"_s, {}),
                                 false, u"10.0.0.9"_s, u"443"_s, u"3002"_s, std::nullopt}));

} // namespace

TEST_F(ConnectionStore, AutoReconnectIsOnUnlessStoredAsZero) {
  const QString name = SettingsNames::ViewerAutoReconnect;
  auto autoReconnect = [&] {
    TAPIRegistry store(kFolder, true);
    return viewerAutoReconnect(store);
  };
  EXPECT_TRUE(autoReconnect()) << "absent";
  TAPIRegistry::SetBool(kFolder, name, false);
  EXPECT_FALSE(autoReconnect()) << "0";
  TAPIRegistry::SetInteger(kFolder, name, 2);
  EXPECT_TRUE(autoReconnect()) << "any other number";
  set(name, u"0"_s);
  EXPECT_TRUE(autoReconnect()) << "a text is not a Boolean: stays on";
}
