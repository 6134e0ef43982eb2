#pragma once
// The Arduino station's one-byte codes, both ways.
//
// PC to station: a speed command is address, direction, 100 + speed; a
// function-group command is address, then 150 + group 1 or 190 + group 2. Each
// byte goes alone, 0.5 s after the previous one of its command.
// Station to PC: single-byte codes; 210 to 229 and 230 to 249 report four
// detectors each.
#include <array>
#include <cstdint>
#include <vector>

#include "link/StationLink.h"

namespace ferovia {

constexpr double kStationByteGap = 0.5;

constexpr int kSpeedCodeBase = 100;
constexpr int kGroup1CodeBase = 150;
constexpr int kGroup2CodeBase = 190;

// Entries 0 to 10; 1 to 8 are the detectors, 0, 9 and 10 stay 0.
using DetectorTable = std::array<int16_t, 11>;

// The bytes of each command. Throws UserError when a value does not fit a byte.
std::vector<uint8_t> speedCommandBytes(int address, int direction, int speed);
std::vector<uint8_t> functionGroup1Bytes(int address, int groupValue);
std::vector<uint8_t> functionGroup2Bytes(int address, int groupValue);

// Group values from function states: 16*F0 + F1 + 2*F2 + 4*F3 + 8*F4, and
// F5 + 2*F6 + 4*F7 + 8*F8.
int functionGroup1Value(int f0, int f1, int f2, int f3, int f4);
int functionGroup2Value(int f5, int f6, int f7, int f8);

void SendSpeed(StationLink& link, int address, int direction, int speed);
void SendFunctionGroup1(StationLink& link, int address, int groupValue);
void SendFunctionGroup2(StationLink& link, int address, int groupValue);

// Writes the bytes one at a time, waiting the 0.5 s gap (events running) before
// each byte after the first; returns right after the last byte.
void sendStationCommand(StationLink& link, const std::vector<uint8_t>& bytes);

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

}  // namespace ferovia
