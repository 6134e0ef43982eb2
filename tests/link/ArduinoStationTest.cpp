/*
 * Tests the Arduino station link from byte values up to paced sending. Commands go out one byte
 * per write, 0.5 s apart, on a virtual clock. They cover the emergency-stop request that turns a
 * speed into zero, and the refusal of values that do not fit a byte. Detector reports are decoded
 * into a table and caption labels. Commands, detector codes and handset codes are checked in both
 * directions: values to bytes and bytes back to values. Each case builds a fresh Station, so
 * writes, captions and clock time never carry over between cases.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/VirtualClock.h"
#include "link/ArduinoStation.h"

using namespace ferovia;

namespace {

// Members are built in declaration order, so the port and the link can take the clock declared
// above them; the clock starts at 100.0, and every write time below is measured from that start.
struct Station {
    VirtualClock clock{100.0};
    test::FakeStationPort port{clock};
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
};

}  // namespace

TEST(StationCommands, BytesAndGapsOfTheWorkedExamples)
{
    struct Case {
        const char* name;
        void (*send)(StationLink&);
        std::vector<uint8_t> bytes;
    };
    // Worked bytes: a speed byte is 100 + speed, so 12 gives 112. Group 1 is 150 + value, with F0
    // worth 16 and F1 worth 1, so F0+F1 gives 167. Group 2 is 190 + value, so all four on (15)
    // gives 205.
    const Case cases[] = {
        {"speed 5,1,12", [](StationLink& l) { SendSpeed(l, 5, 1, 12); }, {5, 1, 112}},
        {"group1 F0+F1",
         [](StationLink& l) { SendFunctionGroup1(l, 5, functionGroup1Value(1, 1, 0, 0, 0)); },
         {5, 167}},
        {"group2 off", [](StationLink& l) { SendFunctionGroup2(l, 5, 0); }, {5, 190}},
        {"group2 all on",
         [](StationLink& l) { SendFunctionGroup2(l, 99, functionGroup2Value(1, 1, 1, 1)); },
         {99, 205}},
        {"group1 all on",
         [](StationLink& l) { SendFunctionGroup1(l, 3, functionGroup1Value(1, 1, 1, 1, 1)); },
         {3, 181}},
    };
    for (const Case& c : cases) {
        Station s;
        c.send(s.link);
        EXPECT_EQ(s.port.writtenValues(), c.bytes) << c.name;
        const auto& w = s.port.written();
        EXPECT_DOUBLE_EQ(w.front().time, 100.0) << c.name;
        // Each byte follows the previous one by exactly 0.5 s and goes out in its own write call,
        // so a three-byte speed command ends at 101.0.
        for (std::size_t i = 1; i < w.size(); ++i) {
            EXPECT_DOUBLE_EQ(w[i].time - w[i - 1].time, 0.5) << c.name << " byte " << i;
            EXPECT_NE(w[i].write, w[i - 1].write) << "each byte is written alone";
        }
        // Returns right after the last byte: no wait after it.
        EXPECT_DOUBLE_EQ(s.clock.now(), w.back().time) << c.name;
    }
}

TEST(StationCommands, GapsLetWindowEventsRun)
{
    Station s;
    int events = 0;
    s.clock.onYield([&] { ++events; });
    SendSpeed(s.link, 5, 1, 12);
    // Three bytes leave two gaps, and each gap must yield to the event loop at least once.
    EXPECT_GE(events, 2);
}

TEST(StationCommands, SpeedCommandEndingAfterAStopRequestCarriesSpeedZero)
{
    struct Case {
        const char* name;
        double pressed;  // clock time; the command starts at 100.0
        bool given;      // the link knows the request
        std::vector<uint8_t> bytes;
    };
    // The last byte of the speed command goes out at 101.0, so any press up to the second gap
    // still turns speed 12 (byte 112) into speed 0 (byte 100).
    const Case cases[] = {
        {"never pressed", 1000.0, true, {5, 1, 112}},
        {"pressed before the command", 99.0, true, {5, 1, 100}},
        {"pressed in the first gap", 100.25, true, {5, 1, 100}},
        {"pressed in the second gap", 100.75, true, {5, 1, 100}},
        {"a link without the request", 99.0, false, {5, 1, 112}},
    };
    for (const Case& c : cases) {
        Station s;
        EmergencyStopRequest request;
        if (c.given) s.link.stopRequest = &request;
        // The command starts at 100.0, so a press time before the start is applied at once instead
        // of waiting for the clock.
        if (c.pressed < s.clock.now()) request.press();
        s.clock.at(c.pressed, [&request] { request.press(); });
        SendSpeed(s.link, 5, 1, 12);
        EXPECT_EQ(s.port.writtenValues(), c.bytes) << c.name;
        // Whole, with its gaps.
        EXPECT_DOUBLE_EQ(s.port.written().back().time, 101.0) << c.name;
    }
}

TEST(StationCommands, ValuesOutsideAByteAreRefusedBeforeAnythingIsSent)
{
    Station s;
    // 100 + 156 and 190 + 66 both reach 256, and addresses 256 and -1 lie outside a byte, so each
    // call throws.
    EXPECT_THROW(SendSpeed(s.link, 5, 1, 156), UserError);
    EXPECT_THROW(SendSpeed(s.link, 256, 1, 0), UserError);
    EXPECT_THROW(SendFunctionGroup1(s.link, -1, 0), UserError);
    EXPECT_THROW(SendFunctionGroup2(s.link, 3, 66), UserError);
    // Every refusal comes before the first write, so no partial command reaches the port.
    EXPECT_TRUE(s.port.written().empty());
}

TEST(DetectorReport, DecodesBothGroupsIntoTableAndLabels)
{
    struct Case {
        int code;
        std::array<int16_t, 4> states;
        int first;
    };
    // Worked codes: 211 = 210 + 1 sets detector 1 only; 218 = 210 + 8 sets detector 4; 235 = 230 +
    // 5, bits 0101, sets detectors 5 and 7.
    const Case cases[] = {
        {210, {0, 0, 0, 0}, 1},  {225, {1, 1, 1, 1}, 1},  {211, {1, 0, 0, 0}, 1}, {218, {0, 0, 0, 1}, 1},
        {226, {16, 8, 4, 2}, 1}, {229, {19, 9, 4, 2}, 1}, {235, {1, 0, 1, 0}, 5}, {245, {1, 1, 1, 1}, 5},
    };
    // Caption labels in detector order, from detector 1 to detector 8.
    const char* labels[] = {"Label49", "Label50", "Label51", "Label52", "Label53", "Label54", "Label18", "Label36"};
    for (const Case& c : cases) {
        Station s;
        DetectorTable table{};
        table.fill(7);  // to see what a report leaves alone
        DecodeDetectorReport(c.code, table, s.captions, s.clock);
        // Detectors outside the reported group of four keep the fill value 7, and their labels
        // stay unset.
        for (int d = 1; d <= 8; ++d) {
            bool inGroup = d >= c.first && d < c.first + 4;
            int16_t expected = inGroup ? c.states[d - c.first] : 7;
            EXPECT_EQ(table[d], expected) << "code " << c.code << " detector " << d;
            EXPECT_EQ(s.captions[labels[d - 1]], inGroup ? std::to_string(expected) : "") << c.code;
        }
        // Slots 0, 9 and 10 are never touched by a report.
        EXPECT_EQ(table[0], 7);
        EXPECT_EQ(table[9], 7);
        EXPECT_EQ(table[10], 7);
    }
}

TEST(DetectorReport, OtherCodesChangeNothing)
{
    // Codes below 210 or from 250 up are not detector reports.
    for (int code : {0, 5, 105, 209, 250, 255}) {
        Station s;
        DetectorTable table{};
        DecodeDetectorReport(code, table, s.captions, s.clock);
        EXPECT_EQ(table, DetectorTable{}) << code;
        EXPECT_TRUE(s.captions.changes().empty()) << code;
    }
}

namespace {

// Builds the bytes of a decoded command by its kind, so the test can compare encoding and decoding
// on the same value.
std::vector<uint8_t> bytesOf(const ArduinoCommand& c)
{
    switch (c.kind) {
        case ArduinoCommand::Kind::Speed:
            return speedCommandBytes(c.address, c.direction, c.speed);
        case ArduinoCommand::Kind::FunctionGroup1:
            return functionGroup1Bytes(c.address, c.groupValue);
        case ArduinoCommand::Kind::FunctionGroup2:
            return functionGroup2Bytes(c.address, c.groupValue);
    }
    // Reached only for a kind value outside the three handled above.
    return {};
}

}  // namespace

TEST(StationCommands, EveryCommandAtTheEdgesReadsBackToItsValues)
{
    using Kind = ArduinoCommand::Kind;
    struct Case {
        ArduinoCommand command;
        std::vector<uint8_t> bytes;
    };
    // Each command is read as kind, address, direction, speed and group value. The cases are the
    // lowest and highest values of each kind: address 1 to 99, speed 0 to 19, group 1 value up to
    // 31, group 2 value up to 15.
    const Case cases[] = {
        {{Kind::Speed, 1, 0, 0, 0}, {1, 0, 100}},          {{Kind::Speed, 99, 1, 19, 0}, {99, 1, 119}},
        {{Kind::Speed, 5, 1, 12, 0}, {5, 1, 112}},         {{Kind::FunctionGroup1, 1, 0, 0, 0}, {1, 150}},
        {{Kind::FunctionGroup1, 99, 0, 0, 31}, {99, 181}}, {{Kind::FunctionGroup2, 1, 0, 0, 0}, {1, 190}},
        {{Kind::FunctionGroup2, 99, 0, 0, 15}, {99, 205}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = bytesOf(c.command);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(decodeArduinoCommand(bytes), c.command) << int(bytes[0]) << " " << int(bytes[1]);
    }
}

TEST(StationCommands, BytesOutsideTheStationsRangesStartNoCommand)
{
    using Progress = ArduinoCommandReading::Progress;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Progress progress;
    };
    // Accepted ranges, as these cases bound them: address 1 to 99, direction 0 or 1, speed byte
    // 100 to 119, group 1 byte 150 to 181, group 2 byte 190 to 205. A group code may only follow
    // the address, and any byte after a whole command spoils the whole sequence.
    const Case cases[] = {
        {"address alone", {99}, Progress::Started},
        {"address and direction", {1, 1}, Progress::Started},
        {"address 0", {0}, Progress::NoCommand},
        {"address 100", {100}, Progress::NoCommand},
        {"direction 2", {5, 2}, Progress::NoCommand},
        {"speed code 99", {5, 0, 99}, Progress::NoCommand},
        {"speed 20", {5, 1, 120}, Progress::NoCommand},
        {"below group 1", {5, 149}, Progress::NoCommand},
        {"group 1 value 32", {5, 182}, Progress::NoCommand},
        {"below group 2", {5, 189}, Progress::NoCommand},
        {"group 2 value 16", {5, 206}, Progress::NoCommand},
        {"group code after a direction", {5, 1, 150}, Progress::NoCommand},
        {"a byte after a whole command", {5, 150, 1}, Progress::NoCommand},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readArduinoCommand(c.bytes).progress, c.progress) << c.what;
        // Decoding needs a whole command, so prefixes that readArduinoCommand reports as Started
        // are refused too.
        EXPECT_FALSE(decodeArduinoCommand(c.bytes).has_value()) << c.what;
    }
}

TEST(StationCommands, GroupValuesAndFunctionStatesBothWays)
{
    // Every group value survives a trip through function states and back.
    for (int value = 0; value <= kLastGroup1Value; ++value) {
        EXPECT_EQ(functionGroup1Value(group1Functions(value)), value);
    }
    for (int value = 0; value <= kLastGroup2Value; ++value) {
        EXPECT_EQ(functionGroup2Value(group2Functions(value)), value);
    }
    // In group 1, F0 is worth 16 and F4 is worth 8. In group 2, F5 is worth 1 and F8 is worth 8.
    EXPECT_EQ(group1Functions(16), (FunctionStates{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(group1Functions(8), (FunctionStates{0, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(group2Functions(1), (FunctionStates{0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(group2Functions(8), (FunctionStates{0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(DetectorReport, FourStatesMakeOneCodeAndSplitBack)
{
    for (int first : {1, 5}) {
        for (int bits = 0; bits < 16; ++bits) {
            std::array<int16_t, 4> states{};
            for (int i = 0; i < 4; ++i) states[i] = static_cast<int16_t>((bits >> i) & 1);
            uint8_t code = detectorReportCode(first, states);
            // Detector 1 takes the lowest bit, so states {1,0,1,0} for the group starting at 5
            // give 230 + 5 = 235.
            EXPECT_EQ(code, (first == 1 ? 210 : 230) + bits);
            EXPECT_TRUE(isDetectorReport(code));
            DetectorGroup group = splitDetectorReport(code);
            EXPECT_EQ(group.firstDetector, first) << int(code);
            EXPECT_EQ(group.states, states) << int(code);
        }
    }
    struct Edge {
        int code;
        bool report;
    };
    // Reports span 210 to 249, and the codes just outside that span on either side are not
    // reports.
    for (Edge e :
         {Edge{209, false}, Edge{210, true}, Edge{229, true}, Edge{230, true}, Edge{249, true}, Edge{250, false}}) {
        EXPECT_EQ(isDetectorReport(e.code), e.report) << e.code;
    }
    // A first detector of 2 and a state value of 2 are both refused.
    EXPECT_THROW(detectorReportCode(2, {0, 0, 0, 0}), UserError);
    EXPECT_THROW(detectorReportCode(1, {0, 2, 0, 0}), UserError);
}

TEST(HandsetCodes, EachCodeAtTheEdgesBothWays)
{
    using Kind = HandsetCode::Kind;
    struct Case {
        HandsetCode code;
        int byte;
    };
    // Handset bytes: a direction or address is its own value; a speed is 100 + speed. An accessory
    // is 130 + n when its state is 1 and 140 + n when its state is 0. A function is 150 + 2n when
    // on and 151 + 2n when off, so F8 on gives 166. A selector is 130 + value, so 51 gives 181.
    const Case cases[] = {
        {{Kind::Direction, 0, 0}, 0},   {{Kind::Direction, 1, 0}, 1},   {{Kind::Address, 3, 0}, 3},
        {{Kind::Address, 99, 0}, 99},   {{Kind::Speed, 0, 0}, 100},     {{Kind::Speed, 19, 0}, 119},
        {{Kind::Accessory, 1, 1}, 131}, {{Kind::Accessory, 8, 1}, 138}, {{Kind::Accessory, 1, 0}, 141},
        {{Kind::Accessory, 8, 0}, 148}, {{Kind::Function, 0, 1}, 150},  {{Kind::Function, 0, 0}, 151},
        {{Kind::Function, 8, 1}, 166},  {{Kind::Function, 8, 0}, 167},  {{Kind::Selector, 51, 0}, 181},
        {{Kind::Selector, 54, 0}, 184},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handsetCodeByte(c.code), c.byte);
        EXPECT_EQ(decodeHandsetCode(c.byte), c.code) << c.byte;
    }
}

TEST(HandsetCodes, CodesWithoutMeaningAndReportsDecodeToNothing)
{
    // Byte 2 lies between the directions (0 and 1) and the lowest address (3), so it has no
    // meaning. The ranges listed are the gaps between the code families, plus everything above the
    // selectors.
    auto meaningless = [](int c) {
        return c == 2 || (c >= 120 && c <= 130) || c == 139 || c == 140 || c == 149 || (c >= 168 && c <= 180) ||
               (c >= 185 && c <= 255);
    };
    for (int c = 0; c <= 255; ++c) {
        std::optional<HandsetCode> code = decodeHandsetCode(c);
        EXPECT_EQ(code.has_value(), !meaningless(c)) << c;
        if (code) {
            // Every byte that decodes maps back to itself.
            EXPECT_EQ(handsetCodeByte(*code), c);
        }
    }

    using Kind = HandsetCode::Kind;
    for (HandsetCode bad :
         {HandsetCode{Kind::Direction, 2, 0}, HandsetCode{Kind::Address, 2, 0}, HandsetCode{Kind::Address, 100, 0},
          HandsetCode{Kind::Speed, 20, 0}, HandsetCode{Kind::Accessory, 0, 1}, HandsetCode{Kind::Accessory, 9, 0},
          HandsetCode{Kind::Accessory, 1, 2}, HandsetCode{Kind::Function, 9, 1}, HandsetCode{Kind::Function, 0, 2},
          HandsetCode{Kind::Selector, 50, 0}, HandsetCode{Kind::Selector, 55, 0}}) {
        // Each value lies just outside its family's range, so no byte is produced.
        EXPECT_THROW(handsetCodeByte(bad), UserError) << bad.value << "/" << bad.state;
    }
}
