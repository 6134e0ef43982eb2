#pragma once
// The script of the simulated station: what it sends, and when.
//
// One rule per line; '#' starts a comment; blank lines are allowed.
//   at SECONDS send CODES            at that time after the station's boot (the
//                                    opening of its port by a program)
//   at SECONDS exit                  ends the simulation
//   after CODES [wait SECONDS] send CODES
//                                    each time these bytes have been received in a row
//   after open [wait SECONDS] send CODES
//                                    each time a program opens the port
// Any rule may end with "exit" in place of "send CODES". CODES are decimal
// bytes (0 to 255) separated by commas or spaces; SECONDS are decimal with a
// point (2.5).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ferovia {

struct ScriptRule {
    enum class Trigger { At, AfterBytes, AfterOpen };
    Trigger trigger = Trigger::At;
    double seconds = 0;             // At: since the station's boot; otherwise the wait after the trigger
    std::vector<uint8_t> received;  // AfterBytes: the bytes that trigger it
    std::vector<uint8_t> send;      // empty when the rule ends the simulation
    bool exit = false;
    int line = 0;  // in the script, from 1

    bool operator==(const ScriptRule&) const = default;
};

// Throws UserError naming the source and the line of the first fault.
std::vector<ScriptRule> parseStationScript(std::string_view text, const std::string& sourceName);

// Reads and parses a script file; a missing or unreadable file is a UserError.
std::vector<ScriptRule> readStationScript(const std::filesystem::path& file);

// Codes typed on a line of standard input: decimal bytes separated by commas
// or spaces. Throws UserError (without a place) when a word is not a byte.
std::vector<uint8_t> parseCodeLine(std::string_view line);

}  // namespace ferovia
