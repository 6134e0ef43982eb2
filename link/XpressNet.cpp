/*
 * Builds XpressNet frames (FF FE, header, data, XOR check), reads them back, picks accessory
 * requests out of decoded messages, and sends the activate request for the itinerary run's
 * accessory command. readXpressNetFrame checks only the start bytes and the length the header
 * gives, and reports check-byte agreement in checkOk. decodeXpressNetFrame also drops frames whose
 * check byte is wrong. For accessories 1 to 1024 and positions 0 and 1, accessoryRequestFrame and
 * accessoryRequestOf undo each other.
 */
#include "link/XpressNet.h"

#include <string>

#include "base/Errors.h"
#include "base/LabelNames.h"

namespace ferovia {

namespace {

constexpr uint8_t kLengthBits = 0x0F;                              // of the header: the number of data bytes
// Two start bytes, the header and the check byte: four bytes around the data.
constexpr std::size_t kFrameOverhead = kXpressNetHeaderIndex + 2;  // FF FE, header, check

// The accessory request's second data byte.
constexpr int kAccessoryByteBase = 0x80;
// When a request is read back, its high nibble must be 1000; the activate bit, the pair and the
// position lie below it.
constexpr int kAccessoryByteMarkBits = 0xF0;
constexpr int kActivateBit = 0x08;
constexpr int kPositionBit = 0x01;

// The check starts from the header, not from FF FE: header 0x52 with data 01 80 gives 0x52 ^ 0x01
// ^ 0x80 = 0xD3.
uint8_t checkOf(uint8_t header, std::span<const uint8_t> data)
{
    uint8_t check = header;
    for (uint8_t byte : data) check ^= byte;
    return check;
}

}  // namespace

std::vector<uint8_t> XpressNetFrame(uint8_t header, std::initializer_list<uint8_t> data)
{
    // The header is written as given; its low four bits must equal the number of data bytes, or
    // readXpressNetFrame will not read the frame back.
    std::vector<uint8_t> frame{kXpressNetFirst, kXpressNetSecond, header};
    for (uint8_t byte : data) frame.push_back(byte);
    frame.push_back(checkOf(header, std::span(data.begin(), data.size())));
    return frame;
}

std::size_t xpressNetFrameLength(uint8_t header)
{
    // Example: header 0xE4 announces 4 data bytes, so its frame is 4 + 4 = 8 bytes long.
    return kFrameOverhead + (header & kLengthBits);
}

std::optional<XpressNetFrameReading> readXpressNetFrame(std::span<const uint8_t> frame)
{
    if (frame.size() <= kXpressNetHeaderIndex || frame[0] != kXpressNetFirst || frame[1] != kXpressNetSecond) {
        return std::nullopt;
    }
    const uint8_t header = frame[kXpressNetHeaderIndex];
    // A frame must be exactly as long as its header says; an extra or a missing byte makes it
    // unreadable.
    if (frame.size() != xpressNetFrameLength(header)) return std::nullopt;
    // The data starts right after the header and leaves out the final check byte.
    std::span<const uint8_t> data = frame.subspan(kXpressNetHeaderIndex + 1, frame.size() - kFrameOverhead);
    XpressNetFrameReading reading;
    reading.message.header = header;
    reading.message.data.assign(data.begin(), data.end());
    reading.check = checkOf(header, data);
    // A wrong check byte still returns the reading, with checkOk false.
    reading.checkOk = reading.check == frame.back();
    return reading;
}

std::optional<XpressNetMessage> decodeXpressNetFrame(std::span<const uint8_t> frame)
{
    std::optional<XpressNetFrameReading> reading = readXpressNetFrame(frame);
    if (!reading || !reading->checkOk) return std::nullopt;
    return reading->message;
}

int accessoryRequestSecondByte(int accessory, int position, bool activate)
{
    // Example: accessory 6 is group 1, pair 1; activating it at position 1 gives 0x80 + 8 + 2 + 1
    // = 0x8B.
    const int pair = (accessory - 1) % kAccessoriesPerGroup;
    return kAccessoryByteBase + (activate ? kActivateBit : 0) + 2 * pair + position;
}

std::vector<uint8_t> accessoryRequestFrame(int accessory, int position, bool activate)
{
    // Checking the range first keeps the group (accessory - 1) / 4 within the first data byte, 0
    // to 255.
    if (accessory < 1 || accessory > kMaxAccessoryNumber) {
        throw UserError("Numéro d'accessoire " + std::to_string(accessory) + " hors des limites (1 à " +
                        std::to_string(kMaxAccessoryNumber) + ").");
    }
    const int group = (accessory - 1) / kAccessoriesPerGroup;
    const int second = accessoryRequestSecondByte(accessory, position, activate);
    if (second < 0 || second > 255) {
        throw UserError("Position d'accessoire " + std::to_string(position) + " impossible à envoyer.");
    }
    return XpressNetFrame(kAccessoryRequestHeader, {static_cast<uint8_t>(group), static_cast<uint8_t>(second)});
}

std::optional<AccessoryRequest> accessoryRequestOf(const XpressNetMessage& message)
{
    if (message.header != kAccessoryRequestHeader || message.data.size() != 2) return std::nullopt;
    const int group = message.data[0];
    const int second = message.data[1];
    if ((second & kAccessoryByteMarkBits) != kAccessoryByteBase) return std::nullopt;
    // Example: data 01 8B gives pair 1, position 1 and activate set, so the accessory is 4 * 1 + 1
    // + 1 = 6.
    const int pair = (second >> 1) & (kAccessoriesPerGroup - 1);
    return AccessoryRequest{kAccessoriesPerGroup * group + pair + 1, second & kPositionBit,
                            (second & kActivateBit) != 0};
}

void SendAccessoryRequest(StationLink& link, int accessory, int position)
{
    // The labels are updated and events run before the number is looked at, even for a number of 0
    // or below.
    link.captions.setCaption(mainLabels::kAccessoryNumber, std::to_string(accessory));
    link.captions.setCaption(mainLabels::kAccessoryPosition, std::to_string(position));
    link.pump.yield();
    // A number of 0 or below sends nothing; a number above 1024 throws from accessoryRequestFrame
    // after the labels have already changed.
    if (accessory <= 0) return;
    // Only the activate request is written; no deactivate request follows.
    link.port.write(accessoryRequestFrame(accessory, position, true));
}

}  // namespace ferovia
