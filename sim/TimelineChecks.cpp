/*
 * Raises the dry run's warnings. Each check reads the timeline as it stands at one event and
 * appends its warning through warn, and TimelineChecks sends each event to its checks. The
 * stateful checks keep a told_ set so that a fault already warned about is skipped, and
 * TurnoutClashCheck also keeps each lane's latest request per turnout and position. stationRead
 * decodes each read of the run into lost detector reports, keeps each detector's latest loss in
 * lost_, and hands that read's losses to ReportLostCheck; laneCut later reuses lost_ for the
 * scripted station's silence check.
 */
#include "sim/TimelineChecks.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/TextRecord.h"
#include "link/ArduinoStation.h"
#include "run/ItineraryFiles.h"
#include "tools/DetectorAnswers.h"

namespace ferovia {

namespace {

// Appends unsorted; the dry run orders the warnings by time once it has ended.
void warn(Timeline& timeline, double time, int lane, std::string text)
{
    timeline.warnings.push_back({time, std::move(text), lane});
}

// The number of the step the lane is on, 0 before its first.
int currentStep(const TimelineLane& lane)
{
    // Steps are appended as the train reaches them, so the last one is the step it is on now.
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
    // A finished train waits on nothing, even if its last step named a detector.
    if (lane.finishedAt || lane.steps.empty()) return nullptr;
    int detector = detectorWaitedOn(lane.steps.back().fields);
    // Detector 0 (no wait) and 9 or 10 (out of the station's reach, warned at the step's start)
    // both give nothing here.
    return detector >= 1 && detector <= kStationDetectors ? &lane.steps.back() : nullptr;
}

// When the report of the step's detector was lost since the step began.
std::optional<double> lostSince(const TimelineStep& step, const LostReports& lost)
{
    auto found = lost.find(detectorWaitedOn(step.fields));
    // A loss older than the step's start concerns an earlier wait on that detector, not this one.
    if (found == lost.end() || found->second < step.start) return std::nullopt;
    return found->second;
}

// A train stops driving its locomotive once it has finished its route.
double drivenUntil(const TimelineLane& lane, const TimelineStep& step)
{
    // A finished train's last step may run on past finishedAt, but its locomotive is no longer
    // commanded then.
    return lane.finishedAt ? std::min(step.end, *lane.finishedAt) : step.end;
}

}  // namespace

void checkDetectorInReach(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.steps.empty()) return;
    const TimelineStep& step = l.steps.back();
    int detector = detectorWaitedOn(step.fields);
    // Also returns for 0, a step that waits on no detector.
    if (detector <= kStationDetectors) return;
    warn(timeline, step.start, lane,
         waitingOn(l, step, detector) + ", qui ne peut jamais signaler de train (détecteurs 1 à 8).");
}

void checkEndlessRoute(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    // Exactly one loop back means this call follows the first one; later loop backs find two or
    // more and stay silent.
    if (l.loopBacks.size() != 1) return;
    warn(timeline, l.loopBacks.front(), lane,
         laneName(l) + " : le trajet boucle sans fin (retour à l'étape 1) ; l'itinéraire ne s'arrête qu'avec ESC.");
}

void TurnoutClashCheck::operator()(Timeline& timeline, int lane, const TurnoutMark& request)
{
    // The requests kept for this turnout, at most one per lane and position, are the only ones a
    // new request is compared with.
    std::vector<Latest>& latest = latest_[request.accessory];
    Latest* own = nullptr;
    for (Latest& other : latest) {
        if (other.lane == lane) {
            // The same lane asking for the same position again only refreshes that entry's time
            // below; its other position is neither compared nor changed.
            if (other.position == request.position) own = &other;
            continue;
        }
        // Example: lane 0 set turnout 4 to 1 at 20 s; lane 2 asks for 4 at 0 at 28 s, 8 s later,
        // and is warned. At 31 s it would be 11 s, past kTurnoutClashSeconds, and no warning.
        if (other.position == request.position || request.time - other.time > kTurnoutClashSeconds) continue;
        // The pair is keyed with the lower lane first, so "0 then 2" and "2 then 0" on one turnout
        // count as one fault.
        if (!told_.insert({request.accessory, std::min(lane, other.lane), std::max(lane, other.lane)}).second) continue;
        warn(timeline, request.time, lane,
             "l'aiguille " + std::to_string(request.accessory) + " est mise en position " +
                 std::to_string(other.position) + " par " + laneName(timeline.lanes[other.lane]) +
                 " puis en position " + std::to_string(request.position) + " par " + laneName(timeline.lanes[lane]) +
                 ", à moins de 10 s d'écart.");
    }
    // The new request is recorded whether or not it clashed, so later requests are measured
    // against it.
    if (own)
        own->time = request.time;
    else
        latest.push_back({lane, request.position, request.time});
}

