#pragma once
// Writes a dry run's timeline as the run goes. It watches the run (as its
// RunObserver), stands as its sound player (each sound noted, none played)
// and sees what crosses the station port it is given to watch. Each
// itinerary's trains become lanes with their steps, the turnout commands and
// sounds they gave, their loops back to step 1 and their end; the checks
// (sim/TimelineChecks.h) hear of each event and add their warnings.
//
// Times are read on the clock given, in seconds. The writer changes nothing
// but the timeline; it reads each itinerary file again for its route names,
// after the run has read and checked it (a file gone meanwhile throws the
// reader's UserError out of the run).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Sound.h"
#include "base/StationPort.h"
#include "run/ItineraryRun.h"
#include "run/TrainStepMachine.h"
#include "sim/Timeline.h"
#include "sim/TimelineChecks.h"

namespace ferovia {

class TimelineWriter : public RunObserver, public SoundPlayer {
public:
    // clock, checks and timeline must outlive the writer.
    TimelineWriter(Clock& clock, TimelineChecks& checks, Timeline& timeline);

    // Called each time a lane begins a step, once the checks have seen it:
    // the dry run's station answers the step's detector wait from here.
    void onStepBegan(std::function<void(const TimelineStep&)> listener) { stepBegan_ = std::move(listener); }

    // The station port the run will use, with the writer between: what the
    // run writes (turnout commands) and reads goes through unchanged. The
    // writer must outlive the port.
    std::unique_ptr<StationPort> watch(std::unique_ptr<StationPort> port);

    void itineraryStarting(int16_t number) override;
    void itineraryLoaded(const ItineraryState& state) override;
    void trainPassStarting(int slot) override;
    void passEnded(const ItineraryState& state) override;
    void itineraryEnded(const ItineraryState& state) override;

    // The run asks for a sound: noted in the lane of the train whose pass
    // asked for it, never played.
    void play(const std::filesystem::path& wav) override;

    // The end time came: the itinerary still running closes there, and the
    // checks hear of its lanes and of the selection's itineraries that did
    // not start.
    void cutAt(double time, const std::vector<int16_t>& selection);

private:
    class WatchedPort;

    // A write of the run to the station: each accessory request goes to the
    // checks, and becomes a turnout mark (slot 1 repeats its request on every
    // pass of the step: one mark).
    void written(std::span<const uint8_t> bytes);
    int laneOf(int slot) const { return firstLane_ + slot - 1; }
    int currentLane() const { return slot_ >= 1 && !closed_ ? laneOf(slot_) : -1; }
    void beginStep(int lane, const TrainSlot& slot, int index, double start);
    void endStep(int lane, double end);
    // What the train's slot shows after a pass, against what was last seen.
    void follow(int lane, const TrainSlot& slot);
    void closeItinerary(double time);

    Clock& clock_;
    TimelineChecks& checks_;
    Timeline& timeline_;
    std::function<void(const TimelineStep&)> stepBegan_;
    int16_t itinerary_ = 0;
    std::vector<std::string> names_;
    int started_ = 0;
    int firstLane_ = 0;
    bool closed_ = true;
    int slot_ = 0;
};

}  // namespace ferovia
