#pragma once
// Module2: the state of a handset (a game controller with a two-axis stick and
// buttons) and the routines that turn it into button flags, direction captions
// and movement calls on a handset window. Filling the state (by polling the
// joystick), setting the four references and calling the routines is the
// handset window's business; nothing else in the program does it.
#include <cstdint>

#include "base/Captions.h"

namespace ferovia::Module2 {

// Flags are true as -1 (all bits set) and false as 0.
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// The handset window: its labels tmp1 (horizontal direction) and tmp2
// (vertical direction), reached by name through setCaption, and its movement
// method. The routines call it synchronously, in their order.
class HandsetWindow : public Captions {
public:
    // movement: 3 left, 1 right, 4 up; the routines pass 1 and 1 after it.
    virtual void Movementz_KeyDown(int16_t movement, int16_t second, int16_t third) = 0;
};

// Positions and button code as the system's extended joystick query gives
// them (its X, Y and buttons fields); all start at 0.
extern int32_t StickX;
extern int32_t StickY;
extern int32_t HandsetButtons;  // one bit per button
// The references of the two-digit scale (see TwoDigitValue).
extern int32_t StickXMax;  // right-hand
extern int32_t StickXMin;  // left-hand
extern int32_t StickYMax;  // lower
extern int32_t StickYMin;  // upper

// Bits 0 to 3 of the last button code that DecodeHandsetButtons took.
extern int16_t ButtonFlag1;
extern int16_t ButtonFlag2;
extern int16_t ButtonFlag3;
extern int16_t ButtonFlag4;
extern int16_t StickXFlag;
extern int16_t StickYFlag;

// A code of 0 to 15 sets ButtonFlag1 to 4 from its bits 0 to 3; any other
// code leaves them as they are.
void DecodeHandsetButtons();

// tmp1 gets "gauche" (and movement 3), "droite" (and movement 1) or "millieu"
// as the stick's two-digit value lies below StickXMin + 20, above
// StickXMax - 20, or between. StickXFlag is true only in the middle.
void MapStickX(HandsetWindow& window);

// First always makes movements 3 and 1 and leaves StickXFlag false; then tmp2
// gets "haut" (and movement 4, StickYFlag false) below StickYMin + 20, "bas"
// (no movement, StickYFlag true) above StickYMax - 20, else "millieu"
// (StickYFlag false).
void MapStickY(HandsetWindow& window);

// The number that the first two characters of the position's decimal text
// make: 65535 gives 65, 1000 gives 10, 7 gives 7, -15 gives -1.
int32_t TwoDigitValue(int32_t position);

}  // namespace ferovia::Module2
