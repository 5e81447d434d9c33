/*
 * Drives the service panel through its button and its click handler, on a fake service manager
 * that holds a settable state and records each operation asked of it. A test sets the fake's
 * state, lets the panel refresh or act, then compares the shown texts, the enabled state of the
 * settings items and the recorded operations. Actions run in a worker, so results are awaited by
 * spinning the event loop; a plain refresh can be checked straight after the call. The last test
 * uses the system's own service control instead, on platforms other than Windows.
 */
#include "app/servicepanel/ServicePanel.h"
#include "FakeServiceControl.h"
#include "app/common/VistrelIdentity.h"
#include "app/servicepanel/ServicePanelProbe.h"
#include "app/servicepanel/ServicePanelWidgets.h"
#include "app/servicepanel/ServicePanelWorker.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The program's identity for every test (the shared entry makes the QApplication).
class IdentityEnvironment : public ::testing::Environment {
public:
  // GoogleTest runs this once before the first test, so the identity is set before a panel is
  // built.
  void SetUp() override { SetVistrelIdentity(); }
};

// Static initialisation registers the environment before the tests run, which is when GoogleTest
// needs it. The framework takes ownership of the object, so nothing here deletes it; the constant
// exists just to make the call happen.
[[maybe_unused]] const ::testing::Environment *const kIdentity =
    ::testing::AddGlobalTestEnvironment(new IdentityEnvironment);

// The configuration frame's bottom panel with two settings items, on a fake service manager.
class ServicePanel : public ::testing::Test {
protected:
  // The fake is shared between the test and the panel, so a test can change its state or make it
  // fail while the panel is using it.
  ServicePanel() : control(std::make_shared<TFakeServiceControl>()) {
    frame.setObjectName(u"P_service"_s);
    frame.setFixedSize(472, 48);
    for (int i = 0; i < 2; ++i) {
      items.push_back(new QCheckBox(&frame));
    }
    // The items are handed over as a function, so the panel gets the list as it stands at the
    // moment of the call.
    panel = new TServicePanel(&frame, control, [this] { return items; });
    // The frame has to be shown, because isVisible() on the indicator is false while an ancestor
    // is hidden and busy() could then never be true.
    frame.show();
  }

  void click() { QTest::mouseClick(panel->Btn_Service, Qt::LeftButton); }
  // Three signs must agree: indicator visible, indicator animating, button disabled.
  bool busy() const {
    return panel->AIndicator_ActualitzarServei->isVisible() &&
           panel->AIndicator_ActualitzarServei->Animate() && !panel->Btn_Service->isEnabled();
  }
  // Not the negation of busy(): in a mixed state, such as a hidden indicator with a disabled
  // button, both return false, so a half-finished change fails either check.
  bool idle() const {
    return !panel->AIndicator_ActualitzarServei->isVisible() &&
           !panel->AIndicator_ActualitzarServei->Animate() && panel->Btn_Service->isEnabled();
  }
  bool itemsEnabled(bool enabled) const {
    for (QWidget *item : items) {
      if (item->isEnabled() != enabled) {
        return false;
      }
    }
    return true;
  }
  // Waits until the panel shows `word` and is idle again (the worker's refresh has run).
  bool settlesOn(const QString &word) {
    // qWaitFor keeps processing events between checks, which lets the worker's result reach the
    // panel. Asking for idle as well stops the wait from ending on the right word while the action
    // is still running.
    return QTest::qWaitFor([&] { return panel->E_Service_Status->text() == word && idle(); }, 5000);
  }

  std::shared_ptr<TFakeServiceControl> control;
  QFrame frame;
  std::vector<QWidget *> items;
  TServicePanel *panel;
};

// The service name expected in the fake's operation records and in the log lines.
const QString kService = u"BS2_Vistrel_Service"_s;

