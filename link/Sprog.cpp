#include "link/Sprog.h"

#include <cstdio>

#include "base/Errors.h"

namespace ferovia {

namespace {

const char* const kLineEnd = "\r\n";

// The decimal text of a number with its sign position.
std::string signedText(int value)
{
    return (value < 0 ? "" : " ") + std::to_string(value);
}

}  // namespace

std::string SprogAddressLine(int address)
{
    return "A" + signedText(address) + kLineEnd;
}

std::optional<std::string> SprogSpeedLine(int direction, int speed)
{
    if (direction == 1) return ">" + signedText(speed) + kLineEnd;
    if (direction == 2) return "<" + signedText(speed) + kLineEnd;
    return std::nullopt;
}

std::string SprogPacketLine(const std::vector<uint8_t>& packet)
{
    std::string line = "O";
    for (uint8_t byte : packet) {
        char text[4];
        std::snprintf(text, sizeof text, "%X", byte);
        line += ' ';
        line += text;
    }
    return line + kLineEnd;
}

std::vector<uint8_t> dccPacket(std::vector<uint8_t> bytes)
{
    uint8_t error = 0;
    for (uint8_t byte : bytes) error ^= byte;
    bytes.push_back(error);
    return bytes;
}

std::vector<uint8_t> dccAccessoryPacket(int accessory, int position)
{
    if (accessory < 1 || accessory > kSprogLastAccessory) {
        throw UserError("La SPROG ne commande que les accessoires 1 à 16 : l'accessoire " + std::to_string(accessory) +
                        " n'est pas envoyé.");
    }
    if (position != 0 && position != 1) {
        throw UserError("Position d'accessoire " + std::to_string(position) +
                        " impossible (0 ou 1) : rien n'est envoyé.");
    }
    int decoder = (accessory - 1) / 4 + 1;
    int pair = (accessory - 1) - 4 * (decoder - 1);
    return dccPacket({static_cast<uint8_t>(0x80 + decoder), static_cast<uint8_t>(0xF8 + 2 * pair + position)});
}

uint8_t dccFunctionGroupOneByte(const FunctionStates& f)
{
    auto on = [&](int n) { return functionOn(f, n) ? 1 : 0; };
    return static_cast<uint8_t>(0x80 + 16 * on(0) + 8 * on(4) + 4 * on(3) + 2 * on(2) + on(1));
}

uint8_t dccFunctionGroupTwoByte(const FunctionStates& f)
{
    auto on = [&](int n) { return functionOn(f, n) ? 1 : 0; };
    return static_cast<uint8_t>(0xB0 + 8 * on(8) + 4 * on(7) + 2 * on(6) + on(5));
}

void checkDccLocoAddress(int address)
{
    if (address < 0 || address > kDccLastAddress) {
        throw UserError("Adresse de locomotive " + std::to_string(address) +
                        " hors des limites DCC (0 à 16383) : rien n'est envoyé.");
    }
}

std::vector<uint8_t> dccFunctionPacket(int address, uint8_t groupByte)
{
    checkDccLocoAddress(address);
    if (address <= kDccLastShortAddress) return dccPacket({static_cast<uint8_t>(address), groupByte});
    return dccPacket({static_cast<uint8_t>(0xC0 + address / 256), static_cast<uint8_t>(address % 256), groupByte});
}

}  // namespace ferovia
