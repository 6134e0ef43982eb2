#pragma once
// What the PC says to the station, read back from the bytes on the line.
//
// The one-byte commands come as address (1 to 99), then either the direction
// (0 or 1) and 100 + speed (speeds 0 to 19), or 150 + function group 1 (0 to
// 31), or 190 + function group 2 (0 to 15). XpressNet frames come as FF FE,
// a header whose low four bits count the data bytes, the data bytes and a
// check byte (XOR of header and data); the Lenz locomotive frames (header
// E4) are read for their speed, direction and functions. SPROG command lines
// come as text ending in LF: "A", ">", "<" or "O" followed by a space or a
// minus sign (which no one-byte command continues) starts one, and packet
// lines are read as DCC packets. A byte that cannot continue the
// command under way ends it as incomplete and is read again as a fresh start,
// so the decoder finds its footing again after any garbage.
#include <cstdint>
#include <string>
#include <vector>

namespace ferovia {

struct StationCommand {
    enum class Kind {
        Speed,
        FunctionGroup1,
        FunctionGroup2,
        AccessoryRequest,
        Frame,  // an XpressNet frame of another message
        LenzSpeed,
        LenzFunctionGroup1,
        LenzFunctionGroup2,
        SprogAddress,         // "A 3"
        SprogSpeed,           // "> 50" (direction 1) or "< 50" (direction 2)
        SprogAccessory,       // "O 81 FC 7D": a basic accessory packet
        SprogFunctionGroup1,  // a function group one packet, short or long address
        SprogFunctionGroup2,
        SprogPacket,  // a packet line of another packet
        SprogLine,    // a SPROG line that says nothing known
        Incomplete,   // the start of a command that the next byte did not continue
        Meaningless,  // a byte that starts no command
    };
    Kind kind = Kind::Meaningless;
    std::vector<uint8_t> bytes;  // every byte of it, in order

    int address = 0;
    int direction = 0;
    int speed = 0;
    int groupValue = 0;  // 16*F0 + F1 + 2*F2 + 4*F3 + 8*F4, or F5 + 2*F6 + 4*F7 + 8*F8

    int accessory = 0;  // 1 to 1024
    int position = 0;
    bool activate = false;

    bool checkOk = true;          // frames and packets: the check byte matches
    uint8_t checkByte = 0;        // frames: the XOR of header and data; packets: of the bytes before it
    std::vector<uint8_t> packet;  // SPROG packet lines: the DCC packet, error byte last
};

// One French line, as the simulated station logs it, for instance
// "commande vitesse : adresse 5, sens 1, vitesse 12".
std::string describe(const StationCommand& command);

class StationTrafficDecoder {
public:
    // Takes the next byte of the line; returns the commands it completes, in
    // order (none while a command is still under way, two when it ends an
    // incomplete command and is itself meaningless or a whole command).
    std::vector<StationCommand> feed(uint8_t byte);

private:
    void start(uint8_t byte, std::vector<StationCommand>& out);
    void finish(StationCommand command, std::vector<StationCommand>& out);
    void finishFrame(std::vector<StationCommand>& out);
    void feedSprogLine(uint8_t byte, std::vector<StationCommand>& out);

    std::vector<uint8_t> pending_;  // the command under way
};

}  // namespace ferovia