// The warnings logged while it lives, from any thread.
class WarningLog {
public:
  // Clears what an earlier instance left, since the list is static. The inner block gives up the
  // lock before the handler is installed.
  WarningLog() {
    {
      const std::lock_guard lock(s_mutex);
      s_lines.clear();
    }
    m_previous = qInstallMessageHandler(&WarningLog::keep);
  }
  ~WarningLog() { qInstallMessageHandler(m_previous); }
  // A copy would put the previous handler back a second time, so copying is ruled out.
  WarningLog(const WarningLog &) = delete;
  WarningLog &operator=(const WarningLog &) = delete;
  static QStringList lines() {
    const std::lock_guard lock(s_mutex);
    return s_lines;
  }

private:
  // Qt takes a plain function pointer as its handler, hence a static method and static storage.
  // Messages of other types are dropped, not passed on to the previous handler.
  static void keep(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg) {
      const std::lock_guard lock(s_mutex);
      s_lines << message;
    }
  }
  // Guards s_lines, because a worker may log while the test thread reads.
  static inline std::mutex s_mutex;
  static inline QStringList s_lines;
  QtMessageHandler m_previous;
};

} // namespace

TEST_F(ServicePanel, StartsIdleWithPlaceholderTexts) {
  EXPECT_EQ(panel->E_Service->text(), u"---"_s);
  EXPECT_EQ(panel->E_Service_Status->text(), u"---"_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"---"_s);
  EXPECT_TRUE(panel->E_Service->isReadOnly());
  EXPECT_FALSE(panel->E_Service->isEnabled());
  EXPECT_FALSE(panel->E_Service_Status->isEnabled());
  // Masked so that a vertical alignment flag does not make the comparison fail.
  EXPECT_EQ(panel->E_Service_Status->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(panel->Btn_Service->geometry(), QRect(400, 13, 64, 22));
  EXPECT_EQ(panel->AIndicator_ActualitzarServei->geometry(), QRect(413, 2, 38, 38));
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->img_service->toolTip(), u"<dbl-click> to upgrade App"_s);
  // The state lines' larger type, set as they first show.
  EXPECT_EQ(panel->E_Service->font().pointSize(), 11);
  EXPECT_EQ(panel->E_Service_Status->font().pointSize(), 11);
}

TEST_F(ServicePanel, RefreshShowsEachStateInAWordAndASentence) {
  struct Case {
    std::optional<TServiceState> state;
    QString word, sentence, button;
    bool itemsOn;
  };
  // Running is the one state that offers Stop and locks the items. An empty state means that the
  // service does not exist and offers Create; the remaining states show Start.
  const Case cases[] = {
      {TServiceState::ssStopped, u"Stopped"_s, u"Vistrel service has been stopped."_s, u"Start"_s, true},
      {TServiceState::ssStartPending, u"Start Pending"_s, u"Vistrel service is pending to start."_s,
       u"Start"_s, true},
      {TServiceState::ssStopPending, u"Stop Pending"_s, u"Vistrel service is pending to stop."_s, u"Start"_s,
       true},
      {TServiceState::ssRunning, u"Running"_s, u"Vistrel service has been started."_s, u"Stop"_s, false},
      {TServiceState::ssContinuePending, u"Continue Pending"_s, u"Vistrel service is still pending."_s,
       u"Start"_s, true},
      {TServiceState::ssPausePending, u"Pause Pending"_s, u"Vistrel service is pending to pause."_s,
       u"Start"_s, true},
      {TServiceState::ssPaused, u"Paused"_s, u"Vistrel service is paused."_s, u"Start"_s, true},
      {std::nullopt, u"Not Exist"_s, u"Vistrel service not created."_s, u"Create"_s, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word.toStdString());
    // Start from the opposite item state so that the refresh has to set it.
    for (QWidget *item : items) {
      item->setEnabled(!c.itemsOn);
    }
    control->setState(c.state);
    // A null sender makes the handler refresh without acting, and the refresh is complete when the
    // call returns. The empty operation list at the end of the test confirms that nothing was
    // started.
    panel->Btn_ServiceClick(nullptr);
    EXPECT_EQ(panel->E_Service_Status->text(), c.word);
    EXPECT_EQ(panel->E_Service->text(), c.sentence);
    EXPECT_EQ(panel->Btn_Service->text(), c.button);
    EXPECT_TRUE(itemsEnabled(c.itemsOn));
    EXPECT_TRUE(idle());
  }
  EXPECT_TRUE(control->operations().isEmpty());
}

