/*
 * Tests the SPROG link. DCC packets, each ending in the XOR of its other bytes, are printed as
 * uppercase hex on "O" lines; "A" lines carry the address, and ">" or "<" lines carry the speed.
 * The tests pin lines byte for byte, read lines and packets back to their values, and check
 * refusals with their messages. They also check the timing of a locomotive send, in which each
 * line is written twice, on a trace stamped by the virtual clock.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HardwareTrace.h"
#include "TestSupport.h"
#include "link/HardwareCommands.h"
#include "link/Sprog.h"

using namespace ferovia;
using ferovia::test::HardwareTrace;
using ferovia::test::TracePort;

namespace {

// Builds function states with exactly the listed functions set to 1.
FunctionStates only(std::initializer_list<int> on)
{
    FunctionStates f{};
    for (int n : on) f[n] = 1;
    return f;
}

// The two packet lines a locomotive send ends with: function group one, then group two.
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
    // Worked error byte: 81 ^ F9 = 78; for accessory 16, 84 ^ FF = 7B.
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
    // Addresses 0 to 127 take one byte. Larger ones take two, with 0xC0 over the high bits, so
    // 1000 = 0x3E8 gives C3 E8. Hex is printed without leading zeros.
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
    // A minus sign takes the place of the space that a non-negative number keeps.
    EXPECT_EQ(SprogAddressLine(-2), "A-2\r\n");
    EXPECT_EQ(SprogSpeedLine(1, 50), "> 50\r\n");
    EXPECT_EQ(SprogSpeedLine(1, 0), "> 0\r\n");
    EXPECT_EQ(SprogSpeedLine(2, 7), "< 7\r\n");
    EXPECT_EQ(SprogSpeedLine(2, -1), "<-1\r\n");
    // Only directions 1 and 2 have a speed line.
    for (int direction : {0, 3, -1}) EXPECT_EQ(SprogSpeedLine(direction, 50), std::nullopt) << direction;
}

TEST(SprogLines, OnlyTheValueOneSwitchesAFunctionOn)
{
    FunctionStates f{};
    f.fill(2);
    // Only the value 1 sets a bit, so the bytes stay at their bases, 0x80 and 0xB0.
    EXPECT_EQ(dccFunctionGroupOneByte(f), 0x80);
    EXPECT_EQ(dccFunctionGroupTwoByte(f), 0xB0);
    f[0] = -1;
    f[3] = 1;
    f[6] = 1;
    // F3 sets bit 2 of group one (0x84), and F6 sets bit 1 of group two (0xB2); the value -1 on F0
    // counts as off.
    EXPECT_EQ(dccFunctionGroupOneByte(f), 0x84);
    EXPECT_EQ(dccFunctionGroupTwoByte(f), 0xB2);
}

TEST(SprogLines, ValuesWithoutAPacketAreRefusedWithTheReason)
{
    struct Case {
        int accessory, position;
        const char* message;
    };
    // Each message must contain the accepted range or the rejected value, so the test looks for a
    // substring instead of the whole text.
    for (const Case& c :
         {Case{0, 1, "accessoires 1 à 16\u00A0: l'accessoire 0 "},
          Case{17, 0, "accessoires 1 à 16\u00A0: l'accessoire 17 "}, Case{-4, 0, "l'accessoire -4 "},
          Case{2, 2, "Position d'accessoire 2 impossible"}, Case{2, -1, "Position d'accessoire -1 impossible"}}) {
        try {
            dccAccessoryPacket(c.accessory, c.position);
            ADD_FAILURE() << c.accessory << "/" << c.position << " accepted";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A locomotive address must fit in 0 to 16383.
    for (int address : {-1, 16384, 32767}) {
        EXPECT_THROW(dccFunctionPacket(address, 0x80), UserError) << address;
    }
}

// The clock starts at 10.0, so trace times read as offsets from that start.
class SprogCommands : public ::testing::Test {
protected:
    VirtualClock clock{10.0};
    HardwareTrace trace{clock};
    TracePort port{trace};
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
};

TEST_F(SprogCommands, LocoWithShortAddressWritesEightLinesLettingEventsRunBeforeEachPair)
{
    SendSprogLoco(link, 3, 1, 50, only({0}));
    // The address line is followed by a 0.2 s wait and every other line by 0.1 s. Events run once
    // before the speed pair and once before each packet pair.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{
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
    // With a long address, the trace shows events only before the speed pair.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{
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
        // Without a valid direction the speed pair is left out, so only six lines are written.
        for (const char* line :
             {"A 5\r\n", "A 5\r\n", "O 5 81 84\r\n", "O 5 81 84\r\n", "O 5 B0 B5\r\n", "O 5 B0 B5\r\n"}) {
            expected.emplace_back(line, line + std::strlen(line));
        }
        EXPECT_EQ(port.writes, expected) << direction;
    }
}

TEST_F(SprogCommands, LocoAddressWithoutDccFormSendsNothing)
{
    // Refused before anything is written, so the trace stays empty and no time passes.
    for (int address : {-1, 16384}) {
        EXPECT_THROW(SendSprogLoco(link, address, 1, 10), UserError);
    }
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_DOUBLE_EQ(clock.now(), 10.0);
}

TEST(SprogLines, LinesAndPacketsReadBackToTheirValues)
{
    using Line = SprogLineReading;
    // Address lines read back for short, long and negative values alike.
    for (int address : {0, 3, 127, 128, 16383, -1}) {
        EXPECT_EQ(readSprogLine(SprogAddressLine(address)), (Line{Line::Kind::Address, address, 0, 0, {}}));
    }
    for (int direction : {1, 2}) {
        for (int speed : {0, 127}) {
            EXPECT_EQ(readSprogLine(*SprogSpeedLine(direction, speed)),
                      (Line{Line::Kind::Speed, 0, direction, speed, {}}));
        }
    }

    // Fails the test when the line is not a packet line, and returns an empty packet so the
    // comparison that follows fails too.
    auto packetOf = [](const std::string& line) {
        std::optional<Line> read = readSprogLine(line);
        EXPECT_TRUE(read && read->kind == Line::Kind::Packet) << line;
        return read ? read->packet : std::vector<uint8_t>{};
    };
    for (int accessory : {1, 4, 5, 16}) {
        for (int position : {0, 1}) {
            std::vector<uint8_t> packet = dccAccessoryPacket(accessory, position);
            EXPECT_EQ(packetOf(SprogPacketLine(packet)), packet);
            DccPacketReading read = readDccPacket(packet);
            EXPECT_EQ(read.kind, DccPacketReading::Kind::Accessory);
            EXPECT_EQ(read.accessory, accessory);
            EXPECT_EQ(read.position, position);
            EXPECT_TRUE(read.errorOk);
        }
    }

    FunctionStates allOn;
    allOn.fill(1);
    struct Address {
        int address;
        std::size_t packetSize;
    };
    // Short addresses give three-byte packets and long ones four, counting the error byte.
    for (Address a : {Address{0, 3}, Address{127, 3}, Address{128, 4}, Address{16383, 4}}) {
        for (const FunctionStates& f : {FunctionStates{}, allOn}) {
            for (bool groupOne : {true, false}) {
                std::vector<uint8_t> packet =
                    dccFunctionPacket(a.address, groupOne ? dccFunctionGroupOneByte(f) : dccFunctionGroupTwoByte(f));
                EXPECT_EQ(packet.size(), a.packetSize) << a.address;
                EXPECT_EQ(packetOf(SprogPacketLine(packet)), packet);
                DccPacketReading read = readDccPacket(packet);
                EXPECT_EQ(read.kind,
                          groupOne ? DccPacketReading::Kind::FunctionGroup1 : DccPacketReading::Kind::FunctionGroup2);
                EXPECT_EQ(read.address, a.address);
                EXPECT_EQ(read.groupValue, groupOne ? functionGroup1Value(f) : functionGroup2Value(f));
                EXPECT_TRUE(read.errorOk);
            }
        }
    }
}

TEST(SprogLines, MalformedLinesAndPacketsAreRefused)
{
    // Malformed lines are refused: leading zeros, doubled or trailing spaces, a hex value above
    // FF, a plus sign, lower-case or unknown letters, and a seven-digit address.
    for (const char* line : {"", "A", "A x", "A 1234567", "A +3", "> 5 ", "< ", "O", "O 81", "O 081 F9", "O 8g 1",
                             "O 81  F9", "O 81 F9 ", "O 100 1", "X 3", "a 3"}) {
        EXPECT_FALSE(readSprogLine(line).has_value()) << line;
    }
    EXPECT_TRUE(readSprogLine("A -12345\r\n").has_value());

    std::vector<uint8_t> badError = dccAccessoryPacket(16, 1);  // 84 FF 7B
    // errorOk goes false, and errorByte reports the XOR of the other bytes, which is still 0x7B.
    badError.back() = 0x7C;
    DccPacketReading read = readDccPacket(badError);
    EXPECT_FALSE(read.errorOk);
    EXPECT_EQ(read.errorByte, 0x7B);

    struct Other {
        const char* what;
        std::vector<uint8_t> packet;
    };
    // dccPacket appends the error byte, so every case here but the raw one-byte packet is well
    // formed and differs only in meaning.
    const Other others[] = {
        {"accessory decoder 0", dccPacket({0x80, 0xF9})},
        {"no accessory instruction", dccPacket({0x81, 0x79})},
        {"accessory packet of four bytes", dccPacket({0x81, 0xF9, 0x00})},
        {"short address, no function instruction", dccPacket({0x05, 0x40})},
        {"long address in three bytes", dccPacket({0xC3, 0x80})},
        {"an address byte between short and long", dccPacket({0xA0, 0x00, 0x80})},
        {"one byte", {0x05}},
    };
    for (const Other& o : others) EXPECT_EQ(readDccPacket(o.packet).kind, DccPacketReading::Kind::Other) << o.what;
    // A lone byte has no other bytes to check, so the error test fails.
    EXPECT_FALSE(readDccPacket(std::vector<uint8_t>{0x05}).errorOk);
}
