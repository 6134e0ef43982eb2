#include "tools/StationTrafficDecoder.h"

#include <cstdio>
#include <optional>

#include "link/ArduinoStation.h"
#include "link/Lenz.h"
#include "link/XpressNet.h"

namespace ferovia {

namespace {

// The longest SPROG line taken (the system's longest is 15 bytes, "O C3 E8 80
// AB" and CR LF), so that garbage never holds more than a frame would.
constexpr size_t kLongestSprogLine = 18;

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
    uint8_t received = c.packet.empty() ? c.bytes.back() : c.packet.back();
    return "contrôle FAUX (reçu " + hex(received) + ", attendu " + hex(c.checkByte) + ")";
}

bool isSprogLineStart(uint8_t byte)
{
    return byte == 'A' || byte == '>' || byte == '<' || byte == 'O';
}

// The second byte of a SPROG line: the sign position of a number.
bool isSignPosition(uint8_t byte)
{
    return byte == ' ' || byte == '-';
}

// The text of a SPROG line without its line end.
std::string lineText(const std::vector<uint8_t>& bytes)
{
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string sprogText(const StationCommand& c)
{
    return "ligne SPROG « " + lineText(c.bytes) + " »";
}

std::optional<int> decimal(const std::string& text)
{
    size_t start = text.starts_with(' ') ? 1 : 0;
    if (start == text.size() || text.size() - start > 6) return std::nullopt;
    if (text[start] != '-' && (text[start] < '0' || text[start] > '9')) return std::nullopt;
    try {
        size_t used = 0;
        int value = std::stoi(text.substr(start), &used);
        if (used != text.size() - start) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// " 81 FC 7D": each byte after one space, upper-case hexadecimal, no leading zero.
std::optional<std::vector<uint8_t>> hexBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ' ' || i + 1 == text.size()) return std::nullopt;
        size_t end = text.find(' ', i + 1);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(i + 1, end - i - 1);
        if (item.empty() || item.size() > 2 || (item.size() == 2 && item[0] == '0')) return std::nullopt;
        int value = 0;
        for (char c : item) {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = 16 * value + digit;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        i = end;
    }
    if (bytes.size() < 2) return std::nullopt;
    return bytes;
}

// Reads a DCC packet: a basic accessory packet, or a function group packet
// with a short or long address.
void readPacket(StationCommand& c)
{
    using Kind = StationCommand::Kind;
    const std::vector<uint8_t>& p = c.packet;
    uint8_t check = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) check ^= p[i];
    c.checkByte = check;
    c.checkOk = check == p.back();
    c.kind = Kind::SprogPacket;
    size_t group = 0;  // index of the function group byte
    if (p.size() == 3 && p[0] >= 0x81 && p[0] <= 0xBF && (p[1] & 0xF8) == 0xF8) {
        c.kind = Kind::SprogAccessory;
        c.accessory = 4 * ((p[0] & 0x3F) - 1) + ((p[1] >> 1) & 0x03) + 1;
        c.position = p[1] & 0x01;
        return;
    }
    if (p.size() == 3 && p[0] <= 0x7F) {
        c.address = p[0];
        group = 1;
    } else if (p.size() == 4 && p[0] >= 0xC0) {  // the 14 address bits the system sends, up to 16383
        c.address = 256 * (p[0] & 0x3F) + p[1];
        group = 2;
    } else {
        return;
    }
    if ((p[group] & 0xE0) == 0x80) {
        c.kind = Kind::SprogFunctionGroup1;
        c.groupValue = p[group] & 0x1F;
    } else if ((p[group] & 0xF0) == 0xB0) {
        c.kind = Kind::SprogFunctionGroup2;
        c.groupValue = p[group] & 0x0F;
    }
}

StationCommand sprogLineCommand(std::vector<uint8_t> bytes)
{
    using Kind = StationCommand::Kind;
    StationCommand c = commandOf(Kind::SprogLine);
    c.bytes = std::move(bytes);
    std::string text = lineText(c.bytes);
    std::string rest = text.substr(1);
    if (text[0] == 'A') {
        if (std::optional<int> value = decimal(rest)) {
            c.kind = Kind::SprogAddress;
            c.address = *value;
        }
    } else if (text[0] == '>' || text[0] == '<') {
        if (std::optional<int> value = decimal(rest)) {
            c.kind = Kind::SprogSpeed;
            c.direction = text[0] == '>' ? 1 : 2;
            c.speed = *value;
        }
    } else if (std::optional<std::vector<uint8_t>> packet = hexBytes(rest)) {
        c.packet = std::move(*packet);
        readPacket(c);
    }
    return c;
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
        case Kind::LenzSpeed:
            return "trame Lenz vitesse : adresse " + std::to_string(c.address) + ", sens " +
                   std::to_string(c.direction) + ", vitesse " + std::to_string(c.speed) + ", " + checkText(c);
        case Kind::LenzFunctionGroup1:
            return "trame Lenz groupe de fonctions 1 : adresse " + std::to_string(c.address) + ", " +
                   bitsText(c.groupValue, 0) + ", " + checkText(c);
        case Kind::LenzFunctionGroup2:
            return "trame Lenz groupe de fonctions 2 : adresse " + std::to_string(c.address) + ", " +
                   bitsText(c.groupValue, 5) + ", " + checkText(c);
        case Kind::SprogAddress:
            return sprogText(c) + " : adresse " + std::to_string(c.address);
        case Kind::SprogSpeed:
            return sprogText(c) + " : vitesse " + std::to_string(c.speed) + ", sens " + std::to_string(c.direction);
        case Kind::SprogAccessory:
            return sprogText(c) + " : accessoire " + std::to_string(c.accessory) + ", position " +
                   std::to_string(c.position) + ", " + checkText(c);
        case Kind::SprogFunctionGroup1:
            return sprogText(c) + " : groupe de fonctions 1, adresse " + std::to_string(c.address) + ", " +
                   bitsText(c.groupValue, 0) + ", " + checkText(c);
        case Kind::SprogFunctionGroup2:
            return sprogText(c) + " : groupe de fonctions 2, adresse " + std::to_string(c.address) + ", " +
                   bitsText(c.groupValue, 5) + ", " + checkText(c);
        case Kind::SprogPacket:
            return sprogText(c) + " : paquet DCC d'un autre type, " + checkText(c);
        case Kind::SprogLine:
            return sprogText(c) + " non reconnue";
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

    if (pending_[0] == kXpressNetFirst) {
        if (pending_.size() == 1 && byte != kXpressNetSecond) {
            finish(commandOf(StationCommand::Kind::Incomplete), out);
            start(byte, out);
            return out;
        }
        // Inside a frame every byte is data, whatever its value.
        pending_.push_back(byte);
        if (pending_.size() >= 3 && pending_.size() == 3 + (pending_[2] & 0x0Fu) + 1) finishFrame(out);
        return out;
    }

    if (isSprogLineStart(pending_[0]) && (pending_.size() >= 2 ? isSignPosition(pending_[1]) : isSignPosition(byte))) {
        feedSprogLine(byte, out);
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
    if (byte == kXpressNetFirst || isAddress(byte)) {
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
    if (pending_[2] == kAccessoryRequestHeader && pending_.size() == 6 && (pending_[4] & 0xF0) == 0x80) {
        command.kind = StationCommand::Kind::AccessoryRequest;
        int pair = (pending_[4] >> 1) & 0x03;
        command.accessory = 4 * pending_[3] + pair + 1;
        command.position = pending_[4] & 0x01;
        command.activate = (pending_[4] & 0x08) != 0;
    }
    // Lenz locomotive messages: E4, then 12 (speed), 20 or 21 (function groups), address high and low, value.
    if (pending_[2] == kLenzLocoHeader && pending_.size() == 8) {
        uint8_t value = pending_[6];
        command.address = 256 * pending_[4] + pending_[5];
        if (pending_[3] == kLenzSpeedMessage) {
            command.kind = StationCommand::Kind::LenzSpeed;
            command.direction = value >> 7;
            command.speed = value & 0x7F;
        } else if (pending_[3] == kLenzGroup1Message && value <= 0x1F) {
            command.kind = StationCommand::Kind::LenzFunctionGroup1;
            command.groupValue = value;
        } else if (pending_[3] == kLenzGroup2Message && value <= 0x0F) {
            command.kind = StationCommand::Kind::LenzFunctionGroup2;
            command.groupValue = value;
        }
    }
    finish(std::move(command), out);
}

void StationTrafficDecoder::feedSprogLine(uint8_t byte, std::vector<StationCommand>& out)
{
    if (byte == '\n') {
        pending_.push_back(byte);
        out.push_back(sprogLineCommand(std::move(pending_)));
        pending_.clear();
        return;
    }
    bool text = (byte >= 0x20 && byte < 0x7F) || byte == '\r';
    if (text && pending_.size() + 1 < kLongestSprogLine) {
        pending_.push_back(byte);
        return;
    }
    finish(commandOf(StationCommand::Kind::Incomplete), out);
    start(byte, out);
}

}  // namespace ferovia
