#pragma once
// The mode text of a serial port, in the two forms the Windows mode call takes
// (never mixed in one text):
//   "9600,N,8,1,x": speed, parity, data bits, stop bits and handshake, any of
//   them left empty or left off. The speed may be abbreviated to its first two
//   digits (11, 15, 30, 60, 12, 24, 48, 96, 19). The fifth item is x (XON/XOFF)
//   or p (hardware handshake); without it, no flow control. This form always
//   sets the flow controls: without x or p they are all off with DTR and RTS
//   on; x turns XON/XOFF on; p turns on output paced by CTS and DSR and the
//   DTR and RTS handshakes.
//   "baud=9600 parity=N data=8 stop=1 to=off xon=off odsr=off octs=off
//   dtr=on rts=on idsr=off": any of the items, in any order; dtr takes on, off
//   or hs, rts on, off, hs or tg, the others on or off.
// Either may start with the port name, "COM3:". Only what the text names is
// set, and the rest of the port's settings stay, except that 110 baud without
// stop bits named means 2 stop bits.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ferovia::modCOMM {

enum class StopBits { One, OneAndHalf, Two };

// How the DTR or RTS line is driven while the port is open.
enum class LineControl { Off, On, Handshake, Toggle /* RTS only: on while sending */ };

struct CommMode {
    std::optional<uint32_t> baud;
    std::optional<char> parity;   // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
    std::optional<int> dataBits;  // 5 to 8
    std::optional<StopBits> stopBits;
    std::optional<bool> xon;   // XON/XOFF flow control both ways
    std::optional<bool> octs;  // output paced by CTS
    std::optional<bool> odsr;  // output paced by DSR
    std::optional<bool> idsr;  // bytes taken only while DSR is on
    std::optional<LineControl> dtr;
    std::optional<LineControl> rts;
    // "to": infinite time-out processing. It is a time-out, not a setting of
    // the device control block: read, but changing nothing that CommSet sets.
    std::optional<bool> infiniteTimeout;
};

// The settings a mode text names; nothing when the text holds an item or a
// value the mode call does not know.
std::optional<CommMode> parseCommMode(std::string_view text);

}  // namespace ferovia::modCOMM
