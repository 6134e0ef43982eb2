#pragma once
// The Arduino station's one-byte codes, both ways: each builder beside the
// reader of what it builds.
//
// PC to station: a speed command is address, direction, 100 + speed; a
// function-group command is address, then 150 + group 1 or 190 + group 2. Each
// byte goes alone, 0.5 s after the previous one of its command; a command's
// first byte goes at once, right after the last byte of the command before.
// The station takes addresses 1 to 99, directions 0 and 1, speeds 0 to 19.
// Station to PC: single-byte codes. 210 to 229 and 230 to 249 report four
// detectors each; during a recording the station also passes on the
// handset's codes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/LocoFunctions.h"
#include "link/StationLink.h"

namespace ferovia {

constexpr double kStationByteGap = 0.5;

constexpr int kArduinoFirstAddress = 1;
constexpr int kArduinoLastAddress = 99;
constexpr int kArduinoLastDirection = 1;  // directions 0 and 1
constexpr int kArduinoLastSpeed = 19;

constexpr int kSpeedCodeBase = 100;
constexpr int kGroup1CodeBase = 150;
constexpr int kGroup2CodeBase = 190;

// The code of a speed or a group value, as an int: it may not fit a byte.
constexpr int speedCode(int speed)
{
    return kSpeedCodeBase + speed;
}
constexpr int group1Code(int groupValue)
{
    return kGroup1CodeBase + groupValue;
}
constexpr int group2Code(int groupValue)
{
    return kGroup2CodeBase + groupValue;
}

// Entries 0 to 10; 1 to 8 are the detectors, 0, 9 and 10 stay 0.
using DetectorTable = std::array<int16_t, 11>;

// The bytes of each command. Throws UserError when a value does not fit a
// byte; values that fit are sent as they are, even outside the ranges above.
std::vector<uint8_t> speedCommandBytes(int address, int direction, int speed);
std::vector<uint8_t> functionGroup1Bytes(int address, int groupValue);
std::vector<uint8_t> functionGroup2Bytes(int address, int groupValue);

// A command read back from its bytes, within the station's ranges.
struct ArduinoCommand {
    enum class Kind { Speed, FunctionGroup1, FunctionGroup2 };
    Kind kind = Kind::Speed;
    int address = 0;
    int direction = 0;   // speed commands
    int speed = 0;       // speed commands
    int groupValue = 0;  // function-group commands: 0 to 31, or 0 to 15
    bool operator==(const ArduinoCommand&) const = default;
};

// What the first bytes of a command are: the whole of one, the start of one
// that more bytes may complete, or the start of none. An address then 0 or 1
// is the start of a speed command (so a following 1 is a direction, never
// an address).
struct ArduinoCommandReading {
    enum class Progress { Whole, Started, NoCommand };
    Progress progress = Progress::NoCommand;
    ArduinoCommand command;  // when Whole
};
ArduinoCommandReading readArduinoCommand(std::span<const uint8_t> bytes);

// The command the bytes are exactly; nullopt for anything else.
std::optional<ArduinoCommand> decodeArduinoCommand(std::span<const uint8_t> bytes);

bool isArduinoAddress(int byte);

// A speed command whose last byte goes after link.stopRequest was pressed
// (before it began, or during one of its gaps) carries speed 0, byte 100: the
// train stops at once instead of running on at the old speed until its stop.
void SendSpeed(StationLink& link, int address, int direction, int speed);
void SendFunctionGroup1(StationLink& link, int address, int groupValue);
void SendFunctionGroup2(StationLink& link, int address, int groupValue);

// Writes the bytes one at a time, waiting the 0.5 s gap (events running) before
// each byte after the first; returns right after the last byte.
void sendStationCommand(StationLink& link, std::span<const uint8_t> bytes);

// Detector reports: a base plus d1 + 2·d2 + 4·d3 + 8·d4 for detectors 1 to 4,
// d5 + 2·d6 + 4·d7 + 8·d8 for detectors 5 to 8. Each base is followed by 20
// report codes; the last four do not split into four bits.
constexpr int kFirstGroupReportBase = 210;   // detectors 1 to 4
constexpr int kSecondGroupReportBase = 230;  // detectors 5 to 8
constexpr int kReportCodesPerGroup = 20;

bool isDetectorReport(int code);

// The report of four detectors, first 1 or 5, each state 0 or 1. Throws
// UserError for any other first detector or state.
uint8_t detectorReportCode(int firstDetector, const std::array<int16_t, 4>& states);

// Splits a detector report into its four detector states, first detector of
// the group first. Codes of 226 to 229 (and 246 to 249) give a fourth value of
// 2 with no subtraction, as the station's decoding does.
struct DetectorGroup {
    int firstDetector = 0;  // 1 or 5; 0 when the code is no report
    std::array<int16_t, 4> states{};
};
DetectorGroup splitDetectorReport(int code);

// Updates the table and the labels Label49 ... Label36 from a report code;
// other codes change nothing.
void DecodeDetectorReport(int code, DetectorTable& table, Captions& captions, EventPump& pump);

// The handset's codes, as the station passes them on: 0 and 1 a direction,
// 3 to 99 an address, 100 + speed (0 to 19), 130 + accessory (1 to 8) at
// position 1 and 140 + accessory at position 0, 150 + 2 × function (F0 to F8)
// to switch it on and one more to switch it off, 130 + selector (51 to 54).
constexpr int kHandsetFirstAddress = 3;
constexpr int kHandsetLastAccessory = 8;
constexpr int kHandsetAccessoryOnBase = 130;
constexpr int kHandsetAccessoryOffBase = 140;
constexpr int kHandsetFunctionBase = 150;
constexpr int kHandsetLastFunction = 8;
constexpr int kHandsetSelectorBase = 130;
constexpr int kHandsetFirstSelector = 51;
constexpr int kHandsetLastSelector = 54;

struct HandsetCode {
    enum class Kind { Direction, Address, Speed, Accessory, Function, Selector };
    Kind kind = Kind::Direction;
    int value = 0;  // the direction, address, speed, accessory, function number or selector
    int state = 0;  // accessories: the position; functions: 1 on, 0 off
    bool operator==(const HandsetCode&) const = default;
};

// nullopt for detector reports and for codes that mean nothing.
std::optional<HandsetCode> decodeHandsetCode(int code);

// Throws UserError for a value or state outside the ranges above.
uint8_t handsetCodeByte(const HandsetCode& code);

}  // namespace ferovia
