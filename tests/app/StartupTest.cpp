// Start-up and close of the main window: defaults, the stored connection, geometry and the
// administrator message.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/config/AppConfig.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/AddressFromUrl.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Holds a loopback port bound but not listening, so a connection there is refused at once and
// nothing else can answer on it.
class RefusedPort {
public:
  // The port is bound but never put to listen, which is what makes a connection to it fail at
  // once. Either step may fail: without a socket m_fd is -1 and bind is not tried, and bind itself
  // fails when another socket holds the port or the process lacks the right to a port as low as
  // 443. Both leave m_bound false and nothing is thrown, so the caller has to ask bound().
  explicit RefusedPort(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  }
  ~RefusedPort() {
    // A failed socket() leaves -1 here, which must not be closed. A failed bind still leaves an
    // open descriptor, so the test is on m_fd and not on m_bound.
    if (m_fd >= 0)
      ::close(m_fd);
  }
  bool bound() const { return m_bound; }

private:
  int m_fd;
  bool m_bound = false;
};

// Whether anything listens on that TCP port of this machine, read from the kernel's tables
// without connecting to it.
bool somethingListensOn(quint16 port) {
  // The kernel's tables write a port as four upper-case hexadecimal digits after a colon: 443 is
  // 1BB, so the text looked for is ":01BB". With the colon in it, the end of an address cannot be
  // taken for a port.
  const QString local = u":"_s + QString::number(port, 16).toUpper().rightJustified(4, u'0');
  // Both tables are read because a server bound to the IPv6 wildcard may take IPv4 connections too
  // and is listed only in the second. A table that cannot be opened, as on a machine without IPv6,
  // is passed over.
  for (const QString &table : {u"/proc/net/tcp"_s, u"/proc/net/tcp6"_s}) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
      continue;
    // Files under /proc report a size of zero, so the whole text is read first and split
    // afterwards.
    for (const QByteArray &line : file.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      // The fields are the slot, the local address, the remote address and the state. The size
      // check drops the empty piece after the last line break, and the heading line fails the port
      // comparison.
      if (fields.size() > 3 && fields[1].endsWith(local.toLatin1()) && fields[3] == "0A") // LISTEN
        return true;
    }
  }
  // This is also the answer when neither table could be read, so false means that no listener was
  // found.
  return false;
}

// HexArgb puts the alpha first, so opaque red reads "#ffff0000" and opaque green "#ff008000".
QString headerColour(TFAppConfig *config) {
  return config->L_bs2_api_header->palette().color(QPalette::WindowText).name(QColor::HexArgb);
}

} // namespace

TEST_F(AppFixture, FirstStartWithoutSettingsShowsTheDefaultsAndStaysOnConfiguration) {
  // The default address and port must reach nothing: the port is held here, or at least
  // nothing listens on it.
  RefusedPort https(443);
  // A failed bind alone is no reason to skip: without the right to low ports it fails although the
  // port is free, and a connection is then refused anyway. Only a real listener would spoil the
  // test. The held port is declared before the window and so is released after it.
  if (!https.bound() && somethingListensOn(443))
    GTEST_SKIP() << "a server listens on port 443 of this machine";
  auto window = startWindow();
  TFAppConfig *config = window->FAppConfig;

  EXPECT_EQ(window->windowTitle(), u"Vistrel - Biostar2 (V.1.2.2)"_s);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  // The design's 472 by 586, as wide as the connection section's controls need at this font.
  EXPECT_EQ(window->size(), QSize(std::max(472, AppConfigProbe(*config).connectionSectionWidth()), 586));
  EXPECT_EQ(window->pos(), QPoint(0, 0));
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  EXPECT_FALSE(window->TC->tabBar()->isVisible());

  EXPECT_TRUE(config->RB_https->isChecked());
  EXPECT_EQ(config->E_bs2_api_ip->text(), u"127.0.0.1"_s);
  EXPECT_EQ(config->E_bs2_api_port->text(), u"443"_s);
  EXPECT_EQ(config->E_bs2_api_ta_port->text(), u"3002"_s);
  EXPECT_TRUE(config->E_bs2_api_ta_port->isHidden());
  EXPECT_TRUE(config->E_bs2_userid->text().isEmpty());
  EXPECT_TRUE(config->E_bs2_password->text().isEmpty());

  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - UNAVAILABLE"_s);
  EXPECT_EQ(headerColour(config), u"#ffff0000"_s);
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 0);
  // The bar shows, with the grey dot of a desk where nothing is configured; its way back is closed.
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());
  EXPECT_TRUE(window->FAppBottomPanel->imgLinkState->isVisible());
  EXPECT_EQ(window->FAppBottomPanel->imgLinkState->state(), viewercore::LinkState::NotConfigured);
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_EQ(window->FAppBottomPanel->Btn_AccesAplicacio->text(), u">> Vistrel Configuration >>"_s);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  EXPECT_FALSE(hasValue(u"bs2-api-url"_s)); // a failed test stores nothing
}

