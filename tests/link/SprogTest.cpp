#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "Timeline.h"
#include "link/HardwareCommands.h"
#include "link/Sprog.h"

using namespace ferovia;
using ferovia::test::Timeline;
using ferovia::test::TimelinePort;

namespace {

FunctionStates only(std::initializer_list<int> on)
{
    FunctionStates f{};
    for (int n : on) f[n] = 1;
    return f;
}

std::vector<std::string> locoLines(int address, const FunctionStates& f)
{
    return {SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupOneByte(f))),
            SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupTwoByte(f)))};
}

}  // namespace

TEST(SprogLines, WorkedPacketLinesByteForByte)
{
    struct Accessory {
        int accessory, position;
        const char* line;
    };
    const Accessory accessories[] = {
        {1, 1, "O 81 F9 78\r\n"},
        {3, 0, "O 81 FC 7D\r\n"},
        {6, 0, "O 82 FA 78\r\n"},
        {16, 1, "O 84 FF 7B\r\n"},
    };
    for (const Accessory& c : accessories) {
        EXPECT_EQ(SprogPacketLine(dccAccessoryPacket(c.accessory, c.position)), c.line) << c.accessory;
    }

    struct Loco {
        int address;
        FunctionStates functions;
        std::vector<std::string> lines;
    };
    const Loco locos[] = {
        {3, {}, {"O 3 80 83\r\n", "O 3 B0 B3\r\n"}},
        {3, only({0}), {"O 3 90 93\r\n", "O 3 B0 B3\r\n"}},
        {5, only({1}), {"O 5 81 84\r\n", "O 5 B0 B5\r\n"}},
        {127, {}, {"O 7F 80 FF\r\n", "O 7F B0 CF\r\n"}},
        {128, {}, {"O C0 80 80 C0\r\n", "O C0 80 B0 F0\r\n"}},
        {1000, {}, {"O C3 E8 80 AB\r\n", "O C3 E8 B0 9B\r\n"}},
        // The highest address fills all 14 bits; every function on.
        {16383, only({0, 1, 2, 3, 4, 5, 6, 7, 8}), {"O FF FF 9F 9F\r\n", "O FF FF BF BF\r\n"}},
        {0, only({4, 8}), {"O 0 88 88\r\n", "O 0 B8 B8\r\n"}},
    };
    for (const Loco& c : locos) EXPECT_EQ(locoLines(c.address, c.functions), c.lines) << c.address;
}

TEST(SprogLines, AddressAndSpeedLinesKeepTheSignPosition)
{
    EXPECT_EQ(SprogAddressLine(3), "A 3\r\n");
    EXPECT_EQ(SprogAddressLine(1000), "A 1000\r\n");
    EXPECT_EQ(SprogAddressLine(-2), "A-2\r\n");
    EXPECT_EQ(SprogSpeedLine(1, 50), "> 50\r\n");
    EXPECT_EQ(SprogSpeedLine(1, 0), "> 0\r\n");
    EXPECT_EQ(SprogSpeedLine(2, 7), "< 7\r\n");
    EXPECT_EQ(SprogSpeedLine(2, -1), "<-1\r\n");
    for (int direction : {0, 3, -1}) EXPECT_EQ(SprogSpeedLine(direction, 50), std::nullopt) << direction;
}

TEST(SprogLines, OnlyTheValueOneSwitchesAFunctionOn)
{
    FunctionStates f{};
    f.fill(2);
    EXPECT_EQ(dccFunctionGroupOneByte(f), 0x80);
    EXPECT_EQ(dccFunctionGroupTwoByte(f), 0xB0);
    f[0] = -1;
    f[3] = 1;
    f[6] = 1;
    EXPECT_EQ(dccFunctionGroupOneByte(f), 0x84);
    EXPECT_EQ(dccFunctionGroupTwoByte(f), 0xB2);
}

TEST(SprogLines, ValuesWithoutAPacketAreRefusedWithTheReason)
{
    struct Case {
        int accessory, position;
        const char* message;
    };
    for (const Case& c :
         {Case{0, 1, "accessoires 1 à 16 : l'accessoire 0 "}, Case{17, 0, "accessoires 1 à 16 : l'accessoire 17 "},
          Case{-4, 0, "l'accessoire -4 "}, Case{2, 2, "Position d'accessoire 2 impossible"},
          Case{2, -1, "Position d'accessoire -1 impossible"}}) {
        try {
            dccAccessoryPacket(c.accessory, c.position);
            ADD_FAILURE() << c.accessory << "/" << c.position << " accepted";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    for (int address : {-1, 16384, 32767}) {
        EXPECT_THROW(dccFunctionPacket(address, 0x80), UserError) << address;
    }
}

class SprogCommands : public ::testing::Test {
protected:
    VirtualClock clock{10.0};
    Timeline timeline{clock};
    TimelinePort port{timeline};
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
};

TEST_F(SprogCommands, LocoWithShortAddressWritesEightLinesLettingEventsRunBeforeEachPair)
{
    SendSprogLoco(link, 3, 1, 50, only({0}));
    EXPECT_EQ(timeline.entries, (std::vector<std::string>{
                                    "10.000 write A 3\\r\\n",
                                    "10.200 write A 3\\r\\n",
                                    "10.400 events",
                                    "10.400 write > 50\\r\\n",
                                    "10.500 write > 50\\r\\n",
                                    "10.600 events",
                                    "10.600 write O 3 90 93\\r\\n",
                                    "10.700 write O 3 90 93\\r\\n",
                                    "10.800 events",
                                    "10.800 write O 3 B0 B3\\r\\n",
                                    "10.900 write O 3 B0 B3\\r\\n",
                                }));
    EXPECT_DOUBLE_EQ(clock.now(), 11.0);  // the last write is followed by its wait too
    EXPECT_TRUE(captions.changes().empty());
}

TEST_F(SprogCommands, LocoWithLongAddressLetsNoEventRun)
{
    SendSprogLoco(link, 1000, 2, 0);
    EXPECT_EQ(timeline.entries, (std::vector<std::string>{
                                    "10.000 write A 1000\\r\\n",
                                    "10.200 write A 1000\\r\\n",
                                    "10.400 events",
                                    "10.400 write < 0\\r\\n",
                                    "10.500 write < 0\\r\\n",
                                    "10.600 write O C3 E8 80 AB\\r\\n",
                                    "10.700 write O C3 E8 80 AB\\r\\n",
                                    "10.800 write O C3 E8 B0 9B\\r\\n",
                                    "10.900 write O C3 E8 B0 9B\\r\\n",
                                }));
}

TEST_F(SprogCommands, DirectionOtherThanOneOrTwoWritesNoSpeedLine)
{
    for (int direction : {0, 3, -1}) {
        port.writes.clear();
        SendSprogLoco(link, 5, direction, 9, only({1}));
        std::vector<std::vector<uint8_t>> expected;
        for (const char* line :
             {"A 5\r\n", "A 5\r\n", "O 5 81 84\r\n", "O 5 81 84\r\n", "O 5 B0 B5\r\n", "O 5 B0 B5\r\n"}) {
            expected.emplace_back(line, line + std::strlen(line));
        }
        EXPECT_EQ(port.writes, expected) << direction;
    }
}

TEST_F(SprogCommands, LocoAddressWithoutDccFormSendsNothing)
{
    for (int address : {-1, 16384}) {
        EXPECT_THROW(SendSprogLoco(link, address, 1, 10), UserError);
    }
    EXPECT_TRUE(timeline.entries.empty());
    EXPECT_DOUBLE_EQ(clock.now(), 10.0);
}
