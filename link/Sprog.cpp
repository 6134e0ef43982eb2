/*
 * Produces the SPROG's text command lines and the DCC packets carried in packet lines, and parses
 * both back for whoever watches the line. Address and speed lines are a letter followed by a
 * signed decimal number. Packet lines are "O" followed by hexadecimal bytes; dccPacket builds
 * those bytes by appending the XOR error byte. The accessory and function-group builders check
 * their ranges and throw UserError before producing any bytes. readSprogLine strips the line end,
 * dispatches on the first letter and accepts only the exact forms the writers produce.
 * readDccPacket recognizes the accessory and function-group packets built here and reports whether
 * the error byte matches.
 */
#include "link/Sprog.h"

#include <cstdio>
#include <stdexcept>

#include "base/Errors.h"

namespace ferovia {

namespace {

const char* const kLineEnd = "\r\n";
constexpr char kAddressLetter = 'A';
constexpr char kForwardLetter = '>';   // direction 1
constexpr char kBackwardLetter = '<';  // direction 2
constexpr char kPacketLetter = 'O';
// Six characters allow up to -99999 or 999999; longer text is refused before stoi is ever called.
constexpr std::size_t kLongestNumber = 6;  // after the space: digits, a minus sign first if any

// DCC packet bytes.
constexpr int kShortAddressCount = kDccLastShortAddress + 1;
// First byte of a long address: the mark plus the high six address bits, which together with the
// second byte hold up to 16383.
constexpr uint8_t kLongAddressMark = 0xC0;       // 11AAAAAA
constexpr uint8_t kAddressBits = 0x3F;           // the A bits of 10AAAAAA and 11AAAAAA
// Address byte of a basic accessory: the mark plus the decoder number.
constexpr uint8_t kAccessoryAddressMark = 0x80;  // 10AAAAAA
// Adding 2 * pair + position fills the instruction's low three bits.
constexpr uint8_t kAccessoryInstruction = 0xF8;  // 1111 1 D2 D1 D0
constexpr int kAccessoriesPerDecoder = 4;
constexpr uint8_t kGroupOneInstruction = 0x80;  // 100 F0 F4 F3 F2 F1
// The top three bits that mark a group-one instruction when a packet is read back;
// kGroupTwoMarkBits does the same with four bits.
constexpr uint8_t kGroupOneMarkBits = 0xE0;
constexpr uint8_t kGroupTwoInstruction = 0xB0;  // 1011 F8 F7 F6 F5
constexpr uint8_t kGroupTwoMarkBits = 0xF0;

// The decimal text of a number with its sign position.
std::string signedText(int value)
{
    // std::to_string writes the minus sign itself, so a space is added only for values that are
    // not negative: 5 gives " 5" and -5 gives "-5".
    return (value < 0 ? "" : " ") + std::to_string(value);
}

}  // namespace

std::string SprogAddressLine(int address)
{
    // Address 3 gives "A 3" followed by CR LF; no range is checked here.
    return kAddressLetter + signedText(address) + kLineEnd;
}

std::optional<std::string> SprogSpeedLine(int direction, int speed)
{
    // Direction 1 with speed 50 gives "> 50" followed by CR LF; the speed is not range-checked.
    if (direction == 1) return kForwardLetter + signedText(speed) + kLineEnd;
    if (direction == 2) return kBackwardLetter + signedText(speed) + kLineEnd;
    return std::nullopt;
}

std::string SprogPacketLine(const std::vector<uint8_t>& packet)
{
    std::string line(1, kPacketLetter);
    for (uint8_t byte : packet) {
        char text[4];
        // %X writes upper-case hex with no leading zero, so 0x0A becomes "A" and 0x81 becomes
        // "81". Two digits plus the terminator fit the four-character buffer.
        std::snprintf(text, sizeof text, "%X", byte);
        line += ' ';
        line += text;
    }
    return line + kLineEnd;
}

std::vector<uint8_t> dccPacket(std::vector<uint8_t> bytes)
{
    uint8_t error = 0;
    // The error byte is the XOR of every byte so far: for 03 and 9F it is 03 ^ 9F = 9C.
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
    // Example: accessory 6 gives decoder 5 / 4 + 1 = 2 and pair 5 - 4 = 1. With position 1 the
    // bytes are 0x82 and 0xF8 + 2 + 1 = 0xFB, and the error byte is 0x82 ^ 0xFB = 0x79.
    int decoder = (accessory - 1) / kAccessoriesPerDecoder + 1;
    // The pair is (accessory - 1) % 4, computed as the remainder after the decoder's share.
    int pair = (accessory - 1) - kAccessoriesPerDecoder * (decoder - 1);
    return dccPacket({static_cast<uint8_t>(kAccessoryAddressMark + decoder),
                      static_cast<uint8_t>(kAccessoryInstruction + 2 * pair + position)});
}

// F0 is bit 4 and F1 to F4 bits 0 to 3, as in the group value.
uint8_t dccFunctionGroupOneByte(const FunctionStates& f)
{
    // The group value is at most 31, so adding it to 0x80 fills only bits 0 to 4; with F0 to F4
    // all on, the byte is 0x9F.
    return static_cast<uint8_t>(kGroupOneInstruction + functionGroup1Value(f));
}

uint8_t dccFunctionGroupTwoByte(const FunctionStates& f)
{
    // The group value is at most 15, so with F5 to F8 all on the byte is 0xBF.
    return static_cast<uint8_t>(kGroupTwoInstruction + functionGroup2Value(f));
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
    // Short form: address 3 with group byte 0x90 (F0 on) gives 03 90 93.
    if (address <= kDccLastShortAddress) return dccPacket({static_cast<uint8_t>(address), groupByte});
    // Long form: address 1000 gives 0xC0 + 3 = 0xC3, then 1000 % 256 = 0xE8, then the group byte.
    return dccPacket(
        {static_cast<uint8_t>(kLongAddressMark + address / 256), static_cast<uint8_t>(address % 256), groupByte});
}

bool isSprogLineLetter(uint8_t byte)
{
    return byte == kAddressLetter || byte == kForwardLetter || byte == kBackwardLetter || byte == kPacketLetter;
}

bool isSprogSignPosition(uint8_t byte)
{
    return byte == ' ' || byte == '-';
}

bool isSprogLineText(uint8_t byte)
{
    // Printable ASCII or CR only; LF is left out because it is the byte that ends a line
    // (kSprogLineLastByte).
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r';
}

std::string withoutSprogLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
}

