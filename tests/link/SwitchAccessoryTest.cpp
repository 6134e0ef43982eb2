/*
 * Tests how an accessory command reaches its hardware. SetBoardOutput maps accessories 1 to 8 onto
 * the board's outputs. SwitchAccessory reads the routing settings through a callback on each call,
 * then drives the board, the station line, both or neither. Every fake writes into one
 * HardwareTrace stamped by a VirtualClock, so a single list of timed entries shows the order of
 * board calls, waits and line writes. Waits are checked by how far the clock has moved.
 */
#include <gtest/gtest.h>

#include "HardwareTrace.h"
#include "TestSupport.h"
#include "link/HardwareCommands.h"

using namespace ferovia;
using ferovia::test::FakeBoard;
using ferovia::test::HardwareTrace;
using ferovia::test::TracePort;

TEST(SetBoardOutput, AccessoriesOneToEightSwitchTheirOutput)
{
    struct Case {
        int accessory, position;
        // A null call means SetBoardOutput must return false and leave the trace empty.
        const char* call;  // nullptr: no call
    };
    // Only accessories 1 to 8 with position 0 or 1 reach the board; accessories 9, 0 and -1, and
    // positions 2 and -1, are refused.
    const Case cases[] = {
        {1, 1, "board set 1"}, {8, 0, "board clear 8"}, {4, 0, "board clear 4"}, {9, 1, nullptr},
        {0, 1, nullptr},       {-1, 0, nullptr},        {3, 2, nullptr},         {3, -1, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh clock at 0, which is why an expected entry starts with "0.000 ".
        VirtualClock clock;
        HardwareTrace trace(clock);
        FakeBoard board(trace);
        EXPECT_EQ(SetBoardOutput(board, c.accessory, c.position), c.call != nullptr);
        std::vector<std::string> expected;
        if (c.call) expected.push_back(std::string("0.000 ") + c.call);
        EXPECT_EQ(trace.entries, expected) << c.accessory << "/" << c.position;
    }
}

class SwitchAccessoryTest : public ::testing::Test {
protected:
    void switchAccessory(int accessory, int position)
    {
        // The settings callback counts its reads and returns the fixture's current routing, so a
        // test can change the routing between calls and see each call pick it up.
        SwitchAccessory(
            link, board,
            [this] {
                ++settingsReads;
                return routing;
            },
            accessory, position);
    }

    // The clock starts at 10 s, so every expected fixture entry reads 10.xxx.
    VirtualClock clock{10.0};
    HardwareTrace trace{clock};
    TracePort port{trace};
    FakeBoard board{trace};
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
    AccessoryRouting routing;
    int settingsReads = 0;
};

TEST_F(SwitchAccessoryTest, BoardFirstThenTheHeldWaitThenTheLineThreeTimes)
{
    routing = {StationKind::SPROG, FeedbackKind::VM110};
    switchAccessory(3, 0);
    // Worked timing: the board call at 10.000, a 0.2 s wait to 10.200, then three writes 0.1 s
    // apart, and a last 0.1 s after the third write, so the clock ends at 10.5.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{
                                 "10.000 board clear 3",
                                 "10.200 events",
                                 "10.200 write O 81 FC 7D\\r\\n",
                                 "10.300 write O 81 FC 7D\\r\\n",
                                 "10.400 write O 81 FC 7D\\r\\n",
                             }));
    EXPECT_DOUBLE_EQ(clock.now(), 10.5);
    // Only one caption change is recorded although the line is written three times.
    EXPECT_EQ(captions.changes(), std::vector<std::string>{"Label11: O 81 FC 7D"});
}

TEST_F(SwitchAccessoryTest, SprogOnlyWritesTheSameLineThreeTimesAndNothingElse)
{
    routing = {StationKind::SPROG, FeedbackKind::USBIO24};
    switchAccessory(16, 1);
    std::vector<uint8_t> line{'O', ' ', '8', '4', ' ', 'F', 'F', ' ', '7', 'B', '\r', '\n'};
    // With USBIO24 feedback the board is never called; the station line is still written three
    // times.
    EXPECT_EQ(port.writes, (std::vector<std::vector<uint8_t>>(3, line)));
    EXPECT_EQ(board.calls, 0);
}

TEST_F(SwitchAccessoryTest, SprogAccessoryOutsideOneToSixteenWaitsThenSendsNothingAndSaysWhy)
{
    routing = {StationKind::SPROG, FeedbackKind::VM110};
    for (int accessory : {17, 0}) {
        double start = clock.now();
        try {
            switchAccessory(accessory, 1);
            ADD_FAILURE() << accessory << " accepted";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("accessoires 1 à 16"), std::string::npos) << e.what();
        }
        // The 0.2 s wait comes before the range check, so even a refused accessory costs it.
        EXPECT_DOUBLE_EQ(clock.now(), start + 0.2);
    }
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_TRUE(captions.changes().empty());
}

TEST_F(SwitchAccessoryTest, BoardOnlyNeitherWaitsNorWrites)
{
    routing = {StationKind::aucune, FeedbackKind::VM110};
    switchAccessory(7, 1);
    EXPECT_EQ(trace.entries, std::vector<std::string>{"10.000 board set 7"});
    EXPECT_DOUBLE_EQ(clock.now(), 10.0);

    // Neither part of this routing is handled by this command, so the trace stays at the single
    // board entry and the clock does not move.
    routing = {StationKind::LENZ_LI101F,
               FeedbackKind::LENZRS};  // a Lenz station, Lenz RS feedback: not this command's hardware
    switchAccessory(7, 0);
    EXPECT_EQ(trace.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(clock.now(), 10.0);
}

TEST_F(SwitchAccessoryTest, SettingsAreReadAfreshOnEveryCall)
{
    routing = {StationKind::aucune, FeedbackKind::VM110};
    switchAccessory(2, 1);
    // A default routing drives nothing, so the second call adds no entry; the read count shows the
    // settings were still read.
    routing = {};
    switchAccessory(2, 0);
    EXPECT_EQ(settingsReads, 2);
    EXPECT_EQ(trace.entries, std::vector<std::string>{"10.000 board set 2"});
}

TEST_F(SwitchAccessoryTest, AMissingBoardDoesNotStopTheSprogLineAndIsReportedAfter)
{
    routing = {StationKind::SPROG, FeedbackKind::VM110};
    board.missing = true;
    try {
        switchAccessory(1, 1);
        ADD_FAILURE() << "no message";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("VM110"), std::string::npos) << e.what();
    }
    // The board's failure is held until the three writes and their waits are done, and only then
    // thrown.
    EXPECT_EQ(port.writes.size(), 3u);
    EXPECT_DOUBLE_EQ(clock.now(), 10.5);
}

TEST_F(SwitchAccessoryTest, UnreadableSettingsSendNothing)
{
    // The callback throws before anything is done, so there is no entry and no wait.
    EXPECT_THROW(SwitchAccessory(
                     link, board, []() -> AccessoryRouting { throw UserError("config.txt illisible"); }, 1, 1),
                 UserError);
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_DOUBLE_EQ(clock.now(), 10.0);
}