TEST_F(AppFixture, GoodStoredConnectionOpensOnTheViewerListeningAndIdle) {
  startServer();
  provisionGoodConnection();
  // Set before the window is built and removed right after the start, so that later tests in the
  // same process do not inherit it. The empty password field checked below shows that the name has
  // no effect.
  qputenv("COMPUTERNAME", "LT-PELMAR-7"); // the name once trusted with the password; no longer
  auto window = startWindow();
  qunsetenv("COMPUTERNAME");

  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  // Idle from the first moment: no design texts, no empty white box, no silhouette.
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
  EXPECT_TRUE(window->L_viewer_group_and_event_time->text().isEmpty());
  EXPECT_TRUE(window->L_viewer_device_name->text().isEmpty());
  EXPECT_FALSE(window->Memo1->isVisible());
  EXPECT_FALSE(window->Img_Photo->silhouetteShown());
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());
  EXPECT_EQ(headerColour(window->FAppConfig), u"#ff008000"_s);
  EXPECT_TRUE(window->FAppConfig->E_bs2_password->text().isEmpty());
  // The feed starts on its own time after the window is up, so the simulator is given up to five
  // seconds to see it.
  EXPECT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, 5000));
  EXPECT_EQ(getString(u"info_biostar_version"_s), u"2.9.4.77"_s);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

// The file store's text: what failed and where, no advice to run as Administrator (root).
TEST_F(AppFixture, UnreadableStoreSaysSoWithTheFileAndEndsTheProcess) {
  const QString path = m_config.filePath(u"BS2_Vistrel.json"_s);
  QFile corrupt(path);
  ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
  corrupt.write("{ not json");
  // Closing writes the buffered text out, so the start below finds the broken file whole.
  corrupt.close();

  auto window = startWindow();
  // The end of the process is only counted in these tests, so the window can still be examined
  // after it.
  EXPECT_EQ(m_processEnds, 1);
  EXPECT_TRUE(window->FAppConfig->startAborted());
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(u"\"Vistrel - Biostar2\" cannot open its settings store.\n"_s))
      << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].contains(u"Error opening"_s));
  EXPECT_TRUE(m_messages[0].contains(path)) << m_messages[0].toStdString();
  EXPECT_FALSE(m_messages[0].contains(u"Administrator"_s));
  // Opened afresh, to see what is on disk after the failed start and not what the first handle
  // wrote.
  QFile check(path);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("{ not json")); // the operator's data survives
}

TEST_F(AppFixture, ApiUrlWithoutAddressGivesAddressAndPortAndProtocolIsExactlyHttp) {
  startServer();
  struct Case {
    QString protocol;
    bool https;
  };
  for (const Case &c : {Case{u"http"_s, false}, Case{u"HTTP"_s, true}}) {
    SCOPED_TRACE(c.protocol.toStdString());
    // The first round stores the port it took from the address, as checked below. Without this
    // removal the second round would find that port and no longer have to derive it.
    TAPIRegistry::DelValue(AppIdentity().AppSettingsFolder, u"bs2-api-port"_s);
    setString(u"bs2-api-protocol"_s, c.protocol);
    setString(u"bs2-api-url"_s, u"http://127.0.0.1:"_s + QString::number(m_sim->port()) + u"/api/"_s);
    setString(u"bs2-userid"_s, fixture::kAdmin);
    auto window = startWindow();
    TFAppConfig *config = window->FAppConfig;
    EXPECT_EQ(config->RB_https->isChecked(), c.https);
    EXPECT_EQ(config->E_bs2_api_ip->text(), u"127.0.0.1"_s);
    EXPECT_EQ(config->E_bs2_api_port->text(), QString::number(m_sim->port()));
    EXPECT_EQ(getString(u"bs2-api-port"_s), QString::number(m_sim->port())); // stored at once
    EXPECT_EQ(config->E_bs2_api_ta_port->text(), c.https ? u"3002"_s : u"3000"_s);
    window->close();
  }
}

