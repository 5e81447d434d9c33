// When the viewer's person goes, on a clock the test steps.
#include "app/viewercore/DisplayReset.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using viewercore::DisplayReset;

TEST(DisplayReset, ThePeriodRunsFromTheLatestRestart) {
  std::chrono::steady_clock::time_point now{};
  DisplayReset reset([&now] { return now; });
  EXPECT_EQ(reset.left(), 0ms); // nothing shown yet

  reset.restart(10000ms);
  struct Step {
    std::chrono::microseconds advance;
    std::chrono::milliseconds restart; // zero: none
    std::chrono::milliseconds left;
  };
  const Step steps[] = {
      {0us, 0ms, 10000ms},     {5000ms, 0ms, 5000ms},
      {0us, 10000ms, 10000ms},                        // a second person half-way restarts it
      {5000ms, 0ms, 5000ms},   {4999500us, 0ms, 1ms}, // half a millisecond left waits a whole one, never zero
      {500us, 0ms, 0ms},       {1000ms, 0ms, 0ms},    // past it stays due
      {0us, 3000ms, 3000ms}, // a shorter display time set meanwhile counts from its punch
      {3000ms, 0ms, 0ms},
  };
  for (const Step &step : steps) {
    now += step.advance;
    if (step.restart.count() > 0)
      reset.restart(step.restart);
    EXPECT_EQ(reset.left(), step.left) << step.advance.count() << " us later";
  }
  reset.done();
  now -= 60s; // even a clock that would leave time again: nothing runs after the reset
  EXPECT_EQ(reset.left(), 0ms);
}
