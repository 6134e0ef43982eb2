/*
 * Builds the XpressNet frames sent to a Lenz interface for a locomotive's speed, direction and two
 * function groups, reads those locomotive messages back from a decoded XpressNet message, and
 * writes accessory pulses and locomotive states to the station port. The frame builders check
 * ranges and throw UserError before returning. SendLocoState therefore builds all three frames
 * before its first write, and SendAccessoryPulse builds both requests before its first write, so a
 * refused value puts nothing on the port. Between writes, the link's pump lets window events run
 * while the link's clock measures the gap.
 */
#include "link/Lenz.h"

#include <string>

#include "base/Errors.h"
#include "base/LabelNames.h"

namespace ferovia {

namespace {

uint8_t addressByte(int address)
{
    // Only the low address byte is carried, and the high byte is always sent as 0. An address of
    // 256 or more is therefore refused here instead of being cut to its low byte by the cast
    // below.
    if (address < 0 || address > kLenzLastAddress) {
        throw UserError("L'interface Lenz ne prend ici que les adresses de locomotive 0 à 255 : l'adresse " +
                        std::to_string(address) + " n'est pas envoyée.");
    }
    return static_cast<uint8_t>(address);
}

// Masks off the direction bit of a speed byte that has been read back, which leaves a speed of 0
// to 127.
constexpr uint8_t kSpeedBits = 0x7F;
// The builders always send 0 as the high address byte, which is why their addresses stop at 255.
constexpr uint8_t kHighAddressByte = 0x00;
// The message byte, the two address bytes and the value.
constexpr std::size_t kLocoDataBytes = 4;

// Lets pending events run, then waits the gap with events running.
void gap(StationLink& link)
{
    // The yield lets events that are already queued run first. The wait then keeps the port idle
    // for kLenzMessageGap seconds on the link's clock, with events still running.
    link.pump.yield();
    link.pump.waitUntil(link.clock.now() + kLenzMessageGap, true);
}

}  // namespace

std::vector<uint8_t> lenzSpeedFrame(int address, int direction, int speed)
{
    // The address is checked before the speed, so when both are bad, the error names the address.
    uint8_t a = addressByte(address);
    if (speed < 0 || speed > kLenzLastSpeed) {
        throw UserError("Vitesse " + std::to_string(speed) +
                        " hors des limites de l'interface Lenz (0 à 127) : rien n'est envoyé.");
    }
    // Example: direction 1 with speed 50 gives 50 + 128 = 178 (0xB2), and direction 0 gives 50.
    // Any other direction gives 0 whatever the speed, the same byte as speed 0 in direction 0.
    int speedByte = direction == 1 ? speed + kLenzForwardBit : direction == 0 ? speed : 0;
    return XpressNetFrame(kLenzLocoHeader, {kLenzSpeedMessage, kHighAddressByte, a, static_cast<uint8_t>(speedByte)});
}

std::vector<uint8_t> lenzFunctionGroup1Frame(int address, const FunctionStates& f)
{
    // The group value comes from the states: with F0 and F2 on, the fourth data byte is 16 + 2 =
    // 18.
    return XpressNetFrame(kLenzLocoHeader, {kLenzGroup1Message, kHighAddressByte, addressByte(address),
                                            static_cast<uint8_t>(functionGroup1Value(f))});
}

std::vector<uint8_t> lenzFunctionGroup2Frame(int address, const FunctionStates& f)
{
    return XpressNetFrame(kLenzLocoHeader, {kLenzGroup2Message, kHighAddressByte, addressByte(address),
                                            static_cast<uint8_t>(functionGroup2Value(f))});
}

std::optional<LenzLocoMessage> lenzLocoMessageOf(const XpressNetMessage& message)
{
    using Kind = LenzLocoMessage::Kind;
    // Only a frame with the locomotive header and exactly four data bytes is considered; the
    // message byte then picks the kind.
    if (message.header != kLenzLocoHeader || message.data.size() != kLocoDataBytes) return std::nullopt;
    const uint8_t kind = message.data[0];
    const uint8_t value = message.data[3];
    LenzLocoMessage m;
    // Both address bytes count, so data 01 02 reads as 258, even though the builders here always
    // send a high byte of 0.
    m.address = 256 * message.data[1] + message.data[2];
    if (kind == kLenzSpeedMessage) {
        m.kind = Kind::Speed;
        // Direction reads back only as 1 or 0, so the byte 0 sent for any other direction reads as
        // direction 0, speed 0.
        m.direction = (value & kLenzForwardBit) != 0 ? 1 : 0;
        m.speed = value & kSpeedBits;
    } else if (kind == kLenzGroup1Message && value <= kLastGroup1Value) {
        m.kind = Kind::FunctionGroup1;
        m.groupValue = value;
    } else if (kind == kLenzGroup2Message && value <= kLastGroup2Value) {
        m.kind = Kind::FunctionGroup2;
        m.groupValue = value;
    } else {
        // An unknown message byte, or a function byte with bits above its group (such as 0x20 in
        // group 1), gives nullopt rather than a masked value.
        return std::nullopt;
    }
    return m;
}

void SendAccessoryPulse(StationLink& link, int accessory, int position)
{
    // The captions are set and events run on every call, before any check, even when nothing is
    // written afterwards.
    link.captions.setCaption(recordingLabels::kLenzAccessoryNumber, std::to_string(accessory));
    link.captions.setCaption(recordingLabels::kLenzAccessoryPosition, std::to_string(position));
    link.pump.yield();
    // An accessory of 0 or below updates the labels but sends nothing and raises no error.
    if (accessory <= 0) return;
    // Any other position would land in the pair bits and switch another accessory.
    if (position != 0 && position != 1) {
        throw UserError("Position d'accessoire " + std::to_string(position) +
                        " impossible (0 ou 1) : rien n'est envoyé.");
    }
    // Both requests are built before the first write, so an accessory above 1024 throws before
    // either request is written.
    std::vector<uint8_t> on = accessoryRequestFrame(accessory, position, true);
    std::vector<uint8_t> off = accessoryRequestFrame(accessory, position, false);
    link.port.write(on);
    // This wait passes true as gap does, but no yield comes before it.
    link.pump.waitUntil(link.clock.now() + kLenzMessageGap, true);
    link.port.write(off);
}

void SendLocoState(StationLink& link, int address, int direction, int speed, const FunctionStates& functions)
{
    // All three frames are built, and so range-checked, before any write; a bad address or speed
    // sends none of them.
    const std::vector<uint8_t> frames[] = {lenzSpeedFrame(address, direction, speed),
                                           lenzFunctionGroup1Frame(address, functions),
                                           lenzFunctionGroup2Frame(address, functions)};
    for (const std::vector<uint8_t>& frame : frames) {
        link.port.write(frame);
        // The gap follows every frame, the last one included, so the call returns only after three
        // gaps.
        gap(link);
    }
}

}  // namespace ferovia
