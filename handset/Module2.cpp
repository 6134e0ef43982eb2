/*
 * Turns the handset state kept in the shared globals into button flags, direction captions and
 * movement calls on a handset window. Each stick routine cuts its position to two decimal digits
 * with TwoDigitValue and compares the result with the references moved 20 inward, widened to 64
 * bits. The globals keep their values between calls, so the window fills them before calling a
 * routine.
 */
#include "handset/Module2.h"

#include <string>

namespace ferovia::Module2 {

int32_t StickX = 0;
int32_t StickY = 0;
int32_t HandsetButtons = 0;
int32_t StickXMax = 0;
int32_t StickXMin = 0;
int32_t StickYMax = 0;
int32_t StickYMin = 0;
int16_t ButtonFlag1 = kFalse;
int16_t ButtonFlag2 = kFalse;
int16_t ButtonFlag3 = kFalse;
int16_t ButtonFlag4 = kFalse;
int16_t StickXFlag = kFalse;
int16_t StickYFlag = kFalse;

namespace {

constexpr int16_t kLeft = 3;
constexpr int16_t kRight = 1;
constexpr int16_t kUp = 4;

int16_t flagOf(int32_t bits, int bit)
{
    return (bits >> bit) & 1 ? kTrue : kFalse;
}

void move(HandsetWindow& window, int16_t movement)
{
    window.Movementz_KeyDown(movement, 1, 1);
}

// Reference plus or minus 20, in a wider type: a reference near the ends of
// the 32-bit range compares as a number, never wraps.
int64_t below(int32_t minimum)
{
    return int64_t{minimum} + 20;
}
int64_t above(int32_t maximum)
{
    return int64_t{maximum} - 20;
}

}  // namespace

void DecodeHandsetButtons()
{
    const int32_t code = HandsetButtons;
    // Codes outside 0 to 15 keep the previous flags. Example: code 5, binary 0101, makes flags 1
    // and 3 true and flags 2 and 4 false.
    if (code < 0 || code > 15) return;
    ButtonFlag1 = flagOf(code, 0);
    ButtonFlag2 = flagOf(code, 1);
    ButtonFlag3 = flagOf(code, 2);
    ButtonFlag4 = flagOf(code, 3);
}

void MapStickX(HandsetWindow& window)
{
    const int32_t t = TwoDigitValue(StickX);
    // Set first and cleared in each edge branch, so only the middle leaves it true. Example:
    // StickX 45000 gives 45; with StickXMin 30 the left edge is 50, so the caption becomes gauche
    // and movement 3 follows.
    StickXFlag = kTrue;
    if (t < below(StickXMin)) {
        window.setCaption("tmp1", "gauche");
        StickXFlag = kFalse;
        move(window, kLeft);
    } else if (t > above(StickXMax)) {
        window.setCaption("tmp1", "droite");
        StickXFlag = kFalse;
        move(window, kRight);
    } else {
        window.setCaption("tmp1", "millieu");
    }
}

void MapStickY(HandsetWindow& window)
{
    const int32_t t = TwoDigitValue(StickY);
    // These two movements run on every call, before the vertical test, whatever StickX holds.
    StickXFlag = kTrue;
    move(window, kLeft);
    move(window, kRight);
    StickXFlag = kFalse;

    StickYFlag = kTrue;
    if (t < below(StickYMin)) {
        window.setCaption("tmp2", "haut");
        StickYFlag = kFalse;
        move(window, kUp);
    } else if (t > above(StickYMax)) {
        window.setCaption("tmp2", "bas");
    } else {
        window.setCaption("tmp2", "millieu");
        StickYFlag = kFalse;
    }
}

int32_t TwoDigitValue(int32_t position)
{
    // At most two characters: "-1" to "99", always a valid number.
    return std::stoi(std::to_string(position).substr(0, 2));
}

}  // namespace ferovia::Module2