TEST_F(ServicePanel, ClickOnAStoppedServiceStartsItInTheWorkerAndShowsItRunning) {
  control->setState(TServiceState::ssStopped);
  panel->Btn_ServiceClick(nullptr);
  // Held before the click, so the worker cannot finish before the busy state has been checked.
  control->hold();
  click();
  // Busy, and the texts still describe the state before the action.
  EXPECT_TRUE(busy());
  EXPECT_EQ(panel->E_Service_Status->text(), u"Stopped"_s);
  control->release();
  ASSERT_TRUE(settlesOn(u"Running"_s));
  EXPECT_EQ(panel->E_Service->text(), u"Vistrel service has been started."_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"Stop"_s);
  EXPECT_TRUE(itemsEnabled(false));
  // The whole list is compared, so a second or different operation would fail too.
  EXPECT_EQ(control->operations(), QStringList{u"start "_s + kService});
}

TEST_F(ServicePanel, ClickOnARunningServiceStopsItAndEnablesTheItemsAgain) {
  control->setState(TServiceState::ssRunning);
  panel->Btn_ServiceClick(nullptr);
  // Makes sure the items really were locked, otherwise finding them enabled later would prove
  // nothing.
  ASSERT_TRUE(itemsEnabled(false));
  click();
  ASSERT_TRUE(settlesOn(u"Stopped"_s));
  EXPECT_EQ(panel->E_Service->text(), u"Vistrel service has been stopped."_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"Start"_s);
  EXPECT_TRUE(itemsEnabled(true));
  EXPECT_EQ(control->operations(), QStringList{u"stop "_s + kService});
}

TEST_F(ServicePanel, ClickOnAMissingServiceCreatesItFromTheProgramsOwnFolder) {
  // No state was set, and the fake begins without a service, so this refresh leads to Create.
  panel->Btn_ServiceClick(nullptr);
  ASSERT_EQ(panel->Btn_Service->text(), u"Create"_s);
  click();
  EXPECT_TRUE(busy());
  // The fake's create leaves a stopped service behind.
  ASSERT_TRUE(settlesOn(u"Stopped"_s));
  // The expected path is built from the folder of the running program, here the test binary, and
  // not from the current directory.
  const QString path =
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u"/BS2_Vistrel.exe"_s);
  EXPECT_EQ(control->operations(),
            QStringList{u"create "_s + kService + u" | PELMAR-BS2 - Vistrel - Biostar2 | "_s + path});
}

TEST_F(ServicePanel, AManagerThatCannotBeOpenedShowsNotExistAndAClickTriesToCreate) {
  // The state is Running on purpose: the failed read must win over it, and showing Stop would mean
  // the failure went unnoticed.
  control->setState(TServiceState::ssRunning);
  control->managerFails = true;
  for (QWidget *item : items) {
    item->setEnabled(false);
  }
  panel->Btn_ServiceClick(nullptr);
  EXPECT_EQ(panel->E_Service_Status->text(), u"Not Exist"_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"Create"_s);
  EXPECT_TRUE(itemsEnabled(true));
  click();
  // The word is Not Exist both before and after the action, so the wait also looks for a recorded
  // operation. The fake records the attempt even though it fails.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !control->operations().isEmpty() && idle(); }, 5000));
  EXPECT_TRUE(control->operations().first().startsWith(u"create "_s + kService));
  EXPECT_EQ(panel->E_Service_Status->text(), u"Not Exist"_s);
}

TEST_F(ServicePanel, ClickOnAPendingOrPausedServiceOnlyRefreshesTheTexts) {
  for (TServiceState state :
       {TServiceState::ssStartPending, TServiceState::ssStopPending, TServiceState::ssContinuePending,
        TServiceState::ssPausePending, TServiceState::ssPaused}) {
    SCOPED_TRACE(TServicePanel::StateWord(state).toStdString());
    control->setState(state);
    // No refresh comes first, so the click has to work from the service's present state and not
    // from the text left by the previous round.
    click();
    EXPECT_TRUE(idle());
    // A started worker stays counted until the loop runs again.
    EXPECT_EQ(ServicePanelProbe(*panel).WorkerCount(), 0u);
    EXPECT_EQ(panel->E_Service_Status->text(), TServicePanel::StateWord(state));
    EXPECT_EQ(panel->Btn_Service->text(), u"Start"_s);
  }
  EXPECT_TRUE(control->operations().isEmpty());
}

