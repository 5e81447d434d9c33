// When the viewer's person goes, on a clock the test steps.
#include "app/viewercore/DisplayReset.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using viewercore::DisplayReset;

TEST(DisplayReset, ThePeriodRunsFromTheLatestRestart) {
  std::chrono::steady_clock::time_point now{};
  DisplayReset reset(10000ms, [&now] { return now; });
  EXPECT_EQ(reset.period(), 10000ms);
  EXPECT_EQ(reset.left(), 0ms); // nothing shown yet

  reset.restart();
  struct Step {
    std::chrono::microseconds advance;
    bool restart;
    std::chrono::milliseconds left;
  };
  const Step steps[] = {
      {0us, false, 10000ms},
      {5000ms, false, 5000ms},
      {0us, true, 10000ms}, // a second person half-way restarts it
      {5000ms, false, 5000ms},
      {4999500us, false, 1ms}, // half a millisecond left waits a whole one, never zero
      {500us, false, 0ms},
      {1000ms, false, 0ms}, // past it stays due
  };
  for (const Step &step : steps) {
    now += step.advance;
    if (step.restart)
      reset.restart();
    EXPECT_EQ(reset.left(), step.left) << step.advance.count() << " us later";
  }
  reset.done();
  now -= 60s; // even a clock that would leave time again: nothing runs after the reset
  EXPECT_EQ(reset.left(), 0ms);
}