void AlarmCheck::operator()(Timeline& timeline, int lane)
{
    const TimelineLane& l = timeline.lanes[lane];
    // Only the lane's latest sound is looked at, the one this event added.
    if (l.sounds.empty() || !l.sounds.back().alarm) return;
    int step = currentStep(l);
    // Keyed by step number, so a train that loops back and stalls again on the same step is not
    // warned a second time.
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
    // With the error_code overload a failed check returns false rather than throwing, so the file
    // then counts as missing. The told_ insert runs only when the file is missing, so existing
    // files are never recorded.
    if (std::filesystem::exists(std::filesystem::path(sound.file), ec) || !told_.insert(sound.file).second) return;
    warn(timeline, sound.time, lane,
         laneName(l) + ", étape " + std::to_string(currentStep(l)) + " : le son « " + sound.file +
             " » est introuvable dans le dossier « " + lookedInFolder(sound.file) + " ».");
}

void checkSharedLocomotive(Timeline& timeline, int firstLane)
{
    // Only the lanes of the itinerary just closed are paired; trains of different itineraries
    // never run at the same time.
    const int end = static_cast<int>(timeline.lanes.size());
    for (int a = firstLane; a < end; ++a) {
        for (int b = a + 1; b < end; ++b) {
            const TimelineLane& la = timeline.lanes[a];
            const TimelineLane& lb = timeline.lanes[b];
            // Reset for each pair, so a pair is warned once per address but another pair may share
            // the same address.
            std::set<int> told;
            // Both lanes' steps follow each other in time: walk them side by
            // side, leaving behind the step that ends first.
            std::size_t i = 0, j = 0;
            while (i < la.steps.size() && j < lb.steps.size()) {
                const TimelineStep& sa = la.steps[i];
                const TimelineStep& sb = lb.steps[j];
                int address = sa.fields.Address;
                double from = std::max(sa.start, sb.start);
                // The overlap is from the later start to the earlier end of driving. Example:
                // steps 10 to 30 s and 25 to 40 s give 25 to 30 s; steps that only touch, 10 to 30
                // and 30 to 40, give from == to and no warning.
                double to = std::min(drivenUntil(la, sa), drivenUntil(lb, sb));
                // Address 0 or less means the step commands no locomotive.
                if (address > 0 && address == sb.fields.Address && from < to && told.insert(address).second) {
                    warn(timeline, from, a,
                         "itinéraire " + std::to_string(la.itinerary) + " : les trains " + std::to_string(la.train) +
                             " « " + la.route + " » et " + std::to_string(lb.train) + " « " + lb.route +
                             " » commandent en même temps la locomotive d'adresse " + std::to_string(address) + ".");
                }
                // Advancing the step that ends first keeps the other step, which still runs, to be
                // met against the first lane's next steps.
                if (sa.end <= sb.end)
                    ++i;
                else
                    ++j;
            }
        }
    }
}

void checkUnfinished(Timeline& timeline, int lane, double end)
{
    const TimelineLane& l = timeline.lanes[lane];
    if (l.finishedAt) return;
    // A lane cut before its first step gets no step number in its text.
    std::string where = l.steps.empty() ? "" : " (étape " + std::to_string(l.steps.back().index) + ")";
    warn(timeline, end, lane, "la simulation s'arrête (--until) : " + laneName(l) + " n'a pas fini" + where + ".");
}

