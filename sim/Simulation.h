#pragma once
// The dry run: the selected itineraries played by the run's own code on the
// virtual clock, against the simulated station inside the program, behind
// the line model. No port is opened, no file written, no sound played. The
// virtual clock reads 0 when the station port opens, so the first byte goes
// at 3 s, after the settle.
//
// Unless a station script is given, the station answers every wait on a
// detector n (1 to 8): detectorAfter seconds after the step began it sends
// the lone report of n's group with n at 1 (the group's other detectors as it
// last reported them), and 1 s later the same group with n back at 0
// (tools/DetectorAnswers.h). The timeline is written by sim/TimelineWriter.h,
// its warnings raised by the checks of sim/TimelineChecks.h.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "sim/Timeline.h"

namespace ferovia {

constexpr double kDefaultDetectorAfter = 5.0;
constexpr double kDefaultSimulationUntil = 3600.0;

struct SimulationOptions {
    std::vector<int16_t> itineraries;  // 1 to 10, in order; empty: the selection "f1.txt"
    double detectorAfter = kDefaultDetectorAfter;
    std::optional<std::filesystem::path> script;  // station-sim's rules, in place of the answers above
    double until = kDefaultSimulationUntil;       // the simulation ends there, trains running or not
};

// Plays the itineraries in the working folder. With trace, writes there the
// lines `ferovia run --trace` prints: captions "Name: text" when they change,
// "T envoyé : …", "T reçu : …", "Son: sound/N.wav". Throws UserError, before
// anything is played, for a faulty selection, itinerary, route or script, as
// the run reports them.
Timeline simulate(const SimulationOptions& options, std::ostream* trace);

// "Durée simulée : T s", then one line "Attention : …" per warning.
void printSimulationEnd(const Timeline& timeline, std::ostream& out);

}  // namespace ferovia
