#pragma once
// A layout folder, a virtual clock, the in-process station and the run's
// environment, plus a decoder that turns the bytes written into the commands
// they carry.
#include <string>
#include <string_view>
#include <vector>

#include "PortLender.h"
#include "TestSupport.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "run/ItineraryRun.h"

namespace ferovia::test {

struct Step {
    int address = 3, direction = 1, speed = 0, duration = 5;
    int accessory = 0, position = 0, sound = 0;
    std::array<int, 9> f{};
    std::string line() const;
};

struct Command {
    enum Kind { Speed, Group1, Group2, Accessory } kind;
    int address;  // accessory number for Accessory
    int value;    // direction*1000+speed for Speed; the group value; position for Accessory
    double time;  // of the first byte
};

std::vector<Command> decodeCommands(const std::vector<WrittenByte>& bytes);
std::vector<Command> commandsOf(const std::vector<Command>& all, Command::Kind kind, int address);

class RunFixture {
public:
    // The station plays stationScript (station-sim's rules); its clock starts at 0.
    explicit RunFixture(std::string_view stationScript = "");

    void route(const std::string& name, const std::vector<Step>& steps) const;
    void itinerary(int number, const std::vector<std::string>& routes) const;
    void selection(const std::vector<int>& numbers) const;

    // Runs ItineraryRun on COM 4; returns the error text, or "" when it ran.
    std::string run();
    void pressEscapeAt(double time)
    {
        clock.at(time, [this] { escape.press(); });
    }
    // Bytes the station sends at that time, whatever the run has sent.
    void arriveAt(double time, std::vector<uint8_t> bytes) { station.sendAt(time, std::move(bytes)); }

    TempWorkingDir dir;
    VirtualClock clock{0.0};
    InProcessStation station;
    CaptionLog captions;
    RecordingSound sound{clock};
    EscapeLatch escape;
    PortLender ports{clock, station};
    RunEnvironment env;

    std::vector<Command> commands() const { return decodeCommands(station.written()); }
    // Every value a caption took, in order.
    std::vector<std::string> captionHistory(const std::string& control) const;
};

}  // namespace ferovia::test