void ReportLostCheck::operator()(Timeline& timeline, int lane, const LostReports& lost)
{
    const TimelineLane& l = timeline.lanes[lane];
    // Lanes that finished, or that wait on no detector the station reports, are passed over.
    const TimelineStep* step = stationWait(l);
    if (!step) return;
    int detector = detectorWaitedOn(step->fields);
    std::optional<double> when = lostSince(*step, lost);
    // Warns only if the loss fell within the current step, once per lane and detector.
    if (!when || !told_.insert({lane, detector}).second) return;
    warn(timeline, *when, lane,
         waitingOn(l, *step, detector) +
             " : son compte rendu à 1 est arrivé avec un autre qui le remet à 0, et la marche ne garde que le "
             "dernier état de chaque groupe.");
}

void checkScriptSilence(Timeline& timeline, int lane, const LostReports& lost)
{
    const TimelineLane& l = timeline.lanes[lane];
    const TimelineStep* step = stationWait(l);
    // A loss within the step was already warned at its read, so silence is claimed only when the
    // script sent no lost report for it.
    if (!step || lostSince(*step, lost)) return;
    warn(timeline, step->start, lane,
         waitingOn(l, *step, detectorWaitedOn(step->fields)) + ", que le script ne signale jamais.");
}

void checkItinerariesNotStarted(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end)
{
    int counted = 0;
    for (int16_t number : selection) {
        // Numbers outside 1 to 10 are neither counted nor warned, as the run skips them.
        if (!isItineraryNumber(number)) continue;
        // Example: selection {3, 12, 5, 7} with started 1: 3 is the started one, 12 is passed
        // over, and 5 and 7 are warned.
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

void TimelineChecks::turnoutRequested(Timeline& timeline, int lane, const TurnoutMark& request)
{
    turnoutClash_(timeline, lane, request);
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

std::set<int> reportsLostIn(const std::vector<uint8_t>& bytes)
{
    // The run takes each report of a read in order: a detector reported at 1
    // is lost only when a later report of the same read sets it back to 0.
    std::set<int> reportedAtOne;
    std::set<int> lost;
    for (uint8_t code : bytes) {
        // A byte that is not a detector report decodes to first detector 0 and is passed over.
        DetectorGroup group = splitDetectorReport(code);
        if (group.firstDetector == 0) continue;
        for (int i = 0; i < 4; ++i) {
            int detector = group.firstDetector + i;
            // A later report at 1 undoes an earlier loss of that detector in the same read, since
            // the run keeps the last state.
            if (group.states[i] == 1) {
                reportedAtOne.insert(detector);
                lost.erase(detector);
            } else if (reportedAtOne.count(detector)) {
                // Example: bytes reporting detector 2 at 1, then its group with 2 at 0, give {2};
                // a third byte with 2 at 1 would clear it again.
                lost.insert(detector);
            }
        }
    }
    return lost;
}

void TimelineChecks::stationRead(Timeline& timeline, int firstLane, const std::vector<uint8_t>& bytes, double now)
{
    // A loss needs a report at 1 followed by a report at 0, two bytes at least.
    if (bytes.size() < 2) return;
    LostReports lostNow;
    // lost_ keeps each detector's latest loss over the whole run, for laneCut; lostNow holds this
    // read's only.
    for (int detector : reportsLostIn(bytes)) lostNow[detector] = lost_[detector] = now;
    // Without a loss in this read no lane is checked.
    if (lostNow.empty()) return;
    for (int lane = firstLane; lane < static_cast<int>(timeline.lanes.size()); ++lane) {
        reportLost_(timeline, lane, lostNow);
    }
}

void TimelineChecks::laneCut(Timeline& timeline, int lane, double end)
{
    checkUnfinished(timeline, lane, end);
    // Without a script the dry run itself answers each wait on 1 to 8, so silence cannot happen.
    if (scriptedStation_) checkScriptSilence(timeline, lane, lost_);
}

void TimelineChecks::endReached(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end)
{
    checkItinerariesNotStarted(timeline, selection, started, end);
}

}  // namespace ferovia
