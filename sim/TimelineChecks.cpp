#include "sim/TimelineChecks.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "link/ArduinoStation.h"
#include "run/ItineraryFiles.h"
#include "tools/DetectorAnswers.h"

namespace ferovia {

namespace {

void warn(Timeline& timeline, double time, int lane, std::string text)
{
    timeline.warnings.push_back({time, std::move(text), lane});
}

// The number of the step the lane is on, 0 before its first.
int currentStep(const TimelineLane& lane)
{
    return lane.steps.empty() ? 0 : lane.steps.back().index;
}

// "<lane>, étape S : attente du détecteur N".
std::string waitingOn(const TimelineLane& lane, const TimelineStep& step, int detector)
{
    return laneName(lane) + ", étape " + std::to_string(step.index) + " : attente du détecteur " +
           std::to_string(detector);
}

// The last step of a train that has not finished, when it waits on a
// detector the station reports; nothing otherwise.
const TimelineStep* stationWait(const TimelineLane& lane)
{
    if (lane.finishedAt || lane.steps.empty()) return nullptr;
    int detector = detectorWaitedOn(lane.steps.back().fields);
    return detector >= 1 && detector <= kStationDetectors ? &lane.steps.back() : nullptr;
}

// When the report of the step's detector was lost since the step began.
std::optional<double> lostSince(const TimelineStep& step, const LostReports& lost)
{
    auto found = lost.find(detectorWaitedOn(step.fields));
    if (found == lost.end() || found->second < step.start) return std::nullopt;
    return found->second;
}

// A train stops driving its locomotive once it has finished its route.
double drivenUntil(const TimelineLane& lane, const TimelineStep& step)
{
    return lane.finishedAt ? std::min(step.end, *lane.finishedAt) : step.end;
}

}  // namespace

void checkDetectorInReach(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.steps.empty()) return;
    const TimelineStep& step = l.steps.back();
    int detector = detectorWaitedOn(step.fields);
    if (detector <= kStationDetectors) return;
    warn(timeline, step.start, lane,
         waitingOn(l, step, detector) + ", qui ne peut jamais signaler de train (détecteurs 1 à 8).");
}

void checkEndlessRoute(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.loopBacks.size() != 1) return;
    warn(timeline, l.loopBacks.front(), lane,
         laneName(l) + " : le trajet boucle sans fin (retour à l'étape 1) ; l'itinéraire ne s'arrête qu'avec ESC.");
}

void TurnoutClashCheck::operator()(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.turnouts.empty()) return;
    const TurnoutMark mark = l.turnouts.back();
    for (int other = 0; other < static_cast<int>(timeline.lanes.size()); ++other) {
        if (other == lane) continue;
        const TimelineLane& o = timeline.lanes[other];
        for (auto it = o.turnouts.rbegin(); it != o.turnouts.rend(); ++it) {
            if (mark.time - it->time > kTurnoutClashSeconds) break;
            if (it->accessory != mark.accessory || it->position == mark.position) continue;
            if (!told_.insert({mark.accessory, std::min(lane, other), std::max(lane, other)}).second) break;
            warn(timeline, mark.time, lane,
                 "l'aiguille " + std::to_string(mark.accessory) + " est mise en position " +
                     std::to_string(it->position) + " par " + laneName(o) + " puis en position " +
                     std::to_string(mark.position) + " par " + laneName(l) + ", à moins de 10 s d'écart.");
            break;
        }
    }
}

void AlarmCheck::operator()(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.sounds.empty() || !l.sounds.back().alarm) return;
    int step = currentStep(l);
    if (!told_.insert({lane, step}).second) return;
    warn(timeline, l.sounds.back().time, lane,
         laneName(l) + ", étape " + std::to_string(step) +
             " : l'alarme sonne, le train est depuis plus de 100 s sur la même étape.");
}

void MissingSoundCheck::operator()(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.sounds.empty()) return;
    const SoundMark& sound = l.sounds.back();
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(sound.file), ec) || !told_.insert(sound.file).second) return;
    warn(timeline, sound.time, lane,
         laneName(l) + ", étape " + std::to_string(currentStep(l)) + " : le son « " + sound.file +
             " » est introuvable.");
}

