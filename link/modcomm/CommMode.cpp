/*
 * Turns a serial mode text into a CommMode holding only the settings it names. The text is
 * lowercased, trimmed and freed of a leading port name, then read as key=value items if it holds
 * '=' anywhere, else as the comma-separated short form. Each value goes through a reader that sets
 * one field or returns false, and any false makes the whole parse give nothing.
 */
#include "link/modcomm/CommMode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace ferovia::modCOMM {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trimmed(std::string_view text)
{
    // Only spaces and tabs count; other whitespace stays part of the value and makes it
    // unreadable.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// "com3:" or "com3 " at the start names the port; the mode call ignores it.
std::string_view withoutPortName(std::string_view text)
{
    // Needs "com" and at least one digit; the text is already lowercased, so "COM3" matches.
    if (text.size() < 4 || text.substr(0, 3) != "com" || !std::isdigit(static_cast<unsigned char>(text[3]))) {
        return text;
    }
    std::size_t end = 3;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // "com3:9600" drops through the colon; "com3 9600" keeps the space for the caller to trim, and
    // "com3" alone leaves an empty mode. Anything else after the digits, as in "com3x", means no
    // port name.
    if (end < text.size() && text[end] == ':') return text.substr(end + 1);
    if (end == text.size() || text[end] == ' ') return text.substr(end);
    return text;
}

// The mode call's two-digit abbreviations of the old speeds.
uint32_t unabbreviated(uint32_t baud)
{
    // Values not listed pass unchanged, so 19 becomes 19200 while 1200 stays 1200.
    switch (baud) {
        case 11:
            return 110;
        case 15:
            return 150;
        case 30:
            return 300;
        case 60:
            return 600;
        case 12:
            return 1200;
        case 24:
            return 2400;
        case 48:
            return 4800;
        case 96:
            return 9600;
        case 19:
            return 19200;
        default:
            return baud;
    }
}

bool readBaud(std::string_view value, CommMode& mode)
{
    uint32_t baud = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), baud);
    // The whole value must be digits with no sign; 0 is refused and a value too big for 32 bits
    // fails as out of range.
    if (error != std::errc() || end != value.data() + value.size() || baud == 0) return false;
    mode.baud = unabbreviated(baud);
    return true;
}

bool readParity(std::string_view value, CommMode& mode)
{
    if (value.size() != 1 || std::string_view("neoms").find(value[0]) == std::string_view::npos) return false;
    mode.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    return true;
}

bool readDataBits(std::string_view value, CommMode& mode)
{
    if (value.size() != 1 || value[0] < '5' || value[0] > '8') return false;
    mode.dataBits = value[0] - '0';
    return true;
}

bool readStopBits(std::string_view value, CommMode& mode)
{
    if (value == "1") {
        mode.stopBits = StopBits::One;
    } else if (value == "1.5") {
        mode.stopBits = StopBits::OneAndHalf;
    } else if (value == "2") {
        mode.stopBits = StopBits::Two;
    } else {
        return false;
    }
    return true;
}

bool readOnOff(std::string_view value, std::optional<bool>& setting)
{
    if (value == "on") {
        setting = true;
    } else if (value == "off") {
        setting = false;
    } else {
        return false;
    }
    return true;
}

bool readLineControl(std::string_view value, std::optional<LineControl>& setting, bool toggles)
{
    if (value == "on") {
        setting = LineControl::On;
    } else if (value == "off") {
        setting = LineControl::Off;
    } else if (value == "hs") {
        setting = LineControl::Handshake;
    } else if (toggles && value == "tg") {
        setting = LineControl::Toggle;
    } else {
        return false;
    }
    return true;
}