TEST_F(ServicePanel, AFailingWorkerIsDroppedAndTheRefreshShowsTheState) {
  control->setState(TServiceState::ssStopped);
  control->operationFails = true;
  click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !control->operations().isEmpty() && idle(); }, 5000));
  // The field still held its placeholder before the click, so this word comes from a refresh that
  // the click brought about.
  EXPECT_EQ(panel->E_Service_Status->text(), u"Stopped"_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"Start"_s);
}

// The panel shows no message for these; the log keeps the system's reason.
TEST_F(ServicePanel, FailuresItDoesNotShowAreLoggedWithTheirReason) {
  // Installed before the first failure, and it stays in place while the worker runs, so warnings
  // from both threads are caught.
  const WarningLog log;
  control->managerFails = true;
  panel->Btn_ServiceClick(nullptr);
  EXPECT_EQ(panel->E_Service_Status->text(), u"Not Exist"_s);
  // On screen an unreadable state looks the same as a missing service; this line is what tells
  // them apart.
  EXPECT_EQ(WarningLog::lines(), QStringList{u"Service panel: the state of "_s + kService +
                                             u" could not be read: System Error. Code: 5."_s});

  control->managerFails = false;
  control->setState(TServiceState::ssStopped);
  control->operationFails = true;
  click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !control->operations().isEmpty() && idle(); }, 5000));
  // value(1) gives an empty string when the second line is absent, so the check fails without an
  // out-of-range access.
  EXPECT_EQ(WarningLog::lines().value(1), u"Service panel: start "_s + kService +
                                              u" failed: Service did not react within timeframe given"_s);
  EXPECT_EQ(WarningLog::lines().size(), 2);
}

TEST_F(ServicePanel, TheWorkerIsReleasedAfterItEnds) {
  control->setState(TServiceState::ssStopped);
  control->hold();
  click();
  EXPECT_EQ(ServicePanelProbe(*panel).WorkerCount(), 1u);
  control->release();
  ASSERT_TRUE(settlesOn(u"Running"_s));
  // Awaited separately, because the panel may already be idle while the ended worker is still
  // counted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ServicePanelProbe(*panel).WorkerCount() == 0; }, 5000));
}

TEST_F(ServicePanel, DoubleClickOnTheImageRunsTheUpgradeCheck) {
  int checks = 0;
  // No check has been set yet, so this double click must do nothing; the final count of 1 belongs
  // to the second one.
  QTest::mouseDClick(panel->img_service, Qt::LeftButton);
  panel->setUpgradeCheck([&] { ++checks; });
  QTest::mouseDClick(panel->img_service, Qt::LeftButton);
  EXPECT_EQ(checks, 1);
}

#ifndef Q_OS_WIN
TEST(ServicePanelWithoutServiceManager, ShowsNotExistAndAClickChangesNothing) {
  QFrame frame;
  // Declared after the frame, so it is destroyed first and takes itself off its parent before the
  // frame deletes its children.
  QCheckBox item(&frame);
  item.setEnabled(false);
  auto *panel =
      new TServicePanel(&frame, SystemServiceControl(), [&] { return std::vector<QWidget *>{&item}; });
  panel->Btn_ServiceClick(nullptr);
  EXPECT_EQ(panel->E_Service_Status->text(), u"Not Exist"_s);
  EXPECT_EQ(panel->E_Service->text(), u"Vistrel service not created."_s);
  EXPECT_EQ(panel->Btn_Service->text(), u"Create"_s);
  EXPECT_TRUE(item.isEnabled());
  // Passing the button as the sender makes the handler act, as a real click would. It is called
  // directly because this frame is never shown, which is also why the wait below tests the button
  // and the worker count and not visibility.
  panel->Btn_ServiceClick(panel->Btn_Service);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return panel->Btn_Service->isEnabled() && ServicePanelProbe(*panel).WorkerCount() == 0; }, 5000));
  EXPECT_EQ(panel->E_Service_Status->text(), u"Not Exist"_s);
}
#endif
