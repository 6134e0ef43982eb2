#pragma once
// SPROG command lines: a text followed by CR LF, one write per line. Packet
// lines carry a DCC packet, each byte as upper-case hexadecimal without
// leading zeros, the error byte (XOR of the bytes before it) last. The lines
// and packets are read back here too, for whoever watches the line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Reading lines back byte by byte: a line starts with its letter ("A", ">",
// "<" or "O") and the sign position of a number (a space or a minus sign),
// holds printable text, and its last byte is the LF of its end.
bool isSprogLineLetter(uint8_t byte);
bool isSprogSignPosition(uint8_t byte);
bool isSprogLineText(uint8_t byte);  // printable, or the CR of the line end
constexpr uint8_t kSprogLineLastByte = '\n';

// The line without the CR and LF bytes at its end.
std::string withoutSprogLineEnd(std::string_view line);

// A line read back, with or without its end. Numbers read as the lines write
// them (a space or a minus sign, then digits: six characters at most after
// the space); packet bytes as they write them (one space before each,
// upper-case, no leading zero), at least two.
struct SprogLineReading {
    enum class Kind { Address, Speed, Packet };
    Kind kind = Kind::Address;
    int address = 0;
    int direction = 0;  // speed lines: 1 for ">", 2 for "<"
    int speed = 0;
    std::vector<uint8_t> packet;  // packet lines: error byte last
    bool operator==(const SprogLineReading&) const = default;
};

// nullopt for a line of none of the three forms.
std::optional<SprogLineReading> readSprogLine(std::string_view line);

// A DCC packet read back: a basic accessory packet (decoder addresses 1 to
// 63, so accessories 1 to 252), or a function group packet with a short or
// long address; any other packet is Other.
struct DccPacketReading {
    enum class Kind { Accessory, FunctionGroup1, FunctionGroup2, Other };
    Kind kind = Kind::Other;
    int accessory = 0;
    int position = 0;
    int address = 0;
    int groupValue = 0;
    uint8_t errorByte = 0;  // the error byte that the bytes before the last call for
    bool errorOk = false;
};
DccPacketReading readDccPacket(std::span<const uint8_t> packet);

}  // namespace ferovia
