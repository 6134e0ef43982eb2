#pragma once
// Messages for a Lenz interface (LI101F, LAN/USB) on the recording window's
// second port: an accessory pulse, and a locomotive's speed, direction and
// two function groups, each as an XpressNet frame. Nothing is read back from
// the interface; the locomotive messages are read back here for whoever
// watches the line.
#include <cstdint>
#include <optional>
#include <vector>

#include "link/LocoFunctions.h"
#include "link/StationLink.h"
#include "link/XpressNet.h"

namespace ferovia {

constexpr double kLenzMessageGap = 0.5;
constexpr int kLenzLastAddress = 255;
constexpr int kLenzLastSpeed = 127;
// The locomotive frames: header, then the message byte.
constexpr uint8_t kLenzLocoHeader = 0xE4;
constexpr uint8_t kLenzSpeedMessage = 0x12;
constexpr uint8_t kLenzGroup1Message = 0x20;
constexpr uint8_t kLenzGroup2Message = 0x21;
// The speed byte: the speed in the low seven bits, direction 1 in the high bit.
constexpr uint8_t kLenzForwardBit = 0x80;

// E4 12 00 address speedByte: the speed byte is speed + 128 in direction 1,
// speed in direction 0, and 0 in any other direction. Throws UserError for an
// address outside 0 to 255 or a speed outside 0 to 127.
std::vector<uint8_t> lenzSpeedFrame(int address, int direction, int speed);
// E4 20 00 address (F0 in bit 4, F1 to F4 in bits 0 to 3) and E4 21 00
// address (F5 to F8 in bits 0 to 3).
std::vector<uint8_t> lenzFunctionGroup1Frame(int address, const FunctionStates& functions);
std::vector<uint8_t> lenzFunctionGroup2Frame(int address, const FunctionStates& functions);

// A locomotive message read back. The address is read from both address
// bytes (the builders send the high one as 0).
struct LenzLocoMessage {
    enum class Kind { Speed, FunctionGroup1, FunctionGroup2 };
    Kind kind = Kind::Speed;
    int address = 0;
    int direction = 0;   // speed messages: 1 when the high bit is set, else 0
    int speed = 0;       // speed messages: 0 to 127
    int groupValue = 0;  // function groups: 0 to 31, or 0 to 15
    bool operator==(const LenzLocoMessage&) const = default;
};

// nullopt for any other message, and for a function byte with bits set
// above its group's functions.
std::optional<LenzLocoMessage> lenzLocoMessageOf(const XpressNetMessage& message);

// Shows the number and position in Label38 and Label39, lets events run;
// from accessory 1 on, writes the activate request, waits 0.5 s with events
// running and writes the deactivate request. A position other than 0 and 1,
// or an accessory above 1024, is refused (UserError) before anything is written.
void SendAccessoryPulse(StationLink& link, int accessory, int position);

// Writes the speed frame, then the two function group frames, each followed
// by a 0.5 s wait during which events run. The functions are off unless given.
// Ranges are checked before the first frame.
void SendLocoState(StationLink& link, int address, int direction, int speed, const FunctionStates& functions = {});

}  // namespace ferovia