void checkSharedLocomotive(Timeline& timeline, int firstLane)
{
    const int end = static_cast<int>(timeline.lanes.size());
    for (int a = firstLane; a < end; ++a) {
        for (int b = a + 1; b < end; ++b) {
            const TimelineLane& la = timeline.lanes[a];
            const TimelineLane& lb = timeline.lanes[b];
            std::set<int> told;
            for (const TimelineStep& sa : la.steps) {
                for (const TimelineStep& sb : lb.steps) {
                    int address = sa.fields.Address;
                    if (address <= 0 || address != sb.fields.Address || told.count(address)) continue;
                    double from = std::max(sa.start, sb.start);
                    double to = std::min(drivenUntil(la, sa), drivenUntil(lb, sb));
                    if (from >= to) continue;
                    told.insert(address);
                    warn(timeline, from, a,
                         "itinéraire " + std::to_string(la.itinerary) + " : les trains " + std::to_string(la.train) +
                             " « " + la.route + " » et " + std::to_string(lb.train) + " « " + lb.route +
                             " » commandent en même temps la locomotive d'adresse " + std::to_string(address) + ".");
                }
            }
        }
    }
}

void checkUnfinished(Timeline& timeline, int lane, double end)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.finishedAt) return;
    std::string where = l.steps.empty() ? "" : " (étape " + std::to_string(l.steps.back().index) + ")";
    warn(timeline, end, lane, "la simulation s'arrête (--until) : " + laneName(l) + " n'a pas fini" + where + ".");
}

void checkReportLost(Timeline& timeline, int lane, const LostReports& lost)
{
    const TimelineLane& l = timeline.lanes[lane];
    const TimelineStep* step = stationWait(l);
    if (!step) return;
    std::optional<double> when = lostSince(*step, lost);
    if (!when) return;
    warn(timeline, *when, lane,
         waitingOn(l, *step, detectorWaitedOn(step->fields)) +
             " sans fin : son compte rendu à 1 est arrivé avec un autre qui le remet à 0, et la marche ne "
             "garde que le dernier état de chaque groupe.");
}

void checkScriptSilence(Timeline& timeline, int lane, const LostReports& lost)
{
    const TimelineLane& l = timeline.lanes[lane];
    const TimelineStep* step = stationWait(l);
    if (!step || lostSince(*step, lost)) return;
    warn(timeline, step->start, lane,
         waitingOn(l, *step, detectorWaitedOn(step->fields)) + ", que le script ne signale jamais.");
}

void checkItinerariesNotStarted(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end)
{
    int counted = 0;
    for (int16_t number : selection) {
        if (!isItineraryNumber(number)) continue;
        if (++counted <= started) continue;
        warn(timeline, end, -1,
             "la simulation s'arrête (--until) : l'itinéraire " + std::to_string(number) + " n'a pas commencé.");
    }
}

void TimelineChecks::stepBegan(Timeline& timeline, int lane)
{
    checkDetectorInReach(timeline, lane);
}

void TimelineChecks::loopedBack(Timeline& timeline, int lane)
{
    checkEndlessRoute(timeline, lane);
}

void TimelineChecks::turnoutSet(Timeline& timeline, int lane)
{
    turnoutClash_(timeline, lane);
}

void TimelineChecks::soundPlayed(Timeline& timeline, int lane)
{
    alarm_(timeline, lane);
    missingSound_(timeline, lane);
}

void TimelineChecks::itineraryClosed(Timeline& timeline, int firstLane)
{
    checkSharedLocomotive(timeline, firstLane);
}

void TimelineChecks::stationRead(const std::vector<uint8_t>& bytes, double now)
{
    // The run takes each report of a read in order: a detector reported at 1
    // is lost only when a later report of the same read sets it back to 0.
    std::map<int, bool> reportedAtOne;
    std::map<int, int> lastState;
    for (uint8_t code : bytes) {
        DetectorGroup group = splitDetectorReport(code);
        if (group.firstDetector == 0) continue;
        for (int i = 0; i < 4; ++i) {
            int detector = group.firstDetector + i;
            lastState[detector] = group.states[i];
            if (group.states[i] == 1) reportedAtOne[detector] = true;
        }
    }
    for (const auto& [detector, atOne] : reportedAtOne) {
        if (atOne && lastState[detector] == 0) lost_[detector] = now;
    }
}

void TimelineChecks::laneCut(Timeline& timeline, int lane, double end)
{
    checkUnfinished(timeline, lane, end);
    checkReportLost(timeline, lane, lost_);
    if (scriptedStation_) checkScriptSilence(timeline, lane, lost_);
}

void TimelineChecks::endReached(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end)
{
    checkItinerariesNotStarted(timeline, selection, started, end);
}

}  // namespace ferovia
