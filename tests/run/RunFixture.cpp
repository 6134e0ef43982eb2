/*
 * Gives run tests a working folder of route, itinerary and selection files, and an itinerary run
 * wired to a simulated clock, station, captions, sound and ports. It also decodes the bytes the
 * run wrote into commands. Tests write files through route, itinerary and selection, call run, and
 * then read what happened from captionHistory, or from decodeCommands narrowed by commandsOf.
 */
#include "RunFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <utility>

#include "base/DataFiles.h"
#include "base/Errors.h"
#include "link/ArduinoStation.h"
#include "link/XpressNet.h"
#include "run/RouteFiles.h"
#include "tools/StationScript.h"

namespace ferovia::test {

// Writes the values in file order, with the function values between speed and duration and sound
// last, and ends with CRLF like the route files.
std::string Step::line() const
{
    std::string s = std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed);
    for (int v : f) s += "," + std::to_string(v);
    s += "," + std::to_string(duration) + "," + std::to_string(accessory) + "," + std::to_string(position) + "," +
         std::to_string(sound) + "\r\n";
    return s;
}

namespace {

// The station command at the front of the bytes, and how many bytes it takes.
std::optional<std::pair<Command, std::size_t>> leadingCommand(std::span<const uint8_t> bytes, double time)
{
    // An XpressNet frame must be complete and must be an accessory request, otherwise the result
    // is nullopt. The caller must pass at least one byte.
    if (bytes[0] == kXpressNetFirst) {
        if (bytes.size() <= kXpressNetHeaderIndex) return std::nullopt;
        std::size_t length = xpressNetFrameLength(bytes[kXpressNetHeaderIndex]);
        if (length > bytes.size()) return std::nullopt;
        std::optional<XpressNetMessage> message = decodeXpressNetFrame(bytes.first(length));
        std::optional<AccessoryRequest> request = message ? accessoryRequestOf(*message) : std::nullopt;
        if (!request) return std::nullopt;
        return std::pair{Command{Command::Accessory, request->accessory, request->position, time}, length};
    }
    // Arduino commands are read from ever longer prefixes: Started asks for one more byte,
    // NoCommand ends the search, and the first complete command gives its length n.
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        ArduinoCommandReading reading = readArduinoCommand(bytes.first(n));
        if (reading.progress == ArduinoCommandReading::Progress::Started) continue;
        if (reading.progress == ArduinoCommandReading::Progress::NoCommand) break;
        const ArduinoCommand& c = reading.command;
        switch (c.kind) {
            case ArduinoCommand::Kind::Speed:
                // Direction and speed share one value, so direction 1 with speed 8 gives 1008.
                return std::pair{Command{Command::Speed, c.address, c.direction * 1000 + c.speed, time}, n};
            case ArduinoCommand::Kind::FunctionGroup1:
                return std::pair{Command{Command::Group1, c.address, c.groupValue, time}, n};
            case ArduinoCommand::Kind::FunctionGroup2:
                return std::pair{Command{Command::Group2, c.address, c.groupValue, time}, n};
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<Command> decodeCommands(const std::vector<WrittenByte>& bytes)
{
    std::vector<uint8_t> values;
    for (const WrittenByte& b : bytes) values.push_back(b.value);
    std::vector<Command> out;
    for (std::size_t i = 0; i < values.size();) {
        std::span<const uint8_t> rest(values.data() + i, values.size() - i);
        // Each command takes the time of its first byte.
        if (std::optional<std::pair<Command, std::size_t>> command = leadingCommand(rest, bytes[i].time)) {
            out.push_back(command->first);
            i += command->second;
        } else {
            // An undecodable byte fails the test but only that byte is skipped, so decoding
            // resumes at the next one.
            ADD_FAILURE() << "undecodable byte " << int(values[i]) << " at " << bytes[i].time;
            ++i;
        }
    }
    return out;
}

std::vector<Command> commandsOf(const std::vector<Command>& all, Command::Kind kind, int address)
{
    std::vector<Command> out;
    for (const Command& c : all) {
        if (c.kind == kind && c.address == address) out.push_back(c);
    }
    return out;
}

// The station runs the script parsed under the name station; env is given the clock twice and
// opens its ports through ports.
RunFixture::RunFixture(std::string_view stationScript)
    : station(clock, {parseStationScript(stationScript, "station")}), env{clock, clock,  captions,
                                                                          sound, escape, ports.opener()}
{
}

void RunFixture::route(const std::string& name, const std::vector<Step>& steps) const
{
    std::string text;
    for (const Step& s : steps) text += s.line();
    dir.write(routeFilePath(name), text);
}

void RunFixture::itinerary(int number, const std::vector<std::string>& routes) const
{
    std::string text;
    // Each route name is written in double quotes on its own CRLF line.
    for (const auto& r : routes) text += "\"" + r + "\"\r\n";
    dir.write(itineraryFileName(number), text);
}

void RunFixture::selection(const std::vector<int>& numbers) const
{
    std::string text;
    for (int n : numbers) text += std::to_string(n) + "\r\n";
    dir.write(kSelectionListFile, text);
}

std::string RunFixture::run()
{
    try {
        // A UserError ends the run and its message is returned; an empty string means the run
        // finished, and any other exception reaches the test.
        ItineraryRun(4, env);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

std::vector<std::string> RunFixture::captionHistory(const std::string& control) const
{
    std::vector<std::string> out;
    std::string prefix = control + ": ";
    for (const auto& change : captions.changes()) {
        // Captions are recorded as control, colon, text; rfind at 0 keeps only the changes that
        // start with the prefix, and the prefix is then cut off.
        if (change.rfind(prefix, 0) == 0) out.push_back(change.substr(prefix.size()));
    }
    return out;
}

}  // namespace ferovia::test
