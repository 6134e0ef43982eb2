#pragma once
// SPROG command lines: a text followed by CR LF, one write per line. Packet
// lines carry a DCC packet, each byte as upper-case hexadecimal without
// leading zeros, the error byte (XOR of the bytes before it) last.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/LocoFunctions.h"

namespace ferovia {

constexpr int kSprogLastAccessory = 16;
constexpr int kDccLastShortAddress = 127;
constexpr int kDccLastAddress = 16383;

// "A 3" and CR LF: a number's text has a sign position, a space when it is
// not negative.
std::string SprogAddressLine(int address);
// "> 50" for direction 1, "< 50" for direction 2, with CR LF; no line for
// any other direction.
std::optional<std::string> SprogSpeedLine(int direction, int speed);
// "O 81 F9 78" and CR LF for the packet 81 F9 78 (error byte included).
std::string SprogPacketLine(const std::vector<uint8_t>& packet);

// The bytes followed by their error byte.
std::vector<uint8_t> dccPacket(std::vector<uint8_t> bytes);

// The basic accessory decoder packet: accessory 1 to 16 is decoder (n-1)/4 + 1,
// pair (n-1)%4. Throws UserError, naming the limit, for any other accessory
// or a position other than 0 and 1.
std::vector<uint8_t> dccAccessoryPacket(int accessory, int position);

// 100 F0 F4 F3 F2 F1 and 1011 F8 F7 F6 F5.
uint8_t dccFunctionGroupOneByte(const FunctionStates& functions);
uint8_t dccFunctionGroupTwoByte(const FunctionStates& functions);

// A function group packet: the address byte itself up to 127, the two bytes
// 11AAAAAA AAAAAAAA from 128 on. Throws UserError outside 0 to 16383.
std::vector<uint8_t> dccFunctionPacket(int address, uint8_t groupByte);

// Throws UserError when the address has no DCC form (outside 0 to 16383).
void checkDccLocoAddress(int address);

}  // namespace ferovia
