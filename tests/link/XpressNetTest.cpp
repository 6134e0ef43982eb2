/*
 * Tests the XpressNet accessory frames. accessoryRequestFrame builds the bytes for one accessory
 * and position. XpressNetFrame wraps any header and data between the start bytes FF FE and a
 * closing check byte. decodeXpressNetFrame and readXpressNetFrame parse bytes back into an
 * XpressNetMessage, which accessoryRequestOf turns into an AccessoryRequest. SendAccessoryRequest
 * is checked against a fake port: it shows the accessory and position in captions and writes the
 * built frame. Round trips tie the building and reading sides together, and the refusal cases
 * separate framing faults from a bad check byte.
 */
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
    // Per the case comments, accessories are counted from 1 in groups of four: 4 is group 0 pair
    // 3, 5 is group 1 pair 0, and the group is the first data byte. Turning activate off changes
    // only bit 0x08 of the second data byte, from 0x8B to 0x83, and the check byte with it.
    const Case cases[] = {
        {1, 0, true, {0xFF, 0xFE, 0x52, 0x00, 0x88, 0xDA}},     {1, 1, true, {0xFF, 0xFE, 0x52, 0x00, 0x89, 0xDB}},
        {6, 1, true, {0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8}},     {6, 1, false, {0xFF, 0xFE, 0x52, 0x01, 0x83, 0xD0}},
        {4, 0, true, {0xFF, 0xFE, 0x52, 0x00, 0x8E, 0xDC}},     // group 0, pair 3
        {5, 0, true, {0xFF, 0xFE, 0x52, 0x01, 0x88, 0xDB}},     // group 1, pair 0
        {1024, 1, true, {0xFF, 0xFE, 0x52, 0xFF, 0x8F, 0x22}},  // group 255, pair 3
        {1024, 0, false, {0xFF, 0xFE, 0x52, 0xFF, 0x86, 0x2B}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(accessoryRequestFrame(c.accessory, c.position, c.activate), c.frame)
            << c.accessory << "/" << c.position << (c.activate ? " on" : " off");
    }
}

TEST(XpressNetFrame, CheckByteIsTheXorOfHeaderAndData)
{
    // Worked check: 0xE4 ^ 0x12 ^ 0x00 ^ 0x03 ^ 0x94 = 0x61. The start bytes FF FE are not part of
    // it, as 0x52 ^ 0x01 ^ 0x8B = 0xD8 in the cases above also shows.
    EXPECT_EQ(XpressNetFrame(0xE4, {0x12, 0x00, 0x03, 0x94}),
              (std::vector<uint8_t>{0xFF, 0xFE, 0xE4, 0x12, 0x00, 0x03, 0x94, 0x61}));
}

TEST(XpressNetFrame, AccessoriesOutsideOneTo1024AreRefused)
{
    EXPECT_THROW(accessoryRequestFrame(0, 0, true), UserError);
    EXPECT_THROW(accessoryRequestFrame(1025, 0, true), UserError);
    // Position 200 is refused just as accessory numbers outside 1 to 1024 are.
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
    // The write takes no virtual time, but the sender must yield to the clock at least once.
    EXPECT_DOUBLE_EQ(clock.now(), 5.0);
    EXPECT_GE(clock.yieldCount(), 1);

    // Out-of-range numbers still update both captions but neither throw nor write: the write count
    // stays at 1, unlike accessoryRequestFrame, which throws for them.
    for (int accessory : {0, -3}) {
        SendAccessoryRequest(link, accessory, 1);
        EXPECT_EQ(captions["Label21"], std::to_string(accessory));
        EXPECT_EQ(captions["Label64"], "1");
    }
    EXPECT_EQ(port.writeCount(), 1);
}

