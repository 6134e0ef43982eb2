// The station's answers to detector waits, on the virtual clock: the report
// at 1 after the delay and at 0 a second after the program read it, each
// report at its time (two due at once arrive together) with its group's other
// detectors as last reported, no answer for a detector the station has not,
// nothing once the answers are gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/VirtualClock.h"
#include "tools/DetectorAnswers.h"
#include "tools/InProcessStation.h"

namespace ferovia {
namespace {

// An ideal line and no boot: the answers alone.
struct AnsweringStation {
    VirtualClock clock;
    InProcessStation station{clock, {{}, true, 0.0}, 0.0};
    std::unique_ptr<StationPort> port = station.open();
    std::optional<DetectorAnswers> answers{std::in_place, clock, station, 4.0};

    std::vector<uint8_t> readAt(double time)
    {
        clock.advanceTo(time);
        return port->readAll();
    }
};

TEST(DetectorAnswers, ReportAtOneAfterTheDelayThenAtZeroASecondLater)
{
    AnsweringStation s;
    s.answers->waitBegan(6, 1.0);  // bit 2 of the second group
    EXPECT_EQ(s.readAt(4.999), std::vector<uint8_t>{});
    EXPECT_EQ(s.readAt(5.0), std::vector<uint8_t>{232});
    EXPECT_EQ(s.readAt(5.999), std::vector<uint8_t>{});
    EXPECT_EQ(s.readAt(6.0), std::vector<uint8_t>{230});
    EXPECT_EQ(s.readAt(30.0), std::vector<uint8_t>{});
}

TEST(DetectorAnswers, ReportsDueTogetherGoOutTogetherInTheOrderTheyFellDue)
{
    AnsweringStation s;
    s.answers->waitBegan(2, 1.0);
    s.answers->waitBegan(3, 1.0);
    // The group keeps the state the station last reported for the other
    // detector; nothing waits for the program to read.
    EXPECT_EQ(s.readAt(5.0), (std::vector<uint8_t>{210 + 2, 210 + 2 + 4}));
    EXPECT_EQ(s.readAt(6.0), (std::vector<uint8_t>{210 + 4, 210}));
    EXPECT_EQ(s.readAt(30.0), std::vector<uint8_t>{});
}

TEST(DetectorAnswers, AReportAtOneIsClearedASecondAfterTheProgramReadItNeverInTheSameRead)
{
    AnsweringStation s;
    s.answers->waitBegan(2, 1.0);
    s.answers->waitBegan(7, 1.0);
    // The program is busy sending commands until 8.5 s: the reports at 1
    // wait on the line, and their reports at 0 only come after it read them.
    EXPECT_EQ(s.readAt(8.5), (std::vector<uint8_t>{212, 230 + 4}));
    EXPECT_EQ(s.readAt(9.499), std::vector<uint8_t>{});
    EXPECT_EQ(s.readAt(9.5), (std::vector<uint8_t>{210, 230}));
}

TEST(DetectorAnswers, NoAnswerForADetectorTheStationHasNorOnceGone)
{
    AnsweringStation s;
    s.answers->waitBegan(0, 1.0);
    s.answers->waitBegan(9, 1.0);
    s.answers->waitBegan(10, 1.0);
    EXPECT_EQ(s.readAt(20.0), std::vector<uint8_t>{});

    s.answers->waitBegan(1, 21.0);
    s.answers.reset();
    EXPECT_EQ(s.readAt(30.0), std::vector<uint8_t>{});
    // The station sends on by itself, and reads call no answers any more.
    s.station.sendAt(31.0, {211});
    EXPECT_EQ(s.readAt(31.0), std::vector<uint8_t>{211});
}

}  // namespace
}  // namespace ferovia
