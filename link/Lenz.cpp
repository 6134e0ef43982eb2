#include "link/Lenz.h"

#include <string>

#include "base/Errors.h"
#include "link/XpressNet.h"

namespace ferovia {

namespace {

uint8_t addressByte(int address)
{
    if (address < 0 || address > kLenzLastAddress) {
        throw UserError("L'interface Lenz ne prend ici que les adresses de locomotive 0 à 255 : l'adresse " +
                        std::to_string(address) + " n'est pas envoyée.");
    }
    return static_cast<uint8_t>(address);
}

int bit(const FunctionStates& f, int function, int weight)
{
    return functionOn(f, function) ? weight : 0;
}

// Lets pending events run, then waits the gap with events running.
void gap(StationLink& link)
{
    link.pump.yield();
    link.pump.waitUntil(link.clock.now() + kLenzMessageGap, true);
}

}  // namespace

std::vector<uint8_t> lenzSpeedFrame(int address, int direction, int speed)
{
    uint8_t a = addressByte(address);
    if (speed < 0 || speed > kLenzLastSpeed) {
        throw UserError("Vitesse " + std::to_string(speed) +
                        " hors des limites de l'interface Lenz (0 à 127) : rien n'est envoyé.");
    }
    int speedByte = direction == 1 ? speed + 128 : direction == 0 ? speed : 0;
    return XpressNetFrame(kLenzLocoHeader, {kLenzSpeedMessage, 0x00, a, static_cast<uint8_t>(speedByte)});
}

std::vector<uint8_t> lenzFunctionGroup1Frame(int address, const FunctionStates& f)
{
    int value = bit(f, 0, 16) + bit(f, 1, 1) + bit(f, 2, 2) + bit(f, 3, 4) + bit(f, 4, 8);
    return XpressNetFrame(kLenzLocoHeader, {kLenzGroup1Message, 0x00, addressByte(address), static_cast<uint8_t>(value)});
}

std::vector<uint8_t> lenzFunctionGroup2Frame(int address, const FunctionStates& f)
{
    int value = bit(f, 5, 1) + bit(f, 6, 2) + bit(f, 7, 4) + bit(f, 8, 8);
    return XpressNetFrame(kLenzLocoHeader, {kLenzGroup2Message, 0x00, addressByte(address), static_cast<uint8_t>(value)});
}

void SendAccessoryPulse(StationLink& link, int accessory, int position)
{
    link.captions.setCaption("Label38", std::to_string(accessory));
    link.captions.setCaption("Label39", std::to_string(position));
    link.pump.yield();
    if (accessory <= 0) return;
    // Any other position would land in the pair bits and switch another accessory.
    if (position != 0 && position != 1) {
        throw UserError("Position d'accessoire " + std::to_string(position) +
                        " impossible (0 ou 1) : rien n'est envoyé.");
    }
    std::vector<uint8_t> on = accessoryRequestFrame(accessory, position, true);
    std::vector<uint8_t> off = accessoryRequestFrame(accessory, position, false);
    link.port.write(on);
    link.pump.waitUntil(link.clock.now() + kLenzMessageGap, true);
    link.port.write(off);
}

void SendLocoState(StationLink& link, int address, int direction, int speed, const FunctionStates& functions)
{
    const std::vector<uint8_t> frames[] = {lenzSpeedFrame(address, direction, speed),
                                           lenzFunctionGroup1Frame(address, functions),
                                           lenzFunctionGroup2Frame(address, functions)};
    for (const std::vector<uint8_t>& frame : frames) {
        link.port.write(frame);
        gap(link);
    }
}

}  // namespace ferovia