TEST(XpressNetFrame, FramesAndAccessoryRequestsReadBackToTheirValues)
{
    struct Case {
        AccessoryRequest request;
        std::size_t group;
    };
    const Case cases[] = {
        {{1, 0, true}, 0}, {{1, 1, false}, 0},     {{4, 1, true}, 0},      {{5, 0, false}, 1},
        {{6, 1, true}, 1}, {{1023, 0, true}, 255}, {{1024, 1, true}, 255}, {{1024, 0, false}, 255},
    };
    for (const Case& c : cases) {
        const AccessoryRequest& r = c.request;
        std::vector<uint8_t> frame = accessoryRequestFrame(r.accessory, r.position, r.activate);
        // The frame length is computed from the header alone. In every case checked here it is the
        // header's low four bits of data plus four bytes of start, header and check: 0x52 gives 2
        // + 4 = 6.
        EXPECT_EQ(frame.size(), xpressNetFrameLength(kAccessoryRequestHeader));
        std::optional<XpressNetMessage> message = decodeXpressNetFrame(frame);
        ASSERT_TRUE(message.has_value()) << r.accessory;
        EXPECT_EQ(message->header, kAccessoryRequestHeader);
        EXPECT_EQ(message->data.at(0), c.group) << r.accessory;
        EXPECT_EQ(accessoryRequestOf(*message), r) << r.accessory << "/" << r.position << (r.activate ? " on" : " off");
    }

    struct Frame {
        XpressNetMessage message;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> fifteen(15, 0xFF);
    // Header 0x20 with no data has a check byte equal to the header, since the XOR then covers the
    // header alone. None of these headers is 0x52, so accessoryRequestOf must give nothing for
    // them.
    const Frame frames[] = {
        {{0x20, {}}, {0xFF, 0xFE, 0x20, 0x20}},
        {{0xE3, {0x00, 0x00, 0x03}}, XpressNetFrame(0xE3, {0x00, 0x00, 0x03})},
        {{0x2F, fifteen},
         XpressNetFrame(0x2F,
                        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Frame& f : frames) {
        EXPECT_EQ(f.bytes.size(), xpressNetFrameLength(f.message.header));
        EXPECT_EQ(decodeXpressNetFrame(f.bytes), f.message) << int(f.message.header);
        EXPECT_FALSE(accessoryRequestOf(f.message).has_value());
    }
}

TEST(XpressNetFrame, MalformedFramesAndOtherMessagesAreRefused)
{
    const std::vector<uint8_t> good = accessoryRequestFrame(6, 1, true);  // FF FE 52 01 8B D8

    std::vector<uint8_t> badCheck = good;
    badCheck.back() ^= 0x01;
    // readXpressNetFrame still parses a frame whose only fault is its check byte. It reports
    // checkOk false and, in check, the value computed from header and data (0xD8 here, not the
    // received 0xD9), while decodeXpressNetFrame refuses the frame outright.
    std::optional<XpressNetFrameReading> reading = readXpressNetFrame(badCheck);
    ASSERT_TRUE(reading.has_value());
    EXPECT_FALSE(reading->checkOk);
    EXPECT_EQ(reading->check, 0xD8);
    EXPECT_EQ(accessoryRequestOf(reading->message), (AccessoryRequest{6, 1, true}));
    EXPECT_FALSE(decodeXpressNetFrame(badCheck).has_value());

    std::vector<uint8_t> longer = good;
    longer.push_back(0x00);
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> noStart(good.begin() + 1, good.end());
    std::vector<uint8_t> wrongStart = good;
    wrongStart[1] = 0xFF;
    // Faults of length or start bytes, down to the start bytes alone and no bytes at all, give
    // nothing from either reader.
    for (const std::vector<uint8_t>& bytes :
         {longer, shorter, noStart, wrongStart, std::vector<uint8_t>{0xFF, 0xFE}, std::vector<uint8_t>{}}) {
        EXPECT_FALSE(readXpressNetFrame(bytes).has_value()) << bytes.size();
        EXPECT_FALSE(decodeXpressNetFrame(bytes).has_value()) << bytes.size();
    }

    // An accessory request is header 0x52, two data bytes, and 1000 in the high bits of the second.
    for (const XpressNetMessage& m :
         {XpressNetMessage{kAccessoryRequestHeader, {0x01, 0x10}},
          XpressNetMessage{kAccessoryRequestHeader, {0x01, 0xC8}}, XpressNetMessage{kAccessoryRequestHeader, {0x01}},
          XpressNetMessage{0x53, {0x01, 0x88}}}) {
        // Each message breaks one condition: 0x10 and 0xC8 lack 1000 in the high bits, {0x01} has
        // only one data byte, and 0x53 is another header.
        EXPECT_FALSE(accessoryRequestOf(m).has_value()) << int(m.header);
    }
}
