#pragma once
// XpressNet messages as the system writes them to a serial port, and read
// back: FF FE, the header byte, the data bytes, and a check byte that is the
// XOR of the header and data bytes. The header's low four bits count the
// data bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "link/StationLink.h"

namespace ferovia {

constexpr uint8_t kXpressNetFirst = 0xFF;
constexpr uint8_t kXpressNetSecond = 0xFE;
constexpr std::size_t kXpressNetHeaderIndex = 2;

// The accessory request carries the group (accessory - 1) / 4 in its first
// data byte (0 to 255) and the accessory's place in the group in two bits of
// the second: it reaches accessories 1 to 1024, and no further.
constexpr int kAccessoriesPerGroup = 4;
constexpr int kMaxAccessoryNumber = (UINT8_MAX + 1) * kAccessoriesPerGroup;
constexpr uint8_t kAccessoryRequestHeader = 0x52;

std::vector<uint8_t> XpressNetFrame(uint8_t header, std::initializer_list<uint8_t> data);

// The length of the whole frame that this header starts: FF FE, the header,
// its data bytes and the check byte.
std::size_t xpressNetFrameLength(uint8_t header);

struct XpressNetMessage {
    uint8_t header = 0;
    std::vector<uint8_t> data;
    bool operator==(const XpressNetMessage&) const = default;
};

// A frame read back, its check byte compared but not required to match.
struct XpressNetFrameReading {
    XpressNetMessage message;
    uint8_t check = 0;  // the check byte the header and data call for
    bool checkOk = false;
};

// nullopt when the bytes do not start with FF FE, or their number is not the
// one the header gives.
std::optional<XpressNetFrameReading> readXpressNetFrame(std::span<const uint8_t> frame);

// The message of a whole, well-formed frame; nullopt also for a wrong check byte.
std::optional<XpressNetMessage> decodeXpressNetFrame(std::span<const uint8_t> frame);

// The second data byte of the accessory request for accessory 1 to 1024:
// from bit 7 down, 1 0 0 0, the activate bit, the pair (accessory - 1) % 4 in
// two bits, then the position, added unchanged. An int: with a position
// other than 0 and 1 it may not fit a byte.
int accessoryRequestSecondByte(int accessory, int position, bool activate);

// The accessory request for accessory 1 to 1024 (group (n-1)/4 first).
// Throws UserError outside 1 to 1024 or when the second data byte would not
// fit a byte.
std::vector<uint8_t> accessoryRequestFrame(int accessory, int position, bool activate);

struct AccessoryRequest {
    int accessory = 0;  // 1 to 1024
    int position = 0;   // 0 or 1
    bool activate = false;
    bool operator==(const AccessoryRequest&) const = default;
};

// The request a message carries; nullopt for any other message.
std::optional<AccessoryRequest> accessoryRequestOf(const XpressNetMessage& message);

// The accessory command of the itinerary run: shows the number and position
// in Label21 and Label64, lets events run, and writes the activate request
// when the number is above 0. Does not wait.
void SendAccessoryRequest(StationLink& link, int accessory, int position);

}  // namespace ferovia
