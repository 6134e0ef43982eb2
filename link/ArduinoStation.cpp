/*
 * Builds and reads the one-byte codes exchanged with the Arduino station: speed and function-group
 * command bytes, detector reports and handset codes, each reader matching its builder. Builders
 * check that every value fits a byte before anything is written. Senders then pace the bytes
 * through the link's port, waiting the byte gap with events running, and the readers sort received
 * bytes by the value ranges of the header.
 */
#include "link/ArduinoStation.h"

#include <string>

#include "base/Errors.h"
#include "base/LabelNames.h"

namespace ferovia {

namespace {

uint8_t toByte(int value, const char* what)
{
    // Checking here, while building, means a value that does not fit throws before any byte of its
    // command reaches the port.
    if (value < 0 || value > 255) {
        throw UserError(std::string("Valeur hors d'un octet pour la centrale (") + what + " = " +
                        std::to_string(value) + ").");
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

std::vector<uint8_t> speedCommandBytes(int address, int direction, int speed)
{
    return {toByte(address, "adresse"), toByte(direction, "sens"), toByte(speedCode(speed), "vitesse")};
}

std::vector<uint8_t> functionGroup1Bytes(int address, int groupValue)
{
    return {toByte(address, "adresse"), toByte(group1Code(groupValue), "fonctions F0-F4")};
}

std::vector<uint8_t> functionGroup2Bytes(int address, int groupValue)
{
    return {toByte(address, "adresse"), toByte(group2Code(groupValue), "fonctions F5-F8")};
}

bool isArduinoAddress(int byte)
{
    return byte >= kArduinoFirstAddress && byte <= kArduinoLastAddress;
}

ArduinoCommandReading readArduinoCommand(std::span<const uint8_t> bytes)
{
    using Progress = ArduinoCommandReading::Progress;
    using Kind = ArduinoCommand::Kind;
    ArduinoCommandReading reading;
    // No bytes yet is still the possible start of a command, not a refusal.
    if (bytes.empty()) {
        reading.progress = Progress::Started;
        return reading;
    }
    // A wrong first byte or more than three bytes leaves the default NoCommand.
    if (!isArduinoAddress(bytes[0]) || bytes.size() > 3) return reading;
    ArduinoCommand& command = reading.command;
    command.address = bytes[0];
    if (bytes.size() == 1) {
        reading.progress = Progress::Started;
        return reading;
    }
    const int second = bytes[1];
    // A second byte of 0 or 1 can only be a direction, since group codes start at 150; a third
    // byte must then be 100 to 119. Example: 5, 1, 112 reads as address 5, direction 1, speed 12.
    if (second <= kArduinoLastDirection) {
        if (bytes.size() == 2) {
            reading.progress = Progress::Started;
            return reading;
        }
        const int speed = bytes[2] - kSpeedCodeBase;
        if (speed < 0 || speed > kArduinoLastSpeed) return reading;
        command.kind = Kind::Speed;
        command.direction = second;
        command.speed = speed;
    } else if (bytes.size() == 2 && second >= group1Code(0) && second <= group1Code(kLastGroup1Value)) {
        command.kind = Kind::FunctionGroup1;
        command.groupValue = second - kGroup1CodeBase;
    } else if (bytes.size() == 2 && second >= group2Code(0) && second <= group2Code(kLastGroup2Value)) {
        command.kind = Kind::FunctionGroup2;
        command.groupValue = second - kGroup2CodeBase;
    } else {
        return reading;
    }
    reading.progress = Progress::Whole;
    return reading;
}

std::optional<ArduinoCommand> decodeArduinoCommand(std::span<const uint8_t> bytes)
{
    ArduinoCommandReading reading = readArduinoCommand(bytes);
    if (reading.progress != ArduinoCommandReading::Progress::Whole) return std::nullopt;
    return reading.command;
}

void sendStationCommand(StationLink& link, std::span<const uint8_t> bytes)
{
    // The gap is waited only between bytes, none before the first or after the last, so the next
    // command can start at once.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        link.port.write(bytes.subspan(i, 1));
        if (i + 1 < bytes.size()) {
            link.pump.waitUntil(link.clock.now() + kStationByteGap, true);
        }
    }
}

void SendSpeed(StationLink& link, int address, int direction, int speed)
{
    std::vector<uint8_t> bytes = speedCommandBytes(address, direction, speed);
    // The first two bytes go with one gap between them, and the gap before the last byte is waited
    // here. The stop request is read only after that wait, so a press before or during either gap
    // turns the last byte into 100.
    sendStationCommand(link, std::span<const uint8_t>(bytes).first(2));
    link.pump.waitUntil(link.clock.now() + kStationByteGap, true);
    // A null stopRequest skips the check and the speed goes as built.
    if (link.stopRequest != nullptr && link.stopRequest->pressed()) bytes[2] = speedCode(0);
    link.port.write(std::span<const uint8_t>(bytes).last(1));
}

void SendFunctionGroup1(StationLink& link, int address, int groupValue)
{
    sendStationCommand(link, functionGroup1Bytes(address, groupValue));
}

void SendFunctionGroup2(StationLink& link, int address, int groupValue)
{
    sendStationCommand(link, functionGroup2Bytes(address, groupValue));
}

bool isDetectorReport(int code)
{
    return splitDetectorReport(code).firstDetector != 0;
}

uint8_t detectorReportCode(int firstDetector, const std::array<int16_t, 4>& states)
{
    // All inputs are checked before any code is built. Example: first detector 5 with states 1, 0,
    // 1, 1 gives 1 + 4 + 8 = 13, so code 243.
    if (firstDetector != 1 && firstDetector != 5) {
        throw UserError("Pas de rapport de détecteurs commençant au détecteur " + std::to_string(firstDetector) + ".");
    }
    int bits = 0;
    for (int i = 0; i < 4; ++i) {
        if (states[i] != 0 && states[i] != 1) {
            throw UserError("État de détecteur " + std::to_string(states[i]) + " impossible à rapporter (0 ou 1).");
        }
        bits += states[i] << i;
    }
    return static_cast<uint8_t>((firstDetector == 1 ? kFirstGroupReportBase : kSecondGroupReportBase) + bits);
}

DetectorGroup splitDetectorReport(int code)
{
    DetectorGroup group;
    int base;
    if (code >= kFirstGroupReportBase && code < kFirstGroupReportBase + kReportCodesPerGroup) {
        base = kFirstGroupReportBase;
        group.firstDetector = 1;
    } else if (code >= kSecondGroupReportBase && code < kSecondGroupReportBase + kReportCodesPerGroup) {
        base = kSecondGroupReportBase;
        group.firstDetector = 5;
    } else {
        return group;
    }
    // Peels the bits off from the highest, subtracting each place value that is present. Example:
    // 223 gives v = 13; 8 is present, leaving 5; 4 is present, leaving 1; 2 is not. So detectors
    // 1, 3 and 4 are 1 and detector 2 is 0.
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
    DetectorGroup group = splitDetectorReport(code);
    if (group.firstDetector == 0) return;
    for (int i = 0; i < 4; ++i) {
        int detector = group.firstDetector + i;
        // Only the group's four entries and labels change, 1 to 4 or 5 to 8. Events run once,
        // after all four.
        table[detector] = group.states[i];
        captions.setCaption(mainLabels::kDetectors[detector], std::to_string(group.states[i]));
    }
    pump.yield();
}

std::optional<HandsetCode> decodeHandsetCode(int code)
{
    using Kind = HandsetCode::Kind;
    auto within = [code](int base, int first, int last) { return code >= base + first && code <= base + last; };
    // The ranges tested below do not overlap: speeds 100 to 119, accessories 131 to 138 and 141 to
    // 148, functions 150 to 167, selectors 181 to 184. Code 2 and detector reports from 210 fall
    // through to nullopt.
    if (code >= 0 && code <= kArduinoLastDirection) return HandsetCode{Kind::Direction, code};
    if (code >= kHandsetFirstAddress && code <= kArduinoLastAddress) return HandsetCode{Kind::Address, code};
    if (within(kSpeedCodeBase, 0, kArduinoLastSpeed)) return HandsetCode{Kind::Speed, code - kSpeedCodeBase};
    if (within(kHandsetAccessoryOnBase, 1, kHandsetLastAccessory)) {
        return HandsetCode{Kind::Accessory, code - kHandsetAccessoryOnBase, 1};
    }
    if (within(kHandsetAccessoryOffBase, 1, kHandsetLastAccessory)) {
        return HandsetCode{Kind::Accessory, code - kHandsetAccessoryOffBase, 0};
    }
    if (within(kHandsetFunctionBase, 0, 2 * kHandsetLastFunction + 1)) {
        // The even code switches the function on, the odd one after it off.
        const int offset = code - kHandsetFunctionBase;
        // Example: 157 gives offset 7, so function 3, off.
        return HandsetCode{Kind::Function, offset / 2, offset % 2 == 0 ? 1 : 0};
    }
    if (within(kHandsetSelectorBase, kHandsetFirstSelector, kHandsetLastSelector)) {
        return HandsetCode{Kind::Selector, code - kHandsetSelectorBase};
    }
    return std::nullopt;
}

uint8_t handsetCodeByte(const HandsetCode& code)
{
    using Kind = HandsetCode::Kind;
    // Declared to return a byte so it fits either arm of the conditionals below; it always throws,
    // naming the value and the state.
    auto refuse = [&code]() -> uint8_t {
        throw UserError("Pas de code de manette pour la valeur " + std::to_string(code.value) + " (état " +
                        std::to_string(code.state) + ").");
    };
    auto in = [&code](int first, int last) { return code.value >= first && code.value <= last; };
    auto onOff = [&code] { return code.state == 0 || code.state == 1; };
    switch (code.kind) {
        case Kind::Direction:
            return in(0, kArduinoLastDirection) ? static_cast<uint8_t>(code.value) : refuse();
        case Kind::Address:
            return in(kHandsetFirstAddress, kArduinoLastAddress) ? static_cast<uint8_t>(code.value) : refuse();
        case Kind::Speed:
            return in(0, kArduinoLastSpeed) ? static_cast<uint8_t>(speedCode(code.value)) : refuse();
        case Kind::Accessory:
            if (!in(1, kHandsetLastAccessory) || !onOff()) return refuse();
            return static_cast<uint8_t>((code.state == 1 ? kHandsetAccessoryOnBase : kHandsetAccessoryOffBase) +
                                        code.value);
        case Kind::Function:
            if (!in(0, kHandsetLastFunction) || !onOff()) return refuse();
            // Function 3 on gives 150 + 6 = 156; off gives 157.
            return static_cast<uint8_t>(kHandsetFunctionBase + 2 * code.value + (code.state == 1 ? 0 : 1));
        case Kind::Selector:
            return in(kHandsetFirstSelector, kHandsetLastSelector)
                       ? static_cast<uint8_t>(kHandsetSelectorBase + code.value)
                       : refuse();
    }
    // Reached only for a kind outside the listed enumerators.
    return refuse();
}

}  // namespace ferovia
