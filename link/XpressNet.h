#pragma once
// XpressNet messages as the system writes them to a serial port:
// FF FE, the header byte, the data bytes, and a check byte that is the XOR of
// the header and data bytes.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/StationLink.h"

namespace ferovia {

constexpr int kMaxAccessoryNumber = 1024;
constexpr uint8_t kXpressNetFirst = 0xFF;
constexpr uint8_t kXpressNetSecond = 0xFE;
constexpr uint8_t kAccessoryRequestHeader = 0x52;

std::vector<uint8_t> XpressNetFrame(uint8_t header, std::initializer_list<uint8_t> data);

// The accessory request for accessory 1 to 1024 (group (n-1)/4, pair
// (n-1)%4); activate sets bit 3 of the second data byte. The position is
// added unchanged. Throws UserError outside 1 to 1024 or when the second data
// byte would not fit a byte.
std::vector<uint8_t> accessoryRequestFrame(int accessory, int position, bool activate);

// The accessory command of the itinerary run: shows the number and position
// in Label21 and Label64, lets events run, and writes the activate request
// when the number is above 0. Does not wait.
void SendAccessoryRequest(StationLink& link, int accessory, int position);

}  // namespace ferovia
