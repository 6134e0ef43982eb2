#pragma once
// Plays a station script against what happens on the line: which codes are
// due to be sent, and when. Pure: times are seconds on the caller's clock,
// given by the caller, so the rules are tested without waiting. The "at"
// rules count from the station's boot (booted): none is due before it.
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/StationScript.h"

namespace ferovia {

struct ScriptAction {
    double due = 0;
    std::vector<uint8_t> send;
    bool exit = false;
    int line = 0;           // of the rule in the script
    bool fromBoot = false;  // an "at" rule's action
};

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptRule> rules);

    // A byte from the PC at time now: every "after" rule whose bytes have just
    // been received in a row schedules its action (wait seconds later).
    void received(uint8_t byte, double now);
    // The station booted at time now: the "at" rules start over from now,
    // those still waiting from an earlier boot are dropped (the station's
    // program restarts).
    void booted(double now);
    // A program opened the port at time now.
    void portOpened(double now);

    // When the next action is due, if any is waiting.
    std::optional<double> nextDue() const;
    // Removes and returns the actions due at or before now, earliest first
    // (in script order when due together).
    std::vector<ScriptAction> takeDue(double now);

private:
    void schedule(const ScriptRule& rule, double due);

    std::vector<ScriptRule> rules_;
    std::vector<ScriptAction> waiting_;  // kept sorted by due time, stable
    std::vector<uint8_t> history_;       // the last bytes received, as many as the longest rule needs
    size_t longest_ = 0;
};

}  // namespace ferovia
