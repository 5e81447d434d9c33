#pragma once

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/AppBottomPanelProbe.h"
#include "app/common/AppSeams.h"
#include "app/common/ClickableImage.h"
#include "app/config/AppConfig.h"
#include "app/config/AppConfigProbe.h"
#include "app/main/Main.h"
#include "app/main/MainProbe.h"
#include "app/viewer/PhotoView.h"
#include "bs2-sim/Simulator.h"
#include "settings/APIRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A private settings store, a simulator on 127.0.0.1 and seams that record instead of blocking.
class AppFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulator on the fixture below (plain HTTP unless tls is given).
  void startServer(std::optional<bs2sim::TlsFiles> tls = {});
  // The stored connection of a good login test against the simulator, plus accepted codes 4865
  // and 4867 and the first three devices selected.
  void provisionGoodConnection();
  // The window, shown, once its start-up sequence has ended.
  std::unique_ptr<TFMain> startWindow();
  // A good start on the simulator: the window on the viewer, its feed started, the request log cleared.
  std::unique_ptr<TFMain> viewerWindow();
  void waitStarted(TFMain &window);
  // The server worker's answers: each waits until the call on its way has been handled.
  void waitLoginTest(TFMain &window);
  void waitDevices(TFMain &window);
  void waitViewerOpened(TFMain &window);

  TAppSeams seams();
  void setString(const QString &name, const QString &value);
  void setBool(const QString &name, bool value);
  QString getString(const QString &name);
  std::optional<int> getInteger(const QString &name);
  bool hasValue(const QString &name);

  template <class T> static T *control(QWidget *window, const QString &name) {
    T *found = window->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
    return found;
  }

  // Requests of the simulator as "METHOD /path" lines, in order.
  QStringList requestLines() const;
  // Pushes an event and waits until the viewer has handled it (and Memo1 hid, as on every message).
  void pushAndWait(TFMain &window, const QByteArray &message);

  // What the trust dialog was asked, and its answer: "Cancel" unless a test chooses "Trust".
  struct TrustQuestion {
    QString question;
    std::vector<std::pair<QString, QString>> rows;
  };
  std::vector<TrustQuestion> m_trustQuestions;
  bool m_trustAnswer = false;

  QTemporaryDir m_config;
  QByteArray m_oldConfigHome;
  QByteArray m_oldConfigDirs;
  std::unique_ptr<bs2sim::Simulator> m_sim;
  QString m_fixturePath;
  QStringList m_messages;
  std::vector<QUrl> m_opened;
  bool m_openWorks = true; // false: no browser answers the shell's open action
  int m_processEnds = 0;
  std::chrono::milliseconds m_resetPeriod{3000}; // a shown person outlives a stalled test thread
  // The reset period's clock (empty: the computer's); a test that steps it wakes ImageView itself.
  std::function<std::chrono::steady_clock::time_point()> m_resetClock;
  QDateTime m_now{QDate(2026, 3, 4), QTime(5, 6, 7)};
  // The link recovery's clock (empty: the computer's) and the channel's ping periods.
  std::function<QDateTime()> m_linkClock;
  std::chrono::milliseconds m_pongInterval{30000};
  std::chrono::milliseconds m_pongTimeout{10000};
  std::chrono::milliseconds m_sessionCheck{15000};
  std::chrono::milliseconds m_lateAfter{10000};
  std::function<RecoveryTimeouts(int)> m_recoveryTimeouts;
  // A punch on another page switches to the viewer after this long without a key or click: never,
  // unless a test wants it.
  std::chrono::milliseconds m_viewerAfterIdle{std::chrono::hours(24)};
};

// Known data of the test fixture.
namespace fixture {
inline const QString kAdmin = QStringLiteral("admin");
inline const QString kPassword = QStringLiteral("s3cr\"t\\pw");
inline const QString kDeviceA = QStringLiteral("101");          // selected, active
inline const QString kDeviceB = QStringLiteral("102");          // selected, active
inline const QString kDeviceOff = QStringLiteral("103");        // selected, status 0
inline const QString kDeviceUnselected = QStringLiteral("104"); // stored false
inline const QString kDeviceNeverStored = QStringLiteral("105");
} // namespace fixture
