/*
 * Records a dry run into a Timeline as it happens: each itinerary appends one lane per train, and
 * each lane gets its steps, turnout commands, sounds, loops back and finish time, while every
 * event is also passed to the TimelineChecks. The expected order of calls is itineraryStarting,
 * itineraryLoaded, then trainPassStarting and passEnded per pass, then itineraryEnded or cutAt.
 * WatchedPort wraps the station port so that turnout commands are taken from the XpressNet bytes
 * actually written. The itinerary's lanes are those from firstLane_ to the end, and closed_ keeps
 * them from being closed twice.
 */
#include "sim/TimelineWriter.h"

#include <algorithm>
#include <optional>

#include "base/DataFiles.h"
#include "link/XpressNet.h"
#include "run/RouteFiles.h"

namespace ferovia {

// Between the run and the station: shows the writer what each write carried
// and what each read took.
class TimelineWriter::WatchedPort : public StationPort {
public:
    WatchedPort(std::unique_ptr<StationPort> port, TimelineWriter& writer) : port_(std::move(port)), writer_(writer) {}
    void write(std::span<const uint8_t> bytes) override
    {
        // The write goes out before it is recorded, so a write that throws leaves no turnout mark.
        port_->write(bytes);
        writer_.written(bytes);
    }
    std::vector<uint8_t> readAll() override
    {
        std::vector<uint8_t> bytes = port_->readAll();
        Timeline& timeline = writer_.timeline_;
        // Once the itinerary is closed the checks get the whole lane count; while it runs they get
        // the index of its first lane.
        int running = writer_.closed_ ? static_cast<int>(timeline.lanes.size()) : writer_.firstLane_;
        writer_.checks_.stationRead(timeline, running, bytes, writer_.clock_.now());
        return bytes;
    }
    void checkLine() override { port_->checkLine(); }
    bool outputPending() override { return port_->outputPending(); }

private:
    std::unique_ptr<StationPort> port_;
    TimelineWriter& writer_;
};

TimelineWriter::TimelineWriter(Clock& clock, TimelineChecks& checks, Timeline& timeline)
    : clock_(clock), checks_(checks), timeline_(timeline)
{
}

std::unique_ptr<StationPort> TimelineWriter::watch(std::unique_ptr<StationPort> port)
{
    return std::make_unique<WatchedPort>(std::move(port), *this);
}

void TimelineWriter::itineraryStarting(int16_t number)
{
    itinerary_ = number;
    // The names read here label the lanes made by itineraryLoaded, so this call must come first.
    names_ = readItineraryFile(itineraryFileName(number));
    ++started_;
}

void TimelineWriter::itineraryLoaded(const ItineraryState& state)
{
    // Lanes are only appended: with 3 lanes already and RouteCount 2, this itinerary owns lanes 3
    // and 4.
    firstLane_ = static_cast<int>(timeline_.lanes.size());
    for (int k = 1; k <= state.RouteCount; ++k) {
        TimelineLane lane;
        lane.itinerary = itinerary_;
        lane.train = k;
        // A route without a name in the file gets an empty one.
        lane.route = k <= static_cast<int>(names_.size()) ? names_[k - 1] : "";
        lane.start = clock_.now();
        timeline_.lanes.push_back(std::move(lane));
        const TrainSlot& slot = state.Slots[k];
        beginStep(laneOf(k), slot, slot.StepIndex, slot.StepStart);
    }
}

void TimelineWriter::trainPassStarting(int slot)
{
    slot_ = slot;
}

void TimelineWriter::passEnded(const ItineraryState& state)
{
    for (int k = 1; k <= state.RouteCount; ++k) follow(laneOf(k), state.Slots[k]);
    slot_ = 0;
}

void TimelineWriter::itineraryEnded(const ItineraryState&)
{
    closeItinerary(clock_.now());
}

void TimelineWriter::cutAt(double time, const std::vector<int16_t>& selection)
{
    // Nothing to close when this itinerary added no lanes or was already closed; endReached is
    // still called.
    bool running = firstLane_ < static_cast<int>(timeline_.lanes.size()) && !closed_;
    if (running) {
        for (int lane = firstLane_; lane < static_cast<int>(timeline_.lanes.size()); ++lane) {
            checks_.laneCut(timeline_, lane, time);
        }
        closeItinerary(time);
    }
    checks_.endReached(timeline_, selection, started_, time);
}

void TimelineWriter::play(const std::filesystem::path& wav)
{
    int lane = currentLane();
    if (lane < 0) return;
    std::string file = wav.generic_string();
    timeline_.lanes[lane].sounds.push_back({clock_.now(), file, file == kAlarmSound});
    checks_.soundPlayed(timeline_, lane);
}

void TimelineWriter::written(std::span<const uint8_t> bytes)
{
    // Only frames starting with the two XpressNet bytes are decoded; anything that is not an
    // accessory request is ignored.
    if (bytes.size() < 2 || bytes[0] != kXpressNetFirst || bytes[1] != kXpressNetSecond) return;
    std::optional<XpressNetMessage> message = decodeXpressNetFrame(bytes);
    std::optional<AccessoryRequest> request = message ? accessoryRequestOf(*message) : std::nullopt;
    int lane = currentLane();
    if (!request || lane < 0) return;
    const TurnoutMark mark{clock_.now(), request->accessory, request->position};
    checks_.turnoutRequested(timeline_, lane, mark);
    TimelineLane& l = timeline_.lanes[lane];
    // A command repeating the last mark's accessory and position since the current step began is
    // kept once: the checks still see each one, the lane only the first.
    double stepStart = l.steps.empty() ? l.start : l.steps.back().start;
    if (!l.turnouts.empty() && l.turnouts.back().accessory == mark.accessory &&
        l.turnouts.back().position == mark.position && l.turnouts.back().time >= stepStart) {
        return;
    }
    l.turnouts.push_back(mark);
}

void TimelineWriter::beginStep(int lane, const TrainSlot& slot, int index, double start)
{
    // Reset even when the index is out of range and no step is added.
    closed_ = false;
    TimelineLane& l = timeline_.lanes[lane];
    if (index < 1 || index > slot.Route.StepCount) return;
    // The end starts equal to the start and is moved by endStep when the step is left.
    l.steps.push_back({index, slot.Route.Steps[index], start, start});
    checks_.stepBegan(timeline_, lane);
    if (stepBegan_) stepBegan_(timeline_.lanes[lane].steps.back());
}

void TimelineWriter::endStep(int lane, double end)
{
    TimelineLane& l = timeline_.lanes[lane];
    // max keeps an end earlier than the start from giving a negative length.
    if (!l.steps.empty()) l.steps.back().end = std::max(l.steps.back().start, end);
}

void TimelineWriter::follow(int lane, const TrainSlot& slot)
{
    TimelineLane& l = timeline_.lanes[lane];
    if (l.finishedAt) return;
    const TimelineStep* current = l.steps.empty() ? nullptr : &l.steps.back();
    // A step counts as new when its index changes or when the same index restarts at another time.
    bool moved = !current || slot.StepIndex != current->index || slot.StepStart != current->start;
    if (moved) {
        if (current) {
            endStep(lane, slot.StepStart);
            // Back to step 1, or round again on a route of one step and its loop.
            if (slot.StepIndex <= current->index && slot.StepIndex <= slot.Route.StepCount) {
                l.loopBacks.push_back(slot.StepStart);
                checks_.loopedBack(timeline_, lane);
            }
        }
        beginStep(lane, slot, slot.StepIndex, slot.StepStart);
    } else if (slot.Finished == 0 && current && isLoopCode(current->fields.DurationCode) && l.loopBacks.empty()) {
        // Step 1 holds the loop: the train goes back to it on every pass
        // without moving; told once, at its first pass.
        l.loopBacks.push_back(clock_.now());
        checks_.loopedBack(timeline_, lane);
    }
    // After this, follow returns at once for this lane, so the finish time is set only once.
    if (slot.Finished != 0) l.finishedAt = slot.StepStart;
}

void TimelineWriter::closeItinerary(double time)
{
    // Makes a cutAt after itineraryEnded harmless.
    if (closed_) return;
    for (int lane = firstLane_; lane < static_cast<int>(timeline_.lanes.size()); ++lane) {
        endStep(lane, time);
        timeline_.lanes[lane].end = time;
    }
    checks_.itineraryClosed(timeline_, firstLane_);
    closed_ = true;
}

}  // namespace ferovia
