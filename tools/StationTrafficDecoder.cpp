#include "tools/StationTrafficDecoder.h"

#include <cstdio>

#include "link/ArduinoStation.h"

namespace ferovia {

namespace {

constexpr uint8_t kFrameFirst = 0xFF;
constexpr uint8_t kFrameSecond = 0xFE;
constexpr uint8_t kAccessoryHeader = 0x52;

constexpr int kLastAddress = 99;
constexpr int kLastSpeed = 19;
constexpr int kLastGroup1 = 31;
constexpr int kLastGroup2 = 15;

StationCommand commandOf(StationCommand::Kind kind)
{
    StationCommand command;
    command.kind = kind;
    return command;
}

bool isAddress(uint8_t byte)
{
    return byte >= 1 && byte <= kLastAddress;
}

std::string hex(uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string bitsText(int value, int firstFunction)
{
    std::string text;
    // Function group 1 weighs F0 16 and F1 to F4 1, 2, 4, 8; group 2 weighs F5 to F8 1, 2, 4, 8.
    auto add = [&](int function, int bit) {
        if (!text.empty()) text += ' ';
        text += "F" + std::to_string(function) + "=" + std::to_string((value >> bit) & 1);
    };
    if (firstFunction == 0) add(0, 4);
    int first = firstFunction == 0 ? 1 : firstFunction;
    for (int i = 0; i < 4; ++i) add(first + i, i);
    return text;
}

std::string checkText(const StationCommand& c)
{
    if (c.checkOk) return "contrôle OK";
    return "contrôle FAUX (reçu " + hex(c.bytes.back()) + ", attendu " + hex(c.checkByte) + ")";
}

}  // namespace

std::string describe(const StationCommand& c)
{
    using Kind = StationCommand::Kind;
    switch (c.kind) {
        case Kind::Speed:
            return "commande vitesse : adresse " + std::to_string(c.address) + ", sens " + std::to_string(c.direction) +
                   ", vitesse " + std::to_string(c.speed);
        case Kind::FunctionGroup1:
            return "groupe de fonctions 1 : adresse " + std::to_string(c.address) + ", " + bitsText(c.groupValue, 0);
        case Kind::FunctionGroup2:
            return "groupe de fonctions 2 : adresse " + std::to_string(c.address) + ", " + bitsText(c.groupValue, 5);
        case Kind::AccessoryRequest:
            return "requête d'accessoire : accessoire " + std::to_string(c.accessory) + ", position " +
                   std::to_string(c.position) + (c.activate ? ", activation, " : ", désactivation, ") + checkText(c);
        case Kind::Frame: {
            std::string text = "trame XpressNet : en-tête " + hex(c.bytes[2]) + ", données";
            for (size_t i = 3; i + 1 < c.bytes.size(); ++i) text += " " + hex(c.bytes[i]);
            if (c.bytes.size() == 4) text += " aucune";
            return text + ", " + checkText(c);
        }
        case Kind::Incomplete: {
            std::string text = "commande incomplète :";
            for (size_t i = 0; i < c.bytes.size(); ++i) text += (i ? ", " : " ") + std::to_string(c.bytes[i]);
            return text;
        }
        case Kind::Meaningless:
            return "octet sans commande : " + std::to_string(c.bytes.at(0));
    }
    return {};
}

std::vector<StationCommand> StationTrafficDecoder::feed(uint8_t byte)
{
    std::vector<StationCommand> out;
    if (pending_.empty()) {
        start(byte, out);
        return out;
    }

    if (pending_[0] == kFrameFirst) {
        if (pending_.size() == 1 && byte != kFrameSecond) {
            finish(commandOf(StationCommand::Kind::Incomplete), out);
            start(byte, out);
            return out;
        }
        // Inside a frame every byte is data, whatever its value.
        pending_.push_back(byte);
        if (pending_.size() >= 3 && pending_.size() == 3 + (pending_[2] & 0x0Fu) + 1) finishFrame(out);
        return out;
    }

    StationCommand command;
    command.address = pending_[0];
    if (pending_.size() == 1 && byte <= 1) {
        pending_.push_back(byte);
        return out;
    }
    if (pending_.size() == 1 && byte >= kGroup1CodeBase && byte <= kGroup1CodeBase + kLastGroup1) {
        command.kind = StationCommand::Kind::FunctionGroup1;
        command.groupValue = byte - kGroup1CodeBase;
    } else if (pending_.size() == 1 && byte >= kGroup2CodeBase && byte <= kGroup2CodeBase + kLastGroup2) {
        command.kind = StationCommand::Kind::FunctionGroup2;
        command.groupValue = byte - kGroup2CodeBase;
    } else if (pending_.size() == 2 && byte >= kSpeedCodeBase && byte <= kSpeedCodeBase + kLastSpeed) {
        command.kind = StationCommand::Kind::Speed;
        command.direction = pending_[1];
        command.speed = byte - kSpeedCodeBase;
    } else {
        finish(commandOf(StationCommand::Kind::Incomplete), out);
        start(byte, out);
        return out;
    }
    pending_.push_back(byte);
    finish(command, out);
    return out;
}

void StationTrafficDecoder::start(uint8_t byte, std::vector<StationCommand>& out)
{
    if (byte == kFrameFirst || isAddress(byte)) {
        pending_.push_back(byte);
        return;
    }
    StationCommand command = commandOf(StationCommand::Kind::Meaningless);
    command.bytes = {byte};
    out.push_back(std::move(command));
}

void StationTrafficDecoder::finish(StationCommand command, std::vector<StationCommand>& out)
{
    command.bytes = std::move(pending_);
    pending_.clear();
    out.push_back(std::move(command));
}

void StationTrafficDecoder::finishFrame(std::vector<StationCommand>& out)
{
    StationCommand command = commandOf(StationCommand::Kind::Frame);
    uint8_t check = 0;
    for (size_t i = 2; i + 1 < pending_.size(); ++i) check ^= pending_[i];
    command.checkByte = check;
    command.checkOk = check == pending_.back();

    // Accessory request: group, then 1000 C P1 P0 position.
    if (pending_[2] == kAccessoryHeader && pending_.size() == 6 && (pending_[4] & 0xF0) == 0x80) {
        command.kind = StationCommand::Kind::AccessoryRequest;
        int pair = (pending_[4] >> 1) & 0x03;
        command.accessory = 4 * pending_[3] + pair + 1;
        command.position = pending_[4] & 0x01;
        command.activate = (pending_[4] & 0x08) != 0;
    }
    finish(std::move(command), out);
}

}  // namespace ferovia
