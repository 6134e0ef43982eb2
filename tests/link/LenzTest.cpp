/*
 * Tests the Lenz link, which wraps XpressNet frames. A frame is FF FE, then a header byte, the
 * data bytes, and a check byte that is the XOR of the header and data. The tests pin frames byte
 * for byte and check that they read back to their values. They cover refusal of values that do not
 * fit, and the timing that accessory pulses and locomotive state sends show on a trace of writes
 * and event yields stamped with the virtual clock.
 */
#include <gtest/gtest.h>

#include "HardwareTrace.h"
#include "TestSupport.h"
#include "link/Lenz.h"
#include "link/XpressNet.h"

using namespace ferovia;
using ferovia::test::HardwareTrace;
using ferovia::test::TracePort;

using Bytes = std::vector<uint8_t>;

TEST(LenzFrames, LocomotiveFramesByteForByte)
{
    FunctionStates f0f4{};
    f0f4[0] = f0f4[4] = 1;
    FunctionStates f5to8{};
    f5to8[5] = f5to8[6] = f5to8[7] = f5to8[8] = 1;
    FunctionStates notOne{};
    notOne.fill(2);

    // Worked check byte: E4 ^ 12 ^ 00 ^ 03 ^ 94 gives 61.
    EXPECT_EQ(lenzSpeedFrame(3, 1, 20), (Bytes{0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x94, 0x61}));
    EXPECT_EQ(lenzFunctionGroup1Frame(3, {}), (Bytes{0xFF, 0xFE, 0xE4, 0x20, 0x00, 0x03, 0x00, 0xC7}));
    EXPECT_EQ(lenzFunctionGroup2Frame(3, {}), (Bytes{0xFF, 0xFE, 0xE4, 0x21, 0x00, 0x03, 0x00, 0xC6}));

    struct SpeedCase {
        int address, direction, speed;
        uint8_t speedByte;
    };
    // Direction 1 ORs 0x80 over the speed, so 20 becomes 0x94. Direction 0 leaves the speed as it
    // is. Any other direction sends 0 whatever the speed.
    for (const SpeedCase& c : {SpeedCase{3, 0, 20, 20}, SpeedCase{3, 2, 20, 0}, SpeedCase{3, -1, 20, 0},
                               SpeedCase{255, 1, 127, 255}, SpeedCase{0, 1, 0, 128}}) {
        Bytes frame = lenzSpeedFrame(c.address, c.direction, c.speed);
        EXPECT_EQ(frame, XpressNetFrame(0xE4, {0x12, 0x00, static_cast<uint8_t>(c.address), c.speedByte}))
            << c.direction << "/" << c.speed;
    }
    // Group 1 puts F0 at 0x10 and F1 to F4 in the low bits, so F0+F4 gives 0x18. Functions of the
    // other group, and values other than 1, add nothing.
    EXPECT_EQ(lenzFunctionGroup1Frame(3, f0f4)[6], 0x18);
    EXPECT_EQ(lenzFunctionGroup2Frame(3, f5to8)[6], 0x0F);
    EXPECT_EQ(lenzFunctionGroup1Frame(3, f5to8)[6], 0x00);
    EXPECT_EQ(lenzFunctionGroup1Frame(3, notOne)[6], 0x00);
}

TEST(LenzFrames, AddressesAndSpeedsThatDoNotFitAreRefused)
{
    // Address and speed must each fit their data byte (0 to 255 and 0 to 127), or the call throws.
    for (int address : {256, -1, 1000}) EXPECT_THROW(lenzSpeedFrame(address, 1, 0), UserError) << address;
    for (int speed : {128, -1}) EXPECT_THROW(lenzSpeedFrame(3, 1, speed), UserError) << speed;
    EXPECT_THROW(lenzFunctionGroup1Frame(256, {}), UserError);
}

// Clock, trace and port are declared before the link because they are built in this order and the
// link takes them.
class LenzCommands : public ::testing::Test {
protected:
    VirtualClock clock{100.0};
    HardwareTrace trace{clock};
    TracePort port{trace};
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
};

TEST_F(LenzCommands, AccessoryPulseIsTwoFramesHalfASecondApartDifferingInBitThreeAndCheck)
{
    SendAccessoryPulse(link, 6, 1);
    // Event processing runs before each write. The two writes are 0.5 s apart.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{
                                 "100.000 events",
                                 "100.000 write FF FE 52 01 8B D8",
                                 "100.500 events",
                                 "100.500 write FF FE 52 01 83 D0",
                             }));
    ASSERT_EQ(port.writes.size(), 2u);
    Bytes on = port.writes[0], off = port.writes[1];
    ASSERT_EQ(on.size(), off.size());
    std::vector<size_t> differing;
    for (size_t i = 0; i < on.size(); ++i) {
        if (on[i] != off[i]) differing.push_back(i);
    }
    // Only the switching byte and the check byte differ: 0x8B and 0x83 differ in bit 3, and the
    // check byte follows that change.
    EXPECT_EQ(differing, (std::vector<size_t>{4, 5}));
    EXPECT_EQ(on[4] ^ off[4], 0x08);
    EXPECT_EQ(captions.changes(), (std::vector<std::string>{"Label38: 6", "Label39: 1"}));
    EXPECT_DOUBLE_EQ(clock.now(), 100.5);  // no wait after the second frame
}

TEST_F(LenzCommands, AccessoryPulseForNoAccessoryOnlyShowsTheArguments)
{
    // Accessories below 1 send nothing and take no time, yet the captions still show the last
    // call's arguments.
    for (int accessory : {0, -2}) SendAccessoryPulse(link, accessory, 1);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(captions["Label38"], "-2");
    EXPECT_EQ(captions["Label39"], "1");
    EXPECT_DOUBLE_EQ(clock.now(), 100.0);
}