TEST(AddressFromApiUrl, TakesTheAuthorityOfTheStoredUrl) {
  struct Case {
    QString url, address, port;
  };
  const Case cases[] = {
      {u"https://10.0.0.5:8443/api/"_s, u"10.0.0.5"_s, u"8443"_s},
      {u"HTTP://server:80/API/"_s, u"server"_s, u"80"_s},
      {u"https://10.0.0.5/api/"_s, u"10.0.0.5"_s, {}},
      {u"https://rapid.example.invalid:443/api/"_s, u"rapid.example.invalid"_s,
       u"443"_s}, // "api" in the host
      {u"https://[::1]:8443/api/"_s, u"[::1]"_s, u"8443"_s},
      {u"10.0.0.5:9000"_s, u"10.0.0.5"_s, u"9000"_s},
  };
  // A case without a port expects a null QString, which compares equal to an empty one. The
  // bracketed address shows that the colons inside the brackets do not start the port.
  for (const Case &c : cases) {
    const TAddressAndPort got = AddressFromApiUrl(c.url);
    EXPECT_EQ(got.address, c.address) << c.url.toStdString();
    EXPECT_EQ(got.port, c.port) << c.url.toStdString();
  }
}

TEST_F(AppFixture, CloseStoresGeometryAndListHeightAndTheNextStartRestoresThem) {
  startServer();
  provisionGoodConnection();
  {
    auto window = startWindow();
    window->move(40, 30);
    window->resize(500, 560);
    window->close();
    // The position is compared with where the window really is, since the window system may not
    // have put it exactly at 40, 30; the size must be the one asked for.
    EXPECT_EQ(getInteger(u"Left"_s), window->x());
    EXPECT_EQ(getInteger(u"Top"_s), window->y());
    EXPECT_EQ(getInteger(u"Width"_s), 500);
    EXPECT_EQ(getInteger(u"Height"_s), 560);
    EXPECT_EQ(getInteger(u"WindowState"_s), 0);
    EXPECT_EQ(getInteger(u"SB_Devices.Height"_s), window->SB_Devices->height());
  }
  // The first window is gone by now, so what is restored can only come from the store.
  auto again = startWindow();
  EXPECT_EQ(again->size(), QSize(500, 560));
  EXPECT_EQ(again->pos(), QPoint(*getInteger(u"Left"_s), *getInteger(u"Top"_s)));
}

TEST_F(AppFixture, StoredPositionOffTheDesktopComesBackAsZero) {
  startServer();
  provisionGoodConnection();
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  struct Case {
    int left, top;
    QPoint expected;
  };
  const Case cases[] = {
      {desktop.width() + 10, 5, {0, 5}}, // beyond the right
      {desktop.left() - 50, 5, {0, 5}},  // left of the left edge
      {5, desktop.height(), {5, 0}},     // below
      {10, 10, {10, 10}},                // on the desktop
  };
  // Each coordinate is judged by itself: with Left beyond the right edge and Top at 5, the window
  // comes up at 0, 5. The values are stored before the window is built, because they are read
  // during its start.
  for (const Case &c : cases) {
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Left"_s, c.left);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Top"_s, c.top);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Width"_s, 300);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Height"_s, 300);
    TFMain window(seams());
    waitStarted(window);
    EXPECT_EQ(window.pos(), c.expected) << c.left << "," << c.top;
  }
}

TEST_F(AppFixture, FailingUpdateCheckIsShownAndTheStartGoesOn) {
  startServer();
  provisionGoodConnection();
  std::atomic<int> checks = 0; // asked on the server worker's thread
  // A copy of the fixture's seams in which only the version query is replaced. It refers to the
  // counter above, which is declared before the window and therefore outlives it.
  TAppSeams withCheck = seams();
  withCheck.upgrade.ultimaVersio = [&](const QString &, QString &, QString &) -> bool {
    ++checks;
    throw Exception(u"ERROR POST-> apiPelmarKeepAlive.ultima_versio:timeout"_s);
  };
  TFMain window(withCheck);
  waitStarted(window);
  EXPECT_EQ(checks, 1);
  // Exactly one message, with the exception's text unchanged although it was thrown on another
  // thread.
  EXPECT_EQ(m_messages, QStringList{u"ERROR POST-> apiPelmarKeepAlive.ultima_versio:timeout"_s});
  EXPECT_EQ(window.TC->currentWidget(), window.TI_Viewer);
}
