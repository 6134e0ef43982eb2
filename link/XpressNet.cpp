#include "link/XpressNet.h"

#include <string>

#include "base/Errors.h"

namespace ferovia {

std::vector<uint8_t> XpressNetFrame(uint8_t header, std::initializer_list<uint8_t> data)
{
    std::vector<uint8_t> frame{kXpressNetFirst, kXpressNetSecond, header};
    uint8_t check = header;
    for (uint8_t byte : data) {
        frame.push_back(byte);
        check ^= byte;
    }
    frame.push_back(check);
    return frame;
}

std::vector<uint8_t> accessoryRequestFrame(int accessory, int position, bool activate)
{
    if (accessory < 1 || accessory > kMaxAccessoryNumber) {
        throw UserError("Numéro d'accessoire " + std::to_string(accessory) + " hors des limites (1 à 1024).");
    }
    int group = (accessory - 1) / 4;
    int pair = (accessory - 1) - 4 * group;
    int second = (activate ? 0x88 : 0x80) + 2 * pair + position;
    if (second < 0 || second > 255) {
        throw UserError("Position d'accessoire " + std::to_string(position) + " impossible à envoyer.");
    }
    return XpressNetFrame(kAccessoryRequestHeader, {static_cast<uint8_t>(group), static_cast<uint8_t>(second)});
}

void SendAccessoryRequest(StationLink& link, int accessory, int position)
{
    link.captions.setCaption("Label21", std::to_string(accessory));
    link.captions.setCaption("Label64", std::to_string(position));
    link.pump.yield();
    if (accessory <= 0) return;
    link.port.write(accessoryRequestFrame(accessory, position, true));
}

}  // namespace ferovia
