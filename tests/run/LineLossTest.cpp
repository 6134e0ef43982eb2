// A station line that hangs up, on the in-process station and the virtual
// clock: the run and the stop end within a second with the message naming the
// port, whatever they wait on, and read the dead line no more.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunFixture.h"
#include "base/Errors.h"
#include "base/FrenchText.h"
#include "base/StationPort.h"
#include "run/EmergencyStop.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

const std::string kLost = frenchSpacing(lineLostMessage("COM4 (station simulée)", kLineHungUp));

}  // namespace

TEST(LineLoss, TheRunEndsWithinASecondWhateverItWaitsOn)
{
    struct Case {
        const char* waitingOn;
        double hangUp;
    };
    // Train 1 is done after its one step; trains 2 to 4 wait on their
    // detectors, which never come: nothing more is written for 30 s.
    const Case cases[] = {
        {"the settle", 1.0},
        {"a byte gap of the first commands", 4.7},
        {"detectors, trains 2 to 4 only", 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitingOn);
        RunFixture f;
        f.route("court", {{.address = 3, .speed = 5, .duration = 5}});
        f.route("d2", {{.address = 4, .speed = 6, .duration = 102}, {.address = 4, .duration = 5}});
        f.route("d3", {{.address = 5, .speed = 7, .duration = 103}, {.address = 5, .duration = 5}});
        f.route("d4", {{.address = 6, .speed = 8, .duration = 104}, {.address = 6, .duration = 5}});
        f.itinerary(1, {"court", "d2", "d3", "d4"});
        f.selection({1});
        f.station.hangUpAt(c.hangUp);

        EXPECT_EQ(f.run(), kLost);
        EXPECT_LE(f.clock.now(), c.hangUp + 1.0);
        EXPECT_TRUE(std::all_of(f.station.written().begin(), f.station.written().end(),
                                [&](const WrittenByte& b) { return b.time < c.hangUp; }));
        // The read that found the line dead was the last: no pass spins on it.
        EXPECT_LE(
            std::count_if(f.ports.readTimes.begin(), f.ports.readTimes.end(), [&](double t) { return t >= c.hangUp; }),
            1);
        EXPECT_EQ(f.ports.closed, 1);
    }
}

TEST(LineLoss, TheStopWithoutARunEndsWithinASecondOfAHangUpDuringItsSettle)
{
    RunFixture f;
    f.route("a", {{.address = 3, .speed = 5, .duration = 5}});
    f.itinerary(1, {"a"});
    f.selection({1});
    f.station.hangUpAt(2.0);
    StopEnvironment env{f.clock, f.clock, f.captions, f.ports.opener()};

    try {
        EmergencyStopWithoutRun(4, env);
        ADD_FAILURE() << "the stop went on over a dead line";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find(kLost), std::string::npos) << e.what();
    }
    EXPECT_LE(f.clock.now(), 3.0);
    EXPECT_TRUE(f.station.written().empty());
}
