#include "sim/Simulation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "base/Captions.h"
#include "base/DataFiles.h"
#include "base/EscapeKey.h"
#include "base/PrintedCaptions.h"
#include "base/TracedSound.h"
#include "base/TracingStationPort.h"
#include "base/VirtualClock.h"
#include "link/ArduinoStation.h"
#include "link/XpressNet.h"
#include "run/ItineraryRun.h"
#include "run/TrainStepMachine.h"
#include "tools/InProcessStation.h"
#include "tools/StationScript.h"

namespace ferovia {

namespace {

std::string seconds(double t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

// Thrown by the clock when the simulation reaches its end time.
struct UntilReached {};

// The run's clock and pump: the virtual clock, up to the end time.
class SimulationClock : public Clock, public EventPump {
public:
    SimulationClock(VirtualClock& clock, double until) : clock_(clock), until_(until) {}
    double now() override { return clock_.now(); }
    double timeOfDay() override { return clock_.timeOfDay(); }
    void yield() override { clock_.yield(); }
    void waitUntil(double deadline, bool letEventsRun) override
    {
        if (deadline > until_) {
            clock_.advanceTo(until_);
            throw UntilReached{};
        }
        clock_.waitUntil(deadline, letEventsRun);
    }
    void idle(double maxSeconds) override
    {
        clock_.idle(std::min(maxSeconds, std::max(0.0, until_ - clock_.now())));
        if (clock_.now() >= until_) throw UntilReached{};
    }

private:
    VirtualClock& clock_;
    double until_;
};

class NeverPressed : public EscapeKey {
public:
    bool pressedSinceLastQuery() override { return false; }
};

class Recorder;

// Between the run and the station: tells the recorder what each write carried.
class RecordingPort : public StationPort {
public:
    RecordingPort(std::unique_ptr<StationPort> port, Recorder& recorder) : port_(std::move(port)), recorder_(recorder)
    {
    }
    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
    bool outputPending() override { return port_->outputPending(); }

private:
    std::unique_ptr<StationPort> port_;
    Recorder& recorder_;
};

// Watches the run and builds the timeline; also the sound player of the run
// and, without a script, the one who answers detector waits.
class Recorder : public RunObserver, public SoundPlayer {
public:
    Recorder(VirtualClock& clock, InProcessStation& station, const SimulationOptions& options, Timeline& timeline)
        : clock_(clock), station_(station), options_(options), timeline_(timeline)
    {
        if (!options_.script) station_.onCodesRead([this] { codesRead(); });
    }

    void itineraryStarting(int16_t number) override
    {
        itinerary_ = number;
        names_ = readItineraryFile(itineraryFileName(number));
        ++started_;
    }

    void itineraryLoaded(const ItineraryState& state) override
    {
        firstLane_ = static_cast<int>(timeline_.lanes.size());
        for (int k = 1; k <= state.RouteCount; ++k) {
            TimelineLane lane;
            lane.itinerary = itinerary_;
            lane.train = k;
            lane.route = k <= static_cast<int>(names_.size()) ? names_[k - 1] : "";
            lane.start = clock_.now();
            timeline_.lanes.push_back(std::move(lane));
            tracks_.push_back({});
            const TrainSlot& slot = state.Slots[k];
            beginStep(laneOf(k), slot, slot.StepIndex, slot.StepStart);
        }
    }

    void trainPassStarting(int slot) override { slot_ = slot; }

    void passEnded(const ItineraryState& state) override
    {
        for (int k = 1; k <= state.RouteCount; ++k) follow(laneOf(k), state.Slots[k]);
        slot_ = 0;
    }

    void itineraryEnded(const ItineraryState&) override { closeItinerary(clock_.now()); }

    // The end time came while an itinerary ran: what had not finished.
    void cutAt(double time, const std::vector<int16_t>& selection)
    {
        bool running = firstLane_ < static_cast<int>(timeline_.lanes.size()) && !closed_;
        if (running) {
            for (int lane = firstLane_; lane < static_cast<int>(timeline_.lanes.size()); ++lane) {
                const TimelineLane& l = timeline_.lanes[lane];
                if (l.finishedAt) continue;
                const TimelineStep* step = l.steps.empty() ? nullptr : &l.steps.back();
                std::string where = step ? " (étape " + std::to_string(step->index) + ")" : "";
                warn(time, lane, "la simulation s'arrête (--until) : " + laneName(l) + " n'a pas fini" + where + ".");
                int detector = step ? detectorWaitedOn(step->fields) : 0;
                if (detector < 1 || detector > 8) continue;
                std::string waiting = laneName(l) + ", étape " + std::to_string(step->index) +
                                      " : attente du détecteur " + std::to_string(detector);
                auto lost = reportLost_.find(detector);
                if (lost != reportLost_.end() && lost->second >= step->start) {
                    warn(lost->second, lane,
                         waiting +
                             " sans fin : son compte rendu est arrivé avec d'autres octets, et la marche ne "
                             "prend qu'un octet arrivé seul.");
                } else if (options_.script) {
                    warn(step->start, lane, waiting + ", que le script ne signale jamais.");
                }
            }
            closeItinerary(time);
        }
        int counted = 0;
        for (int16_t number : selection) {
            if (number < 1 || number > 10) continue;
            if (++counted <= started_) continue;
            warn(time, -1,
                 "la simulation s'arrête (--until) : l'itinéraire " + std::to_string(number) + " n'a pas commencé.");
        }
    }

    // The run asks for a sound: noted, never played.
    void play(const std::filesystem::path& wav) override
    {
        int lane = currentLane();
        if (lane < 0) return;
        TimelineLane& l = timeline_.lanes[lane];
        std::string file = wav.generic_string();
        bool alarm = file == kAlarmSound;
        double now = clock_.now();
        l.sounds.push_back({now, file, alarm});
        int step = l.steps.empty() ? 0 : l.steps.back().index;
        if (alarm && alarmsWarned_.insert({lane, step}).second) {
            warn(now, lane,
                 laneName(l) + ", étape " + std::to_string(step) +
                     " : l'alarme sonne, le train est depuis plus de 100 s sur la même étape.");
        }
        std::error_code ec;
        if (!std::filesystem::exists(wav, ec) && missingWarned_.insert(file).second) {
            warn(now, lane,
                 laneName(l) + ", étape " + std::to_string(step) + " : le son « " + file + " » est introuvable.");
        }
    }

    // A write of the run to the station.
    void written(std::span<const uint8_t> bytes)
    {
        if (bytes.size() < 2 || bytes[0] != kXpressNetFirst || bytes[1] != kXpressNetSecond) return;
        std::optional<XpressNetMessage> message = decodeXpressNetFrame(bytes);
        std::optional<AccessoryRequest> request = message ? accessoryRequestOf(*message) : std::nullopt;
        int lane = currentLane();
        if (!request || lane < 0) return;
        TimelineLane& l = timeline_.lanes[lane];
        double now = clock_.now();
        double stepStart = l.steps.empty() ? l.start : l.steps.back().start;
        // Slot 1 repeats its request on every pass of the step: one mark.
        if (!l.turnouts.empty() && l.turnouts.back().accessory == request->accessory &&
            l.turnouts.back().position == request->position && l.turnouts.back().time >= stepStart) {
            return;
        }
        l.turnouts.push_back({now, request->accessory, request->position});
        checkTurnoutClash(lane, l.turnouts.back());
    }

    // What the run read from the station: a report among other bytes is
    // dropped by the run.
    void read(const std::vector<uint8_t>& bytes)
    {
        if (bytes.size() < 2) return;
        for (uint8_t code : bytes) {
            DetectorGroup group = splitDetectorReport(code);
            if (group.firstDetector == 0) continue;
            for (int i = 0; i < 4; ++i) {
                if (group.states[i] == 1) reportLost_[group.firstDetector + i] = clock_.now();
            }
        }
    }

private:
    static constexpr double kDetectorClearSeconds = 1.0;

    struct Track {
        bool finished = false;
        bool loopWarned = false;
    };

    int laneOf(int slot) const { return firstLane_ + slot - 1; }
    int currentLane() const { return slot_ >= 1 && !closed_ ? laneOf(slot_) : -1; }

    void warn(double time, int lane, std::string text) { timeline_.warnings.push_back({time, std::move(text), lane}); }

    void beginStep(int lane, const TrainSlot& slot, int index, double start)
    {
        closed_ = false;
        TimelineLane& l = timeline_.lanes[lane];
        if (index < 1 || index > slot.Route.StepCount) return;
        l.steps.push_back({index, slot.Route.Steps[index], start, start});
        int detector = detectorWaitedOn(slot.Route.Steps[index]);
        if (detector > 8) {
            warn(start, lane,
                 laneName(l) + ", étape " + std::to_string(index) + " : attente du détecteur " +
                     std::to_string(detector) + ", qui ne peut jamais signaler de train (détecteurs 1 à 8).");
        } else if (detector >= 1 && !options_.script) {
            answerDetector(detector, start + options_.detectorAfter);
        }
    }

    void endStep(int lane, double end)
    {
        TimelineLane& l = timeline_.lanes[lane];
        if (!l.steps.empty()) l.steps.back().end = std::max(l.steps.back().start, end);
    }

    // What the train's slot shows after a pass, against what was last seen.
    void follow(int lane, const TrainSlot& slot)
    {
        Track& track = tracks_[lane];
        if (track.finished) return;
        TimelineLane& l = timeline_.lanes[lane];
        const TimelineStep* current = l.steps.empty() ? nullptr : &l.steps.back();
        bool moved = !current || slot.StepIndex != current->index || slot.StepStart != current->start;
        if (moved) {
            if (current) {
                endStep(lane, slot.StepStart);
                // Back to step 1, or round again on a route of one step and its loop.
                if (slot.StepIndex <= current->index && slot.StepIndex <= slot.Route.StepCount) {
                    l.loopBacks.push_back(slot.StepStart);
                    if (!track.loopWarned) {
                        track.loopWarned = true;
                        warn(slot.StepStart, lane,
                             laneName(l) +
                                 " : le trajet boucle sans fin (retour à l'étape 1) ; l'itinéraire ne s'arrête "
                                 "qu'avec ESC.");
                    }
                }
            }
            beginStep(lane, slot, slot.StepIndex, slot.StepStart);
        }
        if (slot.Finished != 0) {
            track.finished = true;
            l.finishedAt = slot.StepStart;
        }
    }

    void closeItinerary(double time)
    {
        if (closed_) return;
        for (int lane = firstLane_; lane < static_cast<int>(timeline_.lanes.size()); ++lane) {
            endStep(lane, time);
            timeline_.lanes[lane].end = time;
        }
        checkSameLocomotive();
        closed_ = true;
    }

    // Two trains of the itinerary on steps of one locomotive address at once.
    void checkSameLocomotive()
    {
        const int end = static_cast<int>(timeline_.lanes.size());
        for (int a = firstLane_; a < end; ++a) {
            for (int b = a + 1; b < end; ++b) {
                std::set<int> warned;
                for (const TimelineStep& sa : timeline_.lanes[a].steps) {
                    for (const TimelineStep& sb : timeline_.lanes[b].steps) {
                        int address = sa.fields.Address;
                        if (address <= 0 || address != sb.fields.Address || warned.count(address)) continue;
                        double from = std::max(sa.start, sb.start);
                        double to = std::min(drivenUntil(a, sa), drivenUntil(b, sb));
                        if (from >= to) continue;
                        warned.insert(address);
                        const TimelineLane& la = timeline_.lanes[a];
                        const TimelineLane& lb = timeline_.lanes[b];
                        warn(from, a,
                             "itinéraire " + std::to_string(la.itinerary) + " : les trains " +
                                 std::to_string(la.train) + " « " + la.route + " » et " + std::to_string(lb.train) +
                                 " « " + lb.route + " » commandent en même temps la locomotive d'adresse " +
                                 std::to_string(address) + ".");
                    }
                }
            }
        }
    }

    // A train stops driving its locomotive once it has finished its route.
    double drivenUntil(int lane, const TimelineStep& step) const
    {
        const TimelineLane& l = timeline_.lanes[lane];
        return l.finishedAt ? std::min(step.end, *l.finishedAt) : step.end;
    }

    void checkTurnoutClash(int lane, const TurnoutMark& mark)
    {
        for (int other = 0; other < static_cast<int>(timeline_.lanes.size()); ++other) {
            if (other == lane) continue;
            const TimelineLane& o = timeline_.lanes[other];
            for (auto it = o.turnouts.rbegin(); it != o.turnouts.rend(); ++it) {
                if (mark.time - it->time > kTurnoutClashSeconds) break;
                if (it->accessory != mark.accessory || it->position == mark.position) continue;
                auto key = std::make_tuple(mark.accessory, std::min(lane, other), std::max(lane, other));
                if (!clashesWarned_.insert(key).second) break;
                const TimelineLane& l = timeline_.lanes[lane];
                warn(mark.time, lane,
                     "l'aiguille " + std::to_string(mark.accessory) + " est mise en position " +
                         std::to_string(it->position) + " par " + laneName(o) + " puis en position " +
                         std::to_string(mark.position) + " par " + laneName(l) + ", à moins de 10 s d'écart.");
                break;
            }
        }
    }

    // The report of the detector's group with it at 1, then back at 0. Each
    // report goes out alone: one due while the program has not yet read the
    // station's last code waits until it has, as two codes read together
    // would both be dropped by the run (the real station's reports of
    // separate detectors never fall on the same instant).
    void answerDetector(int detector, double at)
    {
        clock_.at(at, [this, detector] { queueReport(detector, 1); });
    }

    void queueReport(int detector, int16_t state)
    {
        reports_.push_back({detector, state});
        sendNextReport();
    }

    void sendNextReport()
    {
        if (reports_.empty() || reportUnread_ || station_.codesUnread()) return;
        auto [detector, state] = reports_.front();
        reports_.erase(reports_.begin());
        int group = (detector - 1) / 4;
        reported_[group][(detector - 1) % 4] = state;
        station_.sendAt(clock_.now(), {detectorReportCode(group * 4 + 1, reported_[group])});
        reportUnread_ = true;
        if (state == 1) {
            clock_.at(clock_.now() + kDetectorClearSeconds, [this, detector] { queueReport(detector, 0); });
        }
    }

    // The program read what the station sent.
    void codesRead()
    {
        reportUnread_ = false;
        sendNextReport();
    }

    VirtualClock& clock_;
    InProcessStation& station_;
    const SimulationOptions& options_;
    Timeline& timeline_;
    int16_t itinerary_ = 0;
    std::vector<std::string> names_;
    int started_ = 0;
    int firstLane_ = 0;
    bool closed_ = true;
    int slot_ = 0;
    std::vector<Track> tracks_;
    std::array<std::array<int16_t, 4>, 2> reported_{};  // the groups as the station last reported them
    std::vector<std::pair<int, int16_t>> reports_;      // detector and state, waiting to go out
    bool reportUnread_ = false;
    std::map<int, double> reportLost_;  // detector: when a report of it at 1 was last read among other bytes
    std::set<std::pair<int, int>> alarmsWarned_;
    std::set<std::string> missingWarned_;
    std::set<std::tuple<int, int, int>> clashesWarned_;
};

void RecordingPort::write(std::span<const uint8_t> bytes)
{
    port_->write(bytes);
    recorder_.written(bytes);
}

std::vector<uint8_t> RecordingPort::readAll()
{
    std::vector<uint8_t> bytes = port_->readAll();
    recorder_.read(bytes);
    return bytes;
}

}  // namespace

std::string laneName(const TimelineLane& lane)
{
    return "itinéraire " + std::to_string(lane.itinerary) + ", train " + std::to_string(lane.train) + " « " +
           lane.route + " »";
}

Timeline simulate(const SimulationOptions& options, std::ostream* trace)
{
    // Every file is read and checked before anything plays.
    std::vector<int16_t> selection =
        options.itineraries.empty() ? readSelectionList(kSelectionListFile) : options.itineraries;
    CheckSelection(selection);
    SimulatedStationSettings settings;
    if (options.script) settings.script = readStationScript(*options.script);

    Timeline timeline;
    VirtualClock clock(0.0);
    SimulationClock runClock(clock, options.until);
    InProcessStation station(clock, std::move(settings), kLineByteSeconds, InProcessStation::Records::none);
    Recorder recorder(clock, station, options, timeline);

    std::ostringstream discarded;
    std::ostream& out = trace ? *trace : discarded;
    PrintedCaptions printed(out);
    NoCaptions silent;
    Captions& captions = trace ? static_cast<Captions&>(printed) : silent;
    TracedSound sound(recorder, out, trace != nullptr);
    NeverPressed escape;
    RunEnvironment env{runClock,
                       runClock,
                       captions,
                       sound,
                       escape,
                       [&](int) -> std::unique_ptr<StationPort> {
                           auto port = std::make_unique<RecordingPort>(station.open(), recorder);
                           if (!trace) return port;
                           return std::make_unique<TracingStationPort>(std::move(port), runClock, out);
                       },
                       nullptr,
                       &recorder};
    try {
        RunSelection(
            0, [&] { return selection; }, env);
    } catch (const UntilReached&) {
        recorder.cutAt(options.until, selection);
    }
    timeline.duration = std::min(clock.now(), std::max(options.until, 0.0));
    std::stable_sort(timeline.warnings.begin(), timeline.warnings.end(),
                     [](const TimelineWarning& a, const TimelineWarning& b) { return a.time < b.time; });
    return timeline;
}

void printSimulationEnd(const Timeline& timeline, std::ostream& out)
{
    out << "Durée simulée : " << seconds(timeline.duration) << " s\n";
    for (const TimelineWarning& w : timeline.warnings)
        out << "Attention : " << seconds(w.time) << " s, " << w.text << '\n';
    out << std::flush;
}

}  // namespace ferovia
