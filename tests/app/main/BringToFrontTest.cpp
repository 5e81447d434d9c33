// The window's side of a later start of the program: it comes to the front, on the viewer when
// that listens, and nothing of its connection is redone.
#include "../AppFixture.h"

using namespace Qt::StringLiterals;

TEST_F(AppFixture, ALaterStartBringsTheWindowToTheFrontOnTheListeningViewer) {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  ASSERT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, 5000));
  window->VisualitzaAplicacio(); // the operator was on the device page, then minimised it
  waitDevices(*window);
  m_sim->clearRequests();
  window->showMinimized();
  ASSERT_TRUE(window->windowState() & Qt::WindowMinimized);

  window->bringToFront();
  EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  // No new login and no second event channel: the running session is left as it is.
  EXPECT_EQ(requestLines(), QStringList());
  EXPECT_EQ(m_sim->startedFeeds(), 1);
}

TEST_F(AppFixture, ALaterStartLeavesTheConfigurationPageWithoutAWorkingConnection) {
  auto window = startWindow(); // no stored connection: the configuration page
  ASSERT_EQ(window->TC->currentWidget(), window->TI_config);
  window->hide();
  const QStringList messages = m_messages;

  window->bringToFront();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  EXPECT_EQ(m_messages, messages);
}
