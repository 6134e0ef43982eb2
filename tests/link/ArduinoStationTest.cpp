#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/VirtualClock.h"
#include "link/ArduinoStation.h"

using namespace ferovia;

namespace {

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
    const Case cases[] = {
        {"speed 5,1,12", [](StationLink& l) { SendSpeed(l, 5, 1, 12); }, {5, 1, 112}},
        {"group1 F0+F1", [](StationLink& l) { SendFunctionGroup1(l, 5, functionGroup1Value(1, 1, 0, 0, 0)); }, {5, 167}},
        {"group2 off", [](StationLink& l) { SendFunctionGroup2(l, 5, 0); }, {5, 190}},
        {"group2 all on", [](StationLink& l) { SendFunctionGroup2(l, 99, functionGroup2Value(1, 1, 1, 1)); }, {99, 205}},
        {"group1 all on", [](StationLink& l) { SendFunctionGroup1(l, 3, functionGroup1Value(1, 1, 1, 1, 1)); }, {3, 181}},
    };
    for (const Case& c : cases) {
        Station s;
        c.send(s.link);
        EXPECT_EQ(s.port.writtenValues(), c.bytes) << c.name;
        const auto& w = s.port.written();
        EXPECT_DOUBLE_EQ(w.front().time, 100.0) << c.name;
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
    EXPECT_GE(events, 2);
}

TEST(StationCommands, ValuesOutsideAByteAreRefusedBeforeAnythingIsSent)
{
    Station s;
    EXPECT_THROW(SendSpeed(s.link, 5, 1, 156), UserError);
    EXPECT_THROW(SendSpeed(s.link, 256, 1, 0), UserError);
    EXPECT_THROW(SendFunctionGroup1(s.link, -1, 0), UserError);
    EXPECT_THROW(SendFunctionGroup2(s.link, 3, 66), UserError);
    EXPECT_TRUE(s.port.written().empty());
}

TEST(DetectorReport, DecodesBothGroupsIntoTableAndLabels)
{
    struct Case {
        int code;
        std::array<int16_t, 4> states;
        int first;
    };
    const Case cases[] = {
        {210, {0, 0, 0, 0}, 1}, {225, {1, 1, 1, 1}, 1}, {211, {1, 0, 0, 0}, 1}, {218, {0, 0, 0, 1}, 1},
        {226, {16, 8, 4, 2}, 1}, {229, {19, 9, 4, 2}, 1}, {235, {1, 0, 1, 0}, 5}, {245, {1, 1, 1, 1}, 5},
    };
    const char* labels[] = {"Label49", "Label50", "Label51", "Label52", "Label53", "Label54", "Label18", "Label36"};
    for (const Case& c : cases) {
        Station s;
        DetectorTable table{};
        table.fill(7);  // to see what a report leaves alone
        DecodeDetectorReport(c.code, table, s.captions, s.clock);
        for (int d = 1; d <= 8; ++d) {
            bool inGroup = d >= c.first && d < c.first + 4;
            int16_t expected = inGroup ? c.states[d - c.first] : 7;
            EXPECT_EQ(table[d], expected) << "code " << c.code << " detector " << d;
            EXPECT_EQ(s.captions[labels[d - 1]], inGroup ? std::to_string(expected) : "") << c.code;
        }
        EXPECT_EQ(table[0], 7);
        EXPECT_EQ(table[9], 7);
        EXPECT_EQ(table[10], 7);
    }
}

TEST(DetectorReport, OtherCodesChangeNothing)
{
    for (int code : {0, 5, 105, 209, 250, 255}) {
        Station s;
        DetectorTable table{};
        DecodeDetectorReport(code, table, s.captions, s.clock);
        EXPECT_EQ(table, DetectorTable{}) << code;
        EXPECT_TRUE(s.captions.changes().empty()) << code;
    }
}
