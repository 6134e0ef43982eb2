/*
 * Reads the bytes a program sends to the station back into StationCommand values, one byte at a
 * time, and renders each as one French log line. feed() keeps the unfinished command in pending_
 * and picks its reader by how pending_ starts: an XpressNet frame ends at the length its header
 * gives, a SPROG line at its last byte, and anything else goes to readArduinoCommand. finish(),
 * finishFrame() and sprogLineCommand() turn pending_ into a command and leave it empty. A byte
 * that cannot continue the command under way is read again through start().
 */
#include "tools/StationTrafficDecoder.h"

#include <cstdio>
#include <optional>

#include "link/ArduinoStation.h"
#include "link/Lenz.h"
#include "link/Sprog.h"
#include "link/XpressNet.h"

namespace ferovia {

namespace {

// The longest SPROG line taken (the system's longest is 15 bytes, "O C3 E8 80
// AB" and CR LF), so that garbage never holds more than a frame would.
constexpr size_t kLongestSprogLine = 18;

// Every other field keeps its default, such as checkOk true and address 0, until the caller fills
// it.
StationCommand commandOf(StationCommand::Kind kind)
{
    StationCommand command;
    command.kind = kind;
    return command;
}

std::string hex(uint8_t byte)
{
    char text[8];
    // Two upper-case hex digits after 0x: 14 gives "0x0E", and eight chars hold those four with
    // room for the terminator.
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string functionsText(const FunctionStates& states, int first, int last)
{
    std::string text;
    // Runs from first to last inclusive, each function as its number and state: states 1 for F0
    // and 0 for F1 give "F0=1 F1=0".
    for (int n = first; n <= last; ++n) {
        if (!text.empty()) text += ' ';
        text += "F" + std::to_string(n) + "=" + std::to_string(states[n]);
    }
    return text;
}

std::string group1Text(int value)
{
    return functionsText(group1Functions(value), 0, 4);
}

std::string group2Text(int value)
{
    return functionsText(group2Functions(value), 5, 8);
}

std::string checkText(const StationCommand& c)
{
    if (c.checkOk) return "contrôle OK";
    // For a SPROG packet line the byte shown as received is the packet's last byte; otherwise it
    // is the last byte on the line, which for a frame is its check byte.
    uint8_t received = c.packet.empty() ? c.bytes.back() : c.packet.back();
    return "contrôle FAUX (reçu " + hex(received) + ", attendu " + hex(c.checkByte) + ")";
}

std::string frameText(const StationCommand& c)
{
    std::optional<XpressNetFrameReading> frame = readXpressNetFrame(c.bytes);
    // An unreadable frame still gets a line, built from a default-constructed message.
    const XpressNetMessage message = frame ? frame->message : XpressNetMessage{};
    std::string text = "trame XpressNet : en-tête " + hex(message.header) + ", données";
    for (uint8_t byte : message.data) text += " " + hex(byte);
    if (message.data.empty()) text += " aucune";
    return text + ", " + checkText(c);
}

std::string sprogText(const StationCommand& c)
{
    return "ligne SPROG « " + withoutSprogLineEnd(std::string(c.bytes.begin(), c.bytes.end())) + " »";
}

// The address is always copied; the other fields are copied only when the Arduino command's kind
// carries them, and the rest keep their defaults.
StationCommand commandFrom(const ArduinoCommand& arduino)
{
    using Kind = StationCommand::Kind;
    StationCommand command;
    command.address = arduino.address;
    switch (arduino.kind) {
        case ArduinoCommand::Kind::Speed:
            command.kind = Kind::Speed;
            command.direction = arduino.direction;
            command.speed = arduino.speed;
            break;
        case ArduinoCommand::Kind::FunctionGroup1:
            command.kind = Kind::FunctionGroup1;
            command.groupValue = arduino.groupValue;
            break;
        case ArduinoCommand::Kind::FunctionGroup2:
            command.kind = Kind::FunctionGroup2;
            command.groupValue = arduino.groupValue;
            break;
    }
    return command;
}

// The packet of a packet line, read as a DCC packet.
void readPacket(StationCommand& c)
{
    using Kind = StationCommand::Kind;
    DccPacketReading packet = readDccPacket(c.packet);
    c.checkByte = packet.errorByte;
    c.checkOk = packet.errorOk;
    c.address = packet.address;
    switch (packet.kind) {
        case DccPacketReading::Kind::Accessory:
            c.kind = Kind::SprogAccessory;
            c.accessory = packet.accessory;
            c.position = packet.position;
            break;
        case DccPacketReading::Kind::FunctionGroup1:
            c.kind = Kind::SprogFunctionGroup1;
            c.groupValue = packet.groupValue;
            break;
        case DccPacketReading::Kind::FunctionGroup2:
            c.kind = Kind::SprogFunctionGroup2;
            c.groupValue = packet.groupValue;
            break;
        case DccPacketReading::Kind::Other:
            c.kind = Kind::SprogPacket;
            break;
    }
}

StationCommand sprogLineCommand(std::vector<uint8_t> bytes)
{
    using Kind = StationCommand::Kind;
    // Starts as SprogLine, so a line that readSprogLine cannot read keeps that kind.
    StationCommand c = commandOf(Kind::SprogLine);
    c.bytes = std::move(bytes);
    std::optional<SprogLineReading> line = readSprogLine(std::string(c.bytes.begin(), c.bytes.end()));
    if (!line) return c;
    switch (line->kind) {
        case SprogLineReading::Kind::Address:
            c.kind = Kind::SprogAddress;
            c.address = line->address;
            break;
        case SprogLineReading::Kind::Speed:
            c.kind = Kind::SprogSpeed;
            c.direction = line->direction;
            c.speed = line->speed;
            break;
        case SprogLineReading::Kind::Packet:
            // The packet must be in c before readPacket, which reads it from there.
            c.packet = std::move(line->packet);
            readPacket(c);
            break;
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
            return "groupe de fonctions 1 : adresse " + std::to_string(c.address) + ", " + group1Text(c.groupValue);
        case Kind::FunctionGroup2:
            return "groupe de fonctions 2 : adresse " + std::to_string(c.address) + ", " + group2Text(c.groupValue);
        case Kind::AccessoryRequest:
            return "requête d'accessoire : accessoire " + std::to_string(c.accessory) + ", position " +
                   std::to_string(c.position) + (c.activate ? ", activation, " : ", désactivation, ") + checkText(c);
        case Kind::Frame:
            return frameText(c);
        case Kind::LenzSpeed:
            return "trame Lenz vitesse : adresse " + std::to_string(c.address) + ", sens " +
                   std::to_string(c.direction) + ", vitesse " + std::to_string(c.speed) + ", " + checkText(c);
        case Kind::LenzFunctionGroup1:
            return "trame Lenz groupe de fonctions 1 : adresse " + std::to_string(c.address) + ", " +
                   group1Text(c.groupValue) + ", " + checkText(c);
        case Kind::LenzFunctionGroup2:
            return "trame Lenz groupe de fonctions 2 : adresse " + std::to_string(c.address) + ", " +
                   group2Text(c.groupValue) + ", " + checkText(c);
        case Kind::SprogAddress:
            return sprogText(c) + " : adresse " + std::to_string(c.address);
        case Kind::SprogSpeed:
            return sprogText(c) + " : vitesse " + std::to_string(c.speed) + ", sens " + std::to_string(c.direction);
        case Kind::SprogAccessory:
            return sprogText(c) + " : accessoire " + std::to_string(c.accessory) + ", position " +
                   std::to_string(c.position) + ", " + checkText(c);
        case Kind::SprogFunctionGroup1:
            return sprogText(c) + " : groupe de fonctions 1, adresse " + std::to_string(c.address) + ", " +
                   group1Text(c.groupValue) + ", " + checkText(c);
        case Kind::SprogFunctionGroup2:
            return sprogText(c) + " : groupe de fonctions 2, adresse " + std::to_string(c.address) + ", " +
                   group2Text(c.groupValue) + ", " + checkText(c);
        case Kind::SprogPacket:
            return sprogText(c) + " : paquet DCC d'un autre type, " + checkText(c);
        case Kind::SprogLine:
            return sprogText(c) + " non reconnue";
        case Kind::Incomplete: {
            std::string text = "commande incomplète :";
            // Lists the bytes in decimal, comma-separated: pending 5 then 0 gives "commande
            // incomplète : 5, 0".
            for (size_t i = 0; i < c.bytes.size(); ++i) text += (i ? ", " : " ") + std::to_string(c.bytes[i]);
            return text;
        }
        case Kind::Meaningless:
            // at(0) relies on start() giving a Meaningless command exactly its one byte.
            return "octet sans commande : " + std::to_string(c.bytes.at(0));
    }
    // Reached only for a value outside the listed kinds.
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
        // The second byte must be kXpressNetSecond. Otherwise the lone first byte is emitted as
        // Incomplete and the new byte starts over, so this call can return two commands.
        if (pending_.size() == 1 && byte != kXpressNetSecond) {
            finish(commandOf(StationCommand::Kind::Incomplete), out);
            start(byte, out);
            return out;
        }
        // Inside a frame every byte is data, whatever its value.
        pending_.push_back(byte);
        // The frame ends once its length, found from the header byte as soon as that byte is in,
        // is reached. By the layout the header file gives, FF FE E4, four data bytes and a check
        // byte make 8.
        if (pending_.size() > kXpressNetHeaderIndex &&
            pending_.size() == xpressNetFrameLength(pending_[kXpressNetHeaderIndex])) {
            finishFrame(out);
        }
        return out;
    }

    // The SPROG letters 'A' (65), '>' (62), '<' (60) and 'O' (79) all lie within the Arduino
    // addresses 1 to 99, so start() has held them as addresses. Only the second byte, a space (32)
    // or minus (45) that no one-byte command continues with, tells a SPROG line apart. When that
    // second byte is the one arriving, pending_[1] does not exist yet, so the byte itself is
    // tested.
    if (isSprogLineLetter(pending_[0]) && isSprogSignPosition(pending_.size() >= 2 ? pending_[1] : byte)) {
        feedSprogLine(byte, out);
        return out;
    }

    pending_.push_back(byte);
    // The whole of pending_ is read again with each byte; Started means it may still become a
    // command.
    ArduinoCommandReading reading = readArduinoCommand(pending_);
    switch (reading.progress) {
        case ArduinoCommandReading::Progress::Started:
            break;
        case ArduinoCommandReading::Progress::Whole:
            finish(commandFrom(reading.command), out);
            break;
        case ArduinoCommandReading::Progress::NoCommand:
            // The byte that broke the command is taken off, so the Incomplete command holds only
            // what came before and the byte can start the next one: 5, 0 and then 5 give
            // Incomplete 5, 0 and a new pending 5.
            pending_.pop_back();
            finish(commandOf(StationCommand::Kind::Incomplete), out);
            start(byte, out);
            break;
    }
    return out;
}

void StationTrafficDecoder::start(uint8_t byte, std::vector<StationCommand>& out)
{
    // Only the XpressNet first byte and an Arduino address can begin something; any other byte,
    // such as 0 or 200, is reported alone as Meaningless.
    if (byte == kXpressNetFirst || isArduinoAddress(byte)) {
        pending_.push_back(byte);
        return;
    }
    StationCommand command = commandOf(StationCommand::Kind::Meaningless);
    command.bytes = {byte};
    out.push_back(std::move(command));
}

void StationTrafficDecoder::finish(StationCommand command, std::vector<StationCommand>& out)
{
    // A moved-from vector is only valid, not sure to be empty, so it is cleared before the next
    // command.
    command.bytes = std::move(pending_);
    pending_.clear();
    out.push_back(std::move(command));
}

void StationTrafficDecoder::finishFrame(std::vector<StationCommand>& out)
{
    using Kind = StationCommand::Kind;
    // The kind stays Frame for an unreadable frame and for a message that is neither an accessory
    // request, which is tried first, nor a Lenz locomotive message.
    StationCommand command = commandOf(Kind::Frame);
    if (std::optional<XpressNetFrameReading> frame = readXpressNetFrame(pending_)) {
        command.checkByte = frame->check;
        command.checkOk = frame->checkOk;
        if (std::optional<AccessoryRequest> request = accessoryRequestOf(frame->message)) {
            command.kind = Kind::AccessoryRequest;
            command.accessory = request->accessory;
            command.position = request->position;
            command.activate = request->activate;
        } else if (std::optional<LenzLocoMessage> loco = lenzLocoMessageOf(frame->message)) {
            // Every loco field is copied whatever the message's kind; describe() shows only the
            // ones that kind uses.
            command.address = loco->address;
            command.direction = loco->direction;
            command.speed = loco->speed;
            command.groupValue = loco->groupValue;
            switch (loco->kind) {
                case LenzLocoMessage::Kind::Speed:
                    command.kind = Kind::LenzSpeed;
                    break;
                case LenzLocoMessage::Kind::FunctionGroup1:
                    command.kind = Kind::LenzFunctionGroup1;
                    break;
                case LenzLocoMessage::Kind::FunctionGroup2:
                    command.kind = Kind::LenzFunctionGroup2;
                    break;
            }
        }
    }
    finish(std::move(command), out);
}

void StationTrafficDecoder::feedSprogLine(uint8_t byte, std::vector<StationCommand>& out)
{
    // The last byte closes the line whatever its length; the moved vector is then cleared, as in
    // finish().
    if (byte == kSprogLineLastByte) {
        pending_.push_back(byte);
        out.push_back(sprogLineCommand(std::move(pending_)));
        pending_.clear();
        return;
    }
    // The line is kept while, with this byte, it stays under 18 bytes: at 16 pending a text byte
    // makes 17, the next text byte is refused, and the last byte can still bring the line to 18.
    if (isSprogLineText(byte) && pending_.size() + 1 < kLongestSprogLine) {
        pending_.push_back(byte);
        return;
    }
    // Any other byte, or a text byte that no longer fits, ends the line as Incomplete and is read
    // again as a fresh start.
    finish(commandOf(StationCommand::Kind::Incomplete), out);
    start(byte, out);
}

}  // namespace ferovia