TEST_F(LenzCommands, AccessoryPulseThatWouldSwitchAnotherAccessoryIsRefused)
{
    // Position 2 would land in the pair bits; 1025 has no group byte.
    EXPECT_THROW(SendAccessoryPulse(link, 5, 2), UserError);
    EXPECT_THROW(SendAccessoryPulse(link, 1025, 0), UserError);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_DOUBLE_EQ(clock.now(), 100.0);
}

TEST_F(LenzCommands, LocoStateSendsThreeFramesEachFollowedByAGapWithEvents)
{
    SendLocoState(link, 3, 1, 20);
    // Each frame is followed by events, a 0.5 s wait and events again, so the three frames take
    // 1.5 s in all.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{
                                 "100.000 write FF FE E4 12 00 03 94 61",
                                 "100.000 events",
                                 "100.500 events",
                                 "100.500 write FF FE E4 20 00 03 00 C7",
                                 "100.500 events",
                                 "101.000 events",
                                 "101.000 write FF FE E4 21 00 03 00 C6",
                                 "101.000 events",
                                 "101.500 events",
                             }));
    EXPECT_TRUE(captions.changes().empty());
}

TEST_F(LenzCommands, LocoStateCarriesTheFunctionsGiven)
{
    FunctionStates f{};
    f[0] = f[1] = f[8] = 1;
    SendLocoState(link, 7, 0, 5, f);
    ASSERT_EQ(port.writes.size(), 3u);
    EXPECT_EQ(port.writes[1], lenzFunctionGroup1Frame(7, f));
    // F0+F1 give 0x10 | 0x01 = 0x11 in group 1; F8 gives 0x08 in group 2.
    EXPECT_EQ(port.writes[1][6], 0x11);
    EXPECT_EQ(port.writes[2][6], 0x08);
}

TEST_F(LenzCommands, LocoStateOutOfRangeSendsNothing)
{
    EXPECT_THROW(SendLocoState(link, 300, 1, 10), UserError);
    EXPECT_THROW(SendLocoState(link, 3, 1, 128), UserError);
    EXPECT_TRUE(trace.entries.empty());
}

TEST(LenzFrames, LocomotiveFramesReadBackToTheirValues)
{
    using Kind = LenzLocoMessage::Kind;
    // Decodes the frame and its check byte first, then interprets it as a locomotive message.
    auto readBack = [](const Bytes& frame) -> std::optional<LenzLocoMessage> {
        std::optional<XpressNetMessage> message = decodeXpressNetFrame(frame);
        if (!message) return std::nullopt;
        return lenzLocoMessageOf(*message);
    };
    struct SpeedCase {
        int address, direction, speed;
    };
    for (SpeedCase c : {SpeedCase{0, 0, 0}, SpeedCase{0, 1, 0}, SpeedCase{255, 0, 127}, SpeedCase{255, 1, 127},
                        SpeedCase{3, 1, 20}}) {
        EXPECT_EQ(readBack(lenzSpeedFrame(c.address, c.direction, c.speed)),
                  (LenzLocoMessage{Kind::Speed, c.address, c.direction, c.speed, 0}))
            << c.address << "/" << c.direction << "/" << c.speed;
    }
    // Any other direction is sent as speed byte 0.
    EXPECT_EQ(readBack(lenzSpeedFrame(3, 2, 20)), (LenzLocoMessage{Kind::Speed, 3, 0, 0, 0}));

    FunctionStates allOn;
    allOn.fill(1);
    for (int address : {0, 255}) {
        for (const FunctionStates& f : {FunctionStates{}, allOn}) {
            // The values expected from read-back are taken from the same states the frames were
            // built from.
            const int group1 = functionGroup1Value(f), group2 = functionGroup2Value(f);
            EXPECT_EQ(readBack(lenzFunctionGroup1Frame(address, f)),
                      (LenzLocoMessage{Kind::FunctionGroup1, address, 0, 0, group1}));
            EXPECT_EQ(readBack(lenzFunctionGroup2Frame(address, f)),
                      (LenzLocoMessage{Kind::FunctionGroup2, address, 0, 0, group2}));
        }
    }
    EXPECT_EQ(functionGroup1Value(allOn), kLastGroup1Value);
    EXPECT_EQ(functionGroup2Value(allOn), kLastGroup2Value);
}

TEST(LenzFrames, OtherMessagesAndFunctionBytesBeyondTheirGroupAreRefused)
{
    for (const XpressNetMessage& m : {
             // Refused in order: a group 1 value above 0x1F, a group 2 value above 0x0F, an
             // unknown message byte, a speed message without its speed byte, and a header that is
             // not the locomotive one.
             XpressNetMessage{kLenzLocoHeader, {kLenzGroup1Message, 0x00, 0x03, 0x20}},
             XpressNetMessage{kLenzLocoHeader, {kLenzGroup2Message, 0x00, 0x03, 0x10}},
             XpressNetMessage{kLenzLocoHeader, {0x13, 0x00, 0x03, 0x00}},
             XpressNetMessage{kLenzLocoHeader, {kLenzSpeedMessage, 0x00, 0x03}},
             XpressNetMessage{kAccessoryRequestHeader, {0x00, 0x88}},
         }) {
        EXPECT_FALSE(lenzLocoMessageOf(m).has_value()) << int(m.data.at(0));
    }
    Bytes badCheck = lenzSpeedFrame(3, 1, 20);
    // Flipping one bit of the check byte is enough for the frame to be refused.
    badCheck.back() ^= 0x80;
    EXPECT_FALSE(decodeXpressNetFrame(badCheck).has_value());
}
