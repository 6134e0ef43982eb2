#pragma once
// The per-train logic of an itinerary run: one train pass of a slot shows its
// step, plays the step's sound, sends what changed, and moves the train on
// when the step's time is up, its detector reports a train, or it loops.
#include <array>
#include <cstdint>

#include "base/LabelNames.h"
#include "base/Sound.h"
#include "link/ArduinoStation.h"
#include "link/StationLink.h"
#include "run/RouteFiles.h"

namespace ferovia {

constexpr int kTrainSlots = 4;
constexpr double kSpeedKeepAlive = 30.0;
constexpr int kAlarmSeconds = 100;

struct TrainSlot {
    RouteFile Route;  // Steps and StepCount
    int16_t StepIndex = 1;
    double StepStart = 0;
    int16_t Finished = 0;
    int LastSpeedSum = 0;  // sums never wrap: computed in int
    double LastSpeedTime = 0;
    int LastGroup1Sum = 0;
    int LastGroup2Sum = 0;
    int LastAccessorySum = 0;
    int16_t Elapsed = 0;
    // Slot 1: the current step's accessory request has gone out once; its
    // repeats wait for the line to be free. Cleared whenever the index moves.
    bool AccessoryRequested = false;
};

// Everything one itinerary owns; created afresh, zeroed, for each itinerary.
struct ItineraryState {
    std::array<TrainSlot, kTrainSlots + 1> Slots{};  // 1 to 4
    int16_t RouteCount = 0;
    int16_t FinishedCount = 0;
    int16_t LastStationCode = 0;
    DetectorTable Detectors{};
    int16_t SoundPlayed = 0;
    int16_t AlarmRaised = 0;
};

class DrivenLocomotives;

struct TrainContext {
    StationLink& link;
    SoundPlayer& sound;
    DrivenLocomotives* driven = nullptr;  // told of every speed command, when given
};

// One train pass of slot 1 to 4. Once the link's emergency stop request is
// pressed, the pass starts no command (speed, function group or accessory):
// it ends there, after the command under way, and leaves the step as it is.
void TrainPass(int slot, ItineraryState& state, TrainContext& context);

// The labels of a slot's column of the main window's train panel.
using SlotLabels = mainLabels::TrainLabels;
const SlotLabels& slotLabels(int slot);

}  // namespace ferovia
