/*
 * Checks a simulated clock that moves only when something waits on it. at() schedules an action
 * for a given time, and every wait runs the actions it passes, in time order. waitUntil stops
 * exactly at its deadline and yields to window events only when its flag is true. idle stops at
 * the first waking action or at its limit, and quiet actions run along the way without ending it.
 * timeOfDay wraps at 86400 while now() keeps rising.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/VirtualClock.h"

using namespace ferovia;

TEST(VirtualClock, WaitsEndExactlyAtTheirDeadlineAndRunScheduledActions)
{
    VirtualClock clock(10.0);
    std::vector<double> seen;
    clock.at(10.3, [&] { seen.push_back(clock.now()); });
    clock.at(12.0, [&] { seen.push_back(clock.now()); });
    // The action at 10.3 lies within the wait and runs, seeing now() as 10.3; the one at 12.0 is
    // left for later.
    clock.waitUntil(10.5, true);
    EXPECT_DOUBLE_EQ(clock.now(), 10.5);
    EXPECT_EQ(seen, (std::vector<double>{10.3}));
    // A held thread still sees the world move on; it just runs no window events.
    int yields = clock.yieldCount();
    // With the flag false no yield is counted, yet the action due at 12.0 still runs on the way to
    // 13.0.
    clock.waitUntil(13.0, false);
    EXPECT_EQ(seen, (std::vector<double>{10.3, 12.0}));
    EXPECT_EQ(clock.yieldCount(), yields);
}

TEST(VirtualClock, IdleWakesAtTheNextActionOrAfterItsLimit)
{
    VirtualClock clock(0.0);
    // Nothing is scheduled, so idle uses up its whole limit: 0 + 0.02.
    clock.idle(0.02);
    EXPECT_DOUBLE_EQ(clock.now(), 0.02);
    bool arrived = false;
    clock.at(0.025, [&] { arrived = true; });
    // The limit would be 0.04, but the action at 0.025 comes first, so idle stops there.
    clock.idle(0.02);
    EXPECT_TRUE(arrived);
    EXPECT_DOUBLE_EQ(clock.now(), 0.025);
}

TEST(VirtualClock, QuietActionsRunOnTheWayWithoutEndingAnIdle)
{
    VirtualClock clock(0.0);
    std::vector<double> seen;
    // The false argument makes the action quiet: it runs at 0.005, but idle carries on to its
    // limit.
    clock.at(
        0.005, [&] { seen.push_back(clock.now()); }, false);
    clock.idle(0.02);
    EXPECT_DOUBLE_EQ(clock.now(), 0.02);
    // A quiet action may schedule one that wakes: the idle ends there.
    clock.at(
        0.025,
        [&] {
            seen.push_back(clock.now());
            clock.at(0.03, [&] { seen.push_back(clock.now()); });
        },
        false);
    // The limit is 0.02 + 0.05 = 0.07. The quiet action at 0.025 schedules a waking one at 0.03,
    // and that one ends the idle at 0.03.
    clock.idle(0.05);
    EXPECT_DOUBLE_EQ(clock.now(), 0.03);
    EXPECT_EQ(seen, (std::vector<double>{0.005, 0.025, 0.03}));
}

TEST(VirtualClock, TimeOfDayWrapsAtMidnightWhileNowKeepsRising)
{
    // The second argument is the time of day at the start: 86399 plus 2 seconds is 86401, which
    // wraps to 1.
    VirtualClock clock(0.0, 86399.0);
    clock.waitUntil(2.0, false);
    EXPECT_DOUBLE_EQ(clock.now(), 2.0);
    EXPECT_DOUBLE_EQ(clock.timeOfDay(), 1.0);
}
