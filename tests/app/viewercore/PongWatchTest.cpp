// The half-open channel check against the simulator's WebSocket.
#include "app/viewercore/PongWatch.h"

#include "bs2-sim/Simulator.h"

#include <QSignalSpy>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

class PongWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    sim.start();
    socket.open(QUrl(sim.wsUrl()));
    ASSERT_TRUE(sim.waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000));
  }
  bs2sim::Simulator sim;
  QWebSocket socket;
};

} // namespace

TEST_F(PongWatchTest, AHalfOpenChannelFallsSilent) {
  PongWatch watch(nullptr, 50ms, 300ms);
  QSignalSpy silent(&watch, &PongWatch::silent);
  sim.stopAnsweringPings();
  watch.watch(&socket);
  ASSERT_TRUE(silent.wait(10000));
  EXPECT_EQ(silent.count(), 1);
  EXPECT_EQ(watch.pongs(), 0);
  EXPECT_FALSE(watch.isWatching()) << "told once, then it stops";
  EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState) << "the TCP connection still looks fine";
}

TEST_F(PongWatchTest, AnAnsweringChannelStaysWatched) {
  // A wide deadline: only a channel that does not answer at all may fall silent here.
  PongWatch watch(nullptr, 50ms, 10s);
  QSignalSpy silent(&watch, &PongWatch::silent);
  watch.watch(&socket);
  ASSERT_TRUE(sim.waitFor([&] { return watch.pongs() >= 3; }, 10000));
  EXPECT_EQ(silent.count(), 0);
  EXPECT_TRUE(watch.isWatching());
  watch.stop();
  EXPECT_FALSE(watch.isWatching());
}

TEST_F(PongWatchTest, ASocketThatGoesAwayEndsTheWatch) {
  PongWatch watch(nullptr, 50ms, 10s);
  QSignalSpy silent(&watch, &PongWatch::silent);
  {
    QWebSocket other;
    other.open(QUrl(sim.wsUrl()));
    ASSERT_TRUE(sim.waitFor([&] { return other.state() == QAbstractSocket::ConnectedState; }, 10000));
    watch.watch(&other);
  }
  ASSERT_TRUE(sim.waitFor([&] { return !watch.isWatching(); }, 10000));
  EXPECT_EQ(silent.count(), 0);
}

TEST_F(PongWatchTest, AThreadBusyRightAfterItsPingNeverCallsAnAnsweringChannelSilent) {
  // A slow call on the channel's thread starts right after a ping and holds the event loop past the
  // pong's deadline: the ping must have left before it, and the pong waiting behind it be read.
  PongWatch watch(nullptr, 50ms, 200ms);
  QSignalSpy silent(&watch, &PongWatch::silent);
  QSignalSpy answered(&watch, &PongWatch::answered);
  // The ping timer's next slot runs right after the watch's own, in the same turn of the loop.
  QTimer *pings = nullptr;
  for (QTimer *timer : watch.findChildren<QTimer *>())
    if (!timer->isSingleShot())
      pings = timer;
  ASSERT_NE(pings, nullptr);
  bool held = false;
  QObject::connect(pings, &QTimer::timeout, &watch, [&held] {
    if (!std::exchange(held, true))
      std::this_thread::sleep_for(700ms);
  });
  watch.watch(&socket);
  ASSERT_TRUE(sim.waitFor([&] { return answered.count() >= 3; }, 10000));
  EXPECT_TRUE(held);
  EXPECT_EQ(silent.count(), 0);
  EXPECT_TRUE(watch.isWatching());
}
