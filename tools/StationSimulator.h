#pragma once
// The simulated Arduino station on a pseudo-terminal linked as COM n, so the
// program (or any serial tool) opens it as it would the real station.
//
// The station itself (its log, its script, when codes may go) is a
// SimulatedStation on the real clock; this class carries its bytes, tells it
// when programs open and close the port, and sends the codes typed on the
// input. What a program left unread when it closed the port is dropped, and
// the port is given back whole when its last program lets go of it, even by
// dying (killed, it could not take back its exclusive hold): the next program
// opens it as the first did, without a restart of the station.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/SteadyClock.h"
#include "tools/PseudoTerminal.h"
#include "tools/SimulatedStation.h"
#include "tools/StationScript.h"

namespace ferovia {

class StationSimulator {
public:
    // Opens the pseudo-terminal and links it as COM comNumber in
    // comPortLinkFolder(), creating the folder. An existing entry there is
    // replaced only when it is a link to a pseudo-terminal that is gone;
    // anything else is refused with a UserError. inputFd (-1 for none) gives
    // the typed codes; log gets the traffic, errors the refused input lines.
    // Whether the station sees programs open the port is found here, whatever
    // settings say.
    StationSimulator(int comNumber, SimulatedStationSettings settings, std::ostream& log, std::ostream& errors,
                     int inputFd);
    // Removes the link when it still points to this station's device.
    ~StationSimulator();
    StationSimulator(const StationSimulator&) = delete;
    StationSimulator& operator=(const StationSimulator&) = delete;

    const std::filesystem::path& link() const { return terminal_.link(); }
    const std::filesystem::path& device() const { return terminal_.path(); }

    // Runs until a script rule ends it (true) or stop() is called (false).
    bool run();
    // Ends run() soon. Safe from a signal handler and from another thread.
    void stop();

private:
    void readLine();
    void readPortEvents();
    void readInput();
    void takeInputLine(const std::string& line);
    size_t sendToProgram(std::span<const uint8_t> codes);

    std::ostream& errors_;
    int inputFd_;
    // Its port side is held open, so that a program closing it does not hang the line up.
    PseudoTerminal terminal_;
    int watchFd_ = -1;  // inotify on the device: programs opening and closing it; -1 when unavailable
    int wakeFds_[2] = {-1, -1};

    SteadyClock clock_;
    std::unique_ptr<SimulatedStation> station_;
    std::string inputBuffer_;
    double lineQuietUntil_ = 0;  // after a hang-up of the line, when to look at it again
};

}  // namespace ferovia
