#pragma once
// The mode text of a serial port, in the two forms the Windows mode call takes:
// "9600,N,8,1" (speed, parity, data bits, stop bits, any of them left empty or
// left off) and "baud=9600 parity=N data=8 stop=1 xon=off octs=off" (any of
// the items, in any order). Either may start with the port name, "COM3:".
// Only what the text names is set; the rest of the port's settings stay.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ferovia::modCOMM {

enum class StopBits { One, OneAndHalf, Two };

struct CommMode {
    std::optional<uint32_t> baud;
    std::optional<char> parity;   // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
    std::optional<int> dataBits;  // 5 to 8
    std::optional<StopBits> stopBits;
    std::optional<bool> xon;   // XON/XOFF flow control both ways
    std::optional<bool> octs;  // output paced by CTS
};

// The settings a mode text names; nothing when the text holds an item or a
// value the mode call does not know (or that this system does not carry out:
// dtr, rts, idsr, odsr and to are refused).
std::optional<CommMode> parseCommMode(std::string_view text);

}  // namespace ferovia::modCOMM
