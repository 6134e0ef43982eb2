#pragma once
// What a dry run of itineraries did, kept for the summary and the picture:
// one lane per train of each itinerary, with its steps in time, the turnout
// commands and sounds it gave, its loops back to step 1, and the warnings.
// Times are seconds on the virtual clock, 0 when the station port opened.
#include <optional>
#include <string>
#include <vector>

#include "run/RouteFiles.h"

namespace ferovia {

struct TimelineStep {
    int index = 0;  // in the route, from 1
    RouteStep fields;
    double start = 0;
    double end = 0;
};

// The detector a step waits on (1 to 10), or 0 when it does not wait on one.
inline int detectorWaitedOn(const RouteStep& step)
{
    return step.DurationCode >= kFirstDetectorCode && step.DurationCode <= kLastDetectorCode
               ? step.DurationCode - kLoopCode
               : 0;
}

struct TurnoutMark {
    double time = 0;
    int accessory = 0;
    int position = 0;
};

struct SoundMark {
    double time = 0;
    std::string file;  // as the run names it: "sound/3.wav", "alarm.wav"
    bool alarm = false;
};

struct TimelineLane {
    int itinerary = 0;  // 1 to 10
    int train = 0;      // its slot, 1 to 4
    std::string route;  // the route's name in the itinerary file
    double start = 0;
    double end = 0;
    std::optional<double> finishedAt;  // when the run counted the train as finished
    std::vector<TimelineStep> steps;
    std::vector<TurnoutMark> turnouts;  // a request repeated within one step is kept once
    std::vector<SoundMark> sounds;
    std::vector<double> loopBacks;  // when the train went back to step 1
};

struct TimelineWarning {
    double time = 0;
    std::string text;  // without the "Attention : " of the summary
    int lane = -1;     // index in Timeline::lanes, -1 when it concerns no one lane
};

struct Timeline {
    std::vector<TimelineLane> lanes;
    std::vector<TimelineWarning> warnings;  // in time order
    double duration = 0;                    // from the port's opening to its closing
};

// "itinéraire 1, train 2 « navette sud »".
std::string laneName(const TimelineLane& lane);

}  // namespace ferovia
