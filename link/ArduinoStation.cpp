#include "link/ArduinoStation.h"

#include <string>

#include "base/Errors.h"

namespace ferovia {

namespace {

uint8_t toByte(int value, const char* what)
{
    if (value < 0 || value > 255) {
        throw UserError(std::string("Valeur hors d'un octet pour la centrale (") + what + " = " +
                        std::to_string(value) + ").");
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

std::vector<uint8_t> speedCommandBytes(int address, int direction, int speed)
{
    return {toByte(address, "adresse"), toByte(direction, "sens"), toByte(kSpeedCodeBase + speed, "vitesse")};
}

std::vector<uint8_t> functionGroup1Bytes(int address, int groupValue)
{
    return {toByte(address, "adresse"), toByte(kGroup1CodeBase + groupValue, "fonctions F0-F4")};
}

std::vector<uint8_t> functionGroup2Bytes(int address, int groupValue)
{
    return {toByte(address, "adresse"), toByte(kGroup2CodeBase + groupValue, "fonctions F5-F8")};
}

int functionGroup1Value(int f0, int f1, int f2, int f3, int f4) { return 16 * f0 + f1 + 2 * f2 + 4 * f3 + 8 * f4; }

int functionGroup2Value(int f5, int f6, int f7, int f8) { return f5 + 2 * f6 + 4 * f7 + 8 * f8; }

void sendStationCommand(StationLink& link, const std::vector<uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        link.port.write(std::span(&bytes[i], 1));
        if (i + 1 < bytes.size()) {
            link.pump.waitUntil(link.clock.now() + kStationByteGap, true);
        }
    }
}

void SendSpeed(StationLink& link, int address, int direction, int speed)
{
    sendStationCommand(link, speedCommandBytes(address, direction, speed));
}

void SendFunctionGroup1(StationLink& link, int address, int groupValue)
{
    sendStationCommand(link, functionGroup1Bytes(address, groupValue));
}

void SendFunctionGroup2(StationLink& link, int address, int groupValue)
{
    sendStationCommand(link, functionGroup2Bytes(address, groupValue));
}

DetectorGroup splitDetectorReport(int code)
{
    DetectorGroup group;
    int base;
    if (code >= 210 && code <= 229) {
        base = 210;
        group.firstDetector = 1;
    } else if (code >= 230 && code <= 249) {
        base = 230;
        group.firstDetector = 5;
    } else {
        return group;
    }
    int v = code - base;
    int high = v / 8;
    if (high == 1) v -= 8;
    int third = v / 4;
    if (third == 1) v -= 4;
    int second = v / 2;
    if (second == 1) v -= 2;
    group.states = {static_cast<int16_t>(v), static_cast<int16_t>(second), static_cast<int16_t>(third),
                    static_cast<int16_t>(high)};
    return group;
}

void DecodeDetectorReport(int code, DetectorTable& table, Captions& captions, EventPump& pump)
{
    static constexpr const char* kLabels[8] = {"Label49", "Label50", "Label51", "Label52",
                                               "Label53", "Label54", "Label18", "Label36"};
    DetectorGroup group = splitDetectorReport(code);
    if (group.firstDetector == 0) return;
    for (int i = 0; i < 4; ++i) {
        int detector = group.firstDetector + i;
        table[detector] = group.states[i];
        captions.setCaption(kLabels[detector - 1], std::to_string(group.states[i]));
    }
    pump.yield();
}

}  // namespace ferovia