// The fifth item of the short form: the flow controls it stands for.
bool readHandshake(std::string_view value, CommMode& mode)
{
    // An empty value means no handshake and still sets all five flow fields; "x" gives xon on,
    // octs and odsr off, dtr and rts on.
    const bool xon = value == "x";
    const bool hardware = value == "p";
    if (!value.empty() && !xon && !hardware) return false;
    mode.xon = xon;
    mode.octs = hardware;
    mode.odsr = hardware;
    mode.dtr = hardware ? LineControl::Handshake : LineControl::On;
    mode.rts = hardware ? LineControl::Handshake : LineControl::On;
    return true;
}

// 110 baud goes with 2 stop bits, as in the mode command, unless told otherwise.
void completeStopBits(CommMode& mode)
{
    // baud=110 stop=1 keeps one stop bit; 110 alone gets two.
    if (mode.baud == 110u && !mode.stopBits) mode.stopBits = StopBits::Two;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        // No separator gives one item; "a,,b" gives three with an empty middle, and a trailing
        // separator adds a last empty item.
        std::size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return items;
        start = end + 1;
    }
}

std::optional<CommMode> parseItems(std::string_view text)
{
    CommMode mode;
    bool any = false;
    for (std::string_view item : split(text, ' ')) {
        if (item.empty()) continue;
        std::size_t equals = item.find('=');
        // An item without '=', as in "baud=9600 n", fails the text, as does an unknown key, since
        // read then stays false.
        if (equals == std::string_view::npos) return std::nullopt;
        std::string_view key = item.substr(0, equals);
        std::string_view value = item.substr(equals + 1);
        bool read = false;
        if (key == "baud") {
            read = readBaud(value, mode);
        } else if (key == "parity") {
            read = readParity(value, mode);
        } else if (key == "data") {
            read = readDataBits(value, mode);
        } else if (key == "stop") {
            read = readStopBits(value, mode);
        } else if (key == "xon") {
            read = readOnOff(value, mode.xon);
        } else if (key == "octs") {
            read = readOnOff(value, mode.octs);
        } else if (key == "odsr") {
            read = readOnOff(value, mode.odsr);
        } else if (key == "idsr") {
            read = readOnOff(value, mode.idsr);
        } else if (key == "to") {
            read = readOnOff(value, mode.infiniteTimeout);
        } else if (key == "dtr") {
            read = readLineControl(value, mode.dtr, false);
        } else if (key == "rts") {
            read = readLineControl(value, mode.rts, true);
        }
        if (!read) return std::nullopt;
        any = true;
    }
    // A text of nothing but spaces gives nothing rather than an empty mode.
    if (!any) return std::nullopt;
    completeStopBits(mode);
    return mode;
}

std::optional<CommMode> parseShortForm(std::string_view text)
{
    std::vector<std::string_view> items = split(text, ',');
    // Fewer than five items are allowed: "9600,n" names speed and parity only.
    if (items.size() > 5) return std::nullopt;
    // The item's position alone picks its reader, so the i-th item goes to the i-th entry.
    bool (*const readers[])(std::string_view, CommMode&) = {readBaud, readParity, readDataBits, readStopBits,
                                                            readHandshake};
    CommMode mode;
    bool any = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items are trimmed, so "9600, n, 8" reads like "9600,n,8"; an empty item leaves its
        // setting unset.
        std::string_view item = trimmed(items[i]);
        if (item.empty()) continue;
        if (!readers[i](item, mode)) return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    // Without a fifth item xon is still unset, so the no-handshake values are filled in; a fifth
    // item has already set xon through readHandshake.
    if (!mode.xon) readHandshake("", mode);
    completeStopBits(mode);
    return mode;
}

}  // namespace

std::optional<CommMode> parseCommMode(std::string_view text)
{
    std::string folded = lower(text);
    std::string_view mode = trimmed(withoutPortName(trimmed(folded)));
    // One '=' anywhere picks the item form, so a mixed text like "9600 parity=n" fails on its
    // first item instead of being read by position.
    if (mode.find('=') != std::string_view::npos) return parseItems(mode);
    return parseShortForm(mode);
}

}  // namespace ferovia::modCOMM
