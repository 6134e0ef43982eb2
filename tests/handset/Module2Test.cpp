/*
 * These tests drive the handset decoders through shared module variables: button codes to four
 * flags, positions to two-digit values, and stick positions to captions, movement calls and flags.
 * Each test sets StickX, HandsetButtons and the rest directly, calls one decoder, and reads the
 * variables back. A RecordingHandsetWindow captures every caption and Movementz_KeyDown call in
 * order, so both the events and their order are checked.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "handset/Module2.h"

using namespace ferovia;
using namespace ferovia::Module2;

namespace {

// Records every caption and call, in order.
class RecordingHandsetWindow : public HandsetWindow {
public:
    void setCaption(std::string_view control, std::string_view text) override
    {
        // Each caption is recorded as "control: text", for example "tmp1: gauche".
        events.push_back(std::string(control) + ": " + std::string(text));
    }
    void Movementz_KeyDown(int16_t movement, int16_t second, int16_t third) override
    {
        events.push_back("Movementz_KeyDown(" + std::to_string(movement) + ", " + std::to_string(second) + ", " +
                         std::to_string(third) + ")");
    }
    std::vector<std::string> events;
};

class Handset : public testing::Test {
protected:
    void SetUp() override
    {
        // These variables are not fixture members and outlive each test, so every test starts from
        // zeros and false flags.
        StickX = StickY = HandsetButtons = 0;
        StickXMax = StickXMin = StickYMax = StickYMin = 0;
        ButtonFlag1 = ButtonFlag2 = ButtonFlag3 = ButtonFlag4 = kFalse;
        StickXFlag = StickYFlag = kFalse;
    }
    std::vector<int16_t> buttonFlags() const { return {ButtonFlag1, ButtonFlag2, ButtonFlag3, ButtonFlag4}; }
};

constexpr int16_t T = kTrue;
constexpr int16_t F = kFalse;
// The calls expected for left, right and up; only the first argument differs.
const char* const kLeft = "Movementz_KeyDown(3, 1, 1)";
const char* const kRight = "Movementz_KeyDown(1, 1, 1)";
const char* const kUp = "Movementz_KeyDown(4, 1, 1)";

}  // namespace

TEST_F(Handset, ButtonCodes0To15SetTheFourFlags)
{
    // Row n has flag k+1 true where bit k of n is set: code 5 (binary 0101) gives {T, F, T, F}.
    const std::vector<int16_t> table[16] = {
        {F, F, F, F}, {T, F, F, F}, {F, T, F, F}, {T, T, F, F}, {F, F, T, F}, {T, F, T, F}, {F, T, T, F}, {T, T, T, F},
        {F, F, F, T}, {T, F, F, T}, {F, T, F, T}, {T, T, F, T}, {F, F, T, T}, {T, F, T, T}, {F, T, T, T}, {T, T, T, T},
    };
    // From the opposite flags, so that every flag is seen to change.
    for (int code = 0; code < 16; ++code) {
        // The complement of the expected row is decoded first, for example 10 before 5.
        HandsetButtons = 15 - code;
        DecodeHandsetButtons();
        HandsetButtons = code;
        DecodeHandsetButtons();
        EXPECT_EQ(buttonFlags(), table[code]) << "code " << code;
    }
}

TEST_F(Handset, OtherButtonCodesLeaveTheFlags)
{
    // 5 and 10 give the complementary rows {T,F,T,F} and {F,T,F,T}, so any change would show.
    for (int32_t before : {5, 10}) {
        // Codes outside 0 to 15, including the int32 extremes, must leave the flags from the
        // previous decode.
        for (int32_t code : {16, -1, 17, 255, INT_MIN, INT_MAX}) {
            HandsetButtons = before;
            DecodeHandsetButtons();
            const std::vector<int16_t> flags = buttonFlags();
            HandsetButtons = code;
            DecodeHandsetButtons();
            EXPECT_EQ(buttonFlags(), flags) << "code " << code << " after " << before;
        }
    }
}

TEST_F(Handset, TwoDigitValueOfAPosition)
{
    // Each expected value is the first two characters of the decimal text, sign included: 65535
    // gives 65, -15 gives -1, INT_MAX (2147483647) gives 21, and INT_MIN gives -2. One-digit
    // inputs stay whole.
    const std::pair<int32_t, int32_t> cases[] = {
        {65535, 65}, {1000, 10}, {7, 7}, {-15, -1}, {0, 0}, {-5, -5}, {19, 19}, {INT_MAX, 21}, {INT_MIN, -2},
    };
    for (auto [position, value] : cases) EXPECT_EQ(TwoDigitValue(position), value) << position;
}

TEST_F(Handset, MapStickX)
{
    struct Case {
        int32_t stick, min, max;
        const char* caption;
        const char* call;  // nullptr: none
        int16_t flag;
    };
    const Case cases[] = {
        // References at 0: below 20 is left, anything else right; never the middle.
        {0, 0, 0, "gauche", kLeft, F},
        {19, 0, 0, "gauche", kLeft, F},
        {1999, 0, 0, "gauche", kLeft, F},
        {-15, 0, 0, "gauche", kLeft, F},
        {20, 0, 0, "droite", kRight, F},
        {65535, 0, 0, "droite", kRight, F},
        // A stick from 0 to 65535 with references 0 and 65.
        {1000, 0, 65, "gauche", kLeft, F},
        {2000, 0, 65, "millieu", nullptr, T},
        {32767, 0, 65, "millieu", nullptr, T},
        {4500, 0, 65, "millieu", nullptr, T},
        {4600, 0, 65, "droite", kRight, F},
        // References at the ends of the range compare as numbers.
        {50, INT_MAX - 5, INT_MAX, "gauche", kLeft, F},
        {50, INT_MIN, INT_MIN + 5, "droite", kRight, F},
    };
    for (const Case& c : cases) {
        RecordingHandsetWindow window;
        StickX = c.stick;
        StickXMin = c.min;
        StickXMax = c.max;
        // Starting from false lets the middle cases show the flag being set.
        StickXFlag = F;
        MapStickX(window);
        // Exactly one caption is expected, followed by a call only outside the middle; any other
        // event fails the case.
        std::vector<std::string> expected = {std::string("tmp1: ") + c.caption};
        if (c.call) expected.push_back(c.call);
        EXPECT_EQ(window.events, expected) << "StickX " << c.stick;
        EXPECT_EQ(StickXFlag, c.flag) << "StickX " << c.stick;
    }
}

TEST_F(Handset, MapStickYAlwaysMovesLeftAndRightFirst)
{
    struct Case {
        int32_t stick, min, max;
        const char* caption;
        bool up;
        int16_t flag;
    };
    const Case cases[] = {
        {5, 0, 0, "haut", true, F},
        {19, 0, 0, "haut", true, F},
        {20, 0, 0, "bas", false, T},
        {65535, 0, 0, "bas", false, T},
        {1000, 0, 65, "haut", true, F},
        {2000, 0, 65, "millieu", false, F},
        {4500, 0, 65, "millieu", false, F},
        {4600, 0, 65, "bas", false, T},
        {-1, 0, 65, "haut", true, F},
        {50, INT_MAX, INT_MAX, "haut", true, F},
        {50, INT_MIN, INT_MIN, "bas", false, T},
    };
    for (const Case& c : cases) {
        RecordingHandsetWindow window;
        StickY = c.stick;
        StickYMin = c.min;
        StickYMax = c.max;
        // StickXFlag starts true, and MapStickY must clear it.
        StickXFlag = T;
        // The flag starts opposite to the expected value, so every case shows a change.
        StickYFlag = c.flag == T ? F : T;
        MapStickY(window);
        // Left then right come before the caption in every case, including the middle and bas
        // cases. Up follows only for haut.
        std::vector<std::string> expected = {kLeft, kRight, std::string("tmp2: ") + c.caption};
        if (c.up) expected.push_back(kUp);
        EXPECT_EQ(window.events, expected) << "StickY " << c.stick;
        EXPECT_EQ(StickYFlag, c.flag) << "StickY " << c.stick;
        EXPECT_EQ(StickXFlag, F) << "StickY " << c.stick;
    }
}
