#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/VirtualClock.h"
#include "link/XpressNet.h"

using namespace ferovia;

TEST(XpressNetFrame, AccessoryRequestsOfTheWorkedExamples)
{
    struct Case {
        int accessory, position;
        bool activate;
        std::vector<uint8_t> frame;
    };
    const Case cases[] = {
        {1, 0, true, {0xFF, 0xFE, 0x52, 0x00, 0x88, 0xDA}},
        {1, 1, true, {0xFF, 0xFE, 0x52, 0x00, 0x89, 0xDB}},
        {6, 1, true, {0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8}},
        {6, 1, false, {0xFF, 0xFE, 0x52, 0x01, 0x83, 0xD0}},
        {4, 0, true, {0xFF, 0xFE, 0x52, 0x00, 0x8E, 0xDC}},      // group 0, pair 3
        {5, 0, true, {0xFF, 0xFE, 0x52, 0x01, 0x88, 0xDB}},      // group 1, pair 0
        {1024, 1, true, {0xFF, 0xFE, 0x52, 0xFF, 0x8F, 0x22}},   // group 255, pair 3
        {1024, 0, false, {0xFF, 0xFE, 0x52, 0xFF, 0x86, 0x2B}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accessoryRequestFrame(c.accessory, c.position, c.activate), c.frame)
            << c.accessory << "/" << c.position << (c.activate ? " on" : " off");
    }
}

TEST(XpressNetFrame, CheckByteIsTheXorOfHeaderAndData)
{
    EXPECT_EQ(XpressNetFrame(0xE4, {0x12, 0x00, 0x03, 0x94}),
              (std::vector<uint8_t>{0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x94, 0x61}));
}

TEST(XpressNetFrame, AccessoriesOutsideOneTo1024AreRefused)
{
    EXPECT_THROW(accessoryRequestFrame(0, 0, true), UserError);
    EXPECT_THROW(accessoryRequestFrame(1025, 0, true), UserError);
    EXPECT_THROW(accessoryRequestFrame(1, 200, true), UserError);
}

TEST(SendAccessoryRequest, ShowsNumberAndPositionAndWritesOneFrameAtOnce)
{
    VirtualClock clock(5.0);
    test::FakeStationPort port(clock);
    test::CaptionLog captions;
    StationLink link{port, clock, clock, captions};
    SendAccessoryRequest(link, 6, 1);
    EXPECT_EQ(captions["Label21"], "6");
    EXPECT_EQ(captions["Label64"], "1");
    EXPECT_EQ(port.writtenValues(), accessoryRequestFrame(6, 1, true));
    EXPECT_EQ(port.writeCount(), 1);
    EXPECT_DOUBLE_EQ(clock.now(), 5.0);
    EXPECT_GE(clock.yieldCount(), 1);

    for (int accessory : {0, -3}) {
        SendAccessoryRequest(link, accessory, 1);
        EXPECT_EQ(captions["Label21"], std::to_string(accessory));
        EXPECT_EQ(captions["Label64"], "1");
    }
    EXPECT_EQ(port.writeCount(), 1);
}