namespace {

// The number after a line's letter: its sign position, then the digits.
std::optional<int> lineNumber(const std::string& text)
{
    // The space is optional when reading: " 12" and "12" both read as 12, and "-5" reads as -5.
    size_t start = text.starts_with(' ') ? 1 : 0;
    // Empty text, or more than six characters after the space, is refused; this also keeps the
    // text within what stoi can turn into an int.
    if (start == text.size() || text.size() - start > kLongestNumber) return std::nullopt;
    // stoi would skip leading whitespace and accept "+", so the first character must be a digit or
    // "-".
    if (text[start] != '-' && (text[start] < '0' || text[start] > '9')) return std::nullopt;
    try {
        size_t used = 0;
        int value = std::stoi(text.substr(start), &used);
        // Trailing characters, as in " 12x", make the whole line unreadable rather than reading
        // 12.
        if (used != text.size() - start) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// " 81 FC 7D": each byte after one space, upper-case hexadecimal, no leading zero.
std::optional<std::vector<uint8_t>> packetBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        // Each byte must follow exactly one space: a trailing space fails here, and a double space
        // fails through the empty item below.
        if (text[i] != ' ' || i + 1 == text.size()) return std::nullopt;
        size_t end = text.find(' ', i + 1);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(i + 1, end - i - 1);
        // Leading zeros are refused so that only %X output is accepted: "0A" is rejected, while
        // "A" and "0" are accepted.
        if (item.empty() || item.size() > 2 || (item.size() == 2 && item[0] == '0')) return std::nullopt;
        int value = 0;
        for (char c : item) {
            // A lower-case hex digit gives -1 and is refused, which matches the upper-case writer.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = 16 * value + digit;
        }
        bytes.push_back(static_cast<uint8_t>(value));
        i = end;
    }
    // At least two bytes are required, a data byte and the error byte; the error byte's value is
    // not checked here.
    if (bytes.size() < 2) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<SprogLineReading> readSprogLine(std::string_view line)
{
    using Kind = SprogLineReading::Kind;
    const std::string text = withoutSprogLineEnd(line);
    // An empty line, or one made only of CR and LF, reads as nothing.
    if (text.empty()) return std::nullopt;
    // Everything after the letter, including the space of its sign position, goes to the number or
    // packet parser.
    const std::string rest = text.substr(1);
    SprogLineReading reading;
    if (text[0] == kAddressLetter) {
        std::optional<int> value = lineNumber(rest);
        if (!value) return std::nullopt;
        reading.kind = Kind::Address;
        reading.address = *value;
    } else if (text[0] == kForwardLetter || text[0] == kBackwardLetter) {
        std::optional<int> value = lineNumber(rest);
        if (!value) return std::nullopt;
        reading.kind = Kind::Speed;
        reading.direction = text[0] == kForwardLetter ? 1 : 2;
        reading.speed = *value;
    } else if (text[0] == kPacketLetter) {
        std::optional<std::vector<uint8_t>> packet = packetBytes(rest);
        if (!packet) return std::nullopt;
        reading.kind = Kind::Packet;
        reading.packet = std::move(*packet);
    } else {
        return std::nullopt;
    }
    return reading;
}

DccPacketReading readDccPacket(std::span<const uint8_t> p)
{
    using Kind = DccPacketReading::Kind;
    DccPacketReading reading;
    // A packet shorter than two bytes stays Other, with errorOk false and no error byte computed.
    if (p.size() < 2) return reading;
    // The expected error byte is the XOR of every byte but the last. A mismatch sets errorOk to
    // false but does not stop the packet from being classified.
    for (size_t i = 0; i + 1 < p.size(); ++i) reading.errorByte ^= p[i];
    reading.errorOk = reading.errorByte == p.back();

    // An accessory address byte is 10AAAAAA with a decoder number other than 0, so 0x80 by itself
    // is not an accessory address.
    const bool accessoryAddress = (p[0] & ~kAddressBits) == kAccessoryAddressMark && (p[0] & kAddressBits) != 0;
    if (p.size() == 3 && accessoryAddress && (p[1] & kAccessoryInstruction) == kAccessoryInstruction) {
        reading.kind = Kind::Accessory;
        // The inverse of dccAccessoryPacket: 0x82 0xFB gives 4 * (2 - 1) + ((0xFB >> 1) & 3) + 1 =
        // 6, with position 0xFB & 1 = 1.
        reading.accessory = kAccessoriesPerDecoder * ((p[0] & kAddressBits) - 1) + ((p[1] >> 1) & 0x03) + 1;
        reading.position = p[1] & 0x01;
        return reading;
    }
    size_t group = 0;  // index of the function group byte
    // A three-byte packet whose first byte is below 128 has a short address.
    if (p.size() == 3 && p[0] < kShortAddressCount) {
        reading.address = p[0];
        group = 1;
    } else if (p.size() == 4 && p[0] >= kLongAddressMark) {  // the 14 address bits the system sends
        reading.address = 256 * (p[0] & kAddressBits) + p[1];
        group = 2;
    } else {
        // Any other length or address form stays Other, with the error check still filled in.
        return reading;
    }
    // A group byte that matches neither instruction leaves the kind Other, although the address is
    // already set.
    if ((p[group] & kGroupOneMarkBits) == kGroupOneInstruction) {
        reading.kind = Kind::FunctionGroup1;
        reading.groupValue = p[group] & kLastGroup1Value;
    } else if ((p[group] & kGroupTwoMarkBits) == kGroupTwoInstruction) {
        reading.kind = Kind::FunctionGroup2;
        reading.groupValue = p[group] & kLastGroup2Value;
    }
    return reading;
}

}  // namespace ferovia
