/*
 * Builds the one-line name that warnings, tooltips and the picture give a lane.
 */
#include "sim/Timeline.h"

namespace ferovia {

std::string laneName(const TimelineLane& lane)
{
    return "itinéraire " + std::to_string(lane.itinerary) + ", train " + std::to_string(lane.train) + " « " +
           lane.route + " »";
}

}  // namespace ferovia
