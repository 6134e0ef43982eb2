#pragma once
// The accessory and locomotive commands for the other hardware: the VM110
// outputs and the SPROG. The SPROG waits hold the thread (no window event
// runs); they are measured on the monotonic clock of the link.
#include <cstdint>
#include <functional>

#include "link/HardwareKinds.h"
#include "link/LocoFunctions.h"
#include "link/StationLink.h"
#include "link/board/k8055d.h"

namespace ferovia {

constexpr double kSprogAccessorySettle = 0.2;
constexpr double kSprogAddressWait = 0.2;
constexpr double kSprogRepeatWait = 0.1;
constexpr int kSprogAccessoryRepeats = 3;
constexpr int kBoardOutputs = 8;

// What routes an accessory command: the station and feedback kinds of the
// settings file (the SPROG, the VM110).
struct AccessoryRouting {
    StationKind stationKind = StationKind::aucune;
    FeedbackKind feedbackKind{0};
};

// Reads the settings afresh; throws UserError when they cannot be read.
using AccessoryRoutingReader = std::function<AccessoryRouting()>;

// Accessory n of 1 to 8 switches output n: on for position 1, off for 0.
// Any other accessory or position makes no call. Returns whether a call was made.
bool SetBoardOutput(k8055d& board, int accessory, int position);

// Reads the routing; with the VM110 switches its output first; with the SPROG
// waits 0.2 s, then for accessory 1 to 16 shows the packet line in Label11,
// lets events run and writes the line three times, 0.1 s after each. An
// accessory outside 1 to 16, or a position other than 0 and 1, sends no line
// and is reported (UserError) after the wait; a board that cannot be reached
// does not stop the SPROG line and is reported at the end.
void SwitchAccessory(StationLink& link, k8055d& board, const AccessoryRoutingReader& readRouting, int accessory,
                     int position);

// The address line twice, 0.2 s after each; for direction 1 or 2 the speed
// line twice, 0.1 s after each; then each function group packet line twice,
// 0.1 s after each: eight lines, six without a speed line. An address outside
// 0 to 16383 is refused (UserError) before anything is written.
void SendSprogLoco(StationLink& link, int address, int direction, int speed, const FunctionStates& functions = {});

}  // namespace ferovia
