#pragma once
// The simulated Arduino station, whatever carries its bytes: it logs every
// byte the program sends with its time and the command it completes, plays
// the script, and sends the codes due to the program. Time is read on the
// clock given, so the same rules run on the real clock (station-sim, over a
// pseudo-terminal) and on the virtual one (in-process: tests, the dry run).
// The "at" rules count from the station's boot, the opening of its port by a
// program when none held it: each boot starts them over. A station that
// cannot see its port opened boots when it starts.
//
// Log lines are "   2.500 text": seconds since the station's start, then what
// happened; a log stream in a failed state is left alone (nothing is
// formatted for it). Codes only go out while a program holds the port, as a real
// station's bytes are lost while no one listens.
//
// Like the real Arduino station, it restarts when a program opens its port
// (the opening raises DTR) and ignores every byte received during its boot,
// logging each as "démarrage : octet N ignoré".
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "tools/ScriptPlayer.h"
#include "tools/StationScript.h"
#include "tools/StationTrafficDecoder.h"

namespace ferovia {

// The boot of the real station, about 2 s (its boot loader's wait).
constexpr double kStationBootSeconds = 2.0;

struct SimulatedStationSettings {
    std::vector<ScriptRule> script;
    // False when the carrier cannot tell when programs open and close the
    // port: the station then sends at any time, as if one held it.
    bool seesPortOpenings = true;
    // How long the station boots after a program opens its port; 0 for none.
    double bootSeconds = kStationBootSeconds;
};

class SimulatedStation {
public:
    // Carries codes to the program; returns how many of them it took, fewer
    // when the program no longer reads.
    using Sender = std::function<std::size_t(std::span<const uint8_t> codes)>;

    // The station starts now on clock. clock, log and send must outlive the
    // station.
    SimulatedStation(SimulatedStationSettings settings, Clock& clock, std::ostream& log, Sender send);

    // A program opened the port: the "after open" rules start, and the "at"
    // rules when it boots the station.
    void portOpened();
    // A program closed the port; true when no program holds it any more
    // (codes the last one left unread are then the carrier's to drop).
    bool portClosed();
    bool programHasPort() const;

    // Bytes from the program, received now.
    void receive(std::span<const uint8_t> bytes);
    // Codes typed by the user: sent now.
    void sendTyped(std::span<const uint8_t> codes);

    // The clock time of the next script action, if one is waiting.
    std::optional<double> nextDue() const;
    // Plays the script actions due by now, in order. True once a rule has
    // ended the simulation.
    bool playDue();
    // Ends the simulation at the user's request.
    void stopRequested();
    // After its end the station is mute: it logs, plays and sends nothing.
    bool ended() const { return ended_; }

private:
    double elapsed() const;
    void logLine(double time, const std::string& text);
    void take(uint8_t byte, double now);
    void send(std::span<const uint8_t> codes, double now, const std::string& origin);
    void end(double now, const std::string& why);

    SimulatedStationSettings settings_;
    Clock& clock_;
    std::ostream& log_;
    Sender send_;
    double start_;
    StationTrafficDecoder decoder_;
    ScriptPlayer player_;
    int openCount_ = 0;
    double bootEnds_ = 0;  // elapsed time at which the current boot ends
    bool ended_ = false;
};

}  // namespace ferovia
