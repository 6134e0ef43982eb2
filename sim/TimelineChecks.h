#pragma once
// The warnings of a dry run: each fault worth telling is one named check
// below. The timeline writer (sim/TimelineWriter.h) tells TimelineChecks of
// each event as it happens, and TimelineChecks runs the checks of that event,
// in the order they are listed under it, on the timeline as it stands then.
//
// A check appends its warning to timeline.warnings, with the time the fault
// showed and the lane it concerns, and tells each fault once; the dry run
// sorts the warnings by time at the end, those of one instant keeping the
// order they were raised in. A warning's text goes without the
// "Attention : " of the summary. Lanes are indices in timeline.lanes; times
// are seconds on the virtual clock. Nothing throws; nothing but
// timeline.warnings is changed.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/Timeline.h"

namespace ferovia {

// A turnout set one way by a train and the other way by another train within
// this many seconds is worth a warning.
constexpr double kTurnoutClashSeconds = 10.0;

// Detector: when a read of the run last took a report of it at 1 followed,
// in the same read, by a report of its group at 0 (the run keeps the last
// state).
using LostReports = std::map<int, double>;

// The detectors lost in one read: each one reported at 1 and set back to 0
// by a later report of its group among the same bytes.
std::set<int> reportsLostIn(const std::vector<uint8_t>& bytes);

// When a train begins a step (the lane's last step):

// The step waits on a detector the station can never report (9 or 10):
// "<lane>, étape S : attente du détecteur N, qui ne peut jamais signaler de
// train (détecteurs 1 à 8).", at the step's start.
void checkDetectorInReach(Timeline& timeline, int lane);

// When a train goes back to step 1 (the lane's last loop back):

// Its route loops without end: "<lane> : le trajet boucle sans fin (retour
// à l'étape 1) ; l'itinéraire ne s'arrête qu'avec ESC.", at the lane's first
// loop back only.
void checkEndlessRoute(Timeline& timeline, int lane);

// When a train asks for a turnout (every request, repeats included, in time
// order; the timeline keeps a request repeated within a step once):

// Another lane asked for the same turnout the other way at most
// kTurnoutClashSeconds before (its latest such request): "l'aiguille A est
// mise en position P par <other lane> puis en position Q par <lane>, à moins
// de 10 s d'écart.", at the second request; once per turnout and pair of
// lanes, however long the two fight over it. It keeps the latest request of
// each lane, turnout and position, nothing more.
class TurnoutClashCheck {
public:
    void operator()(Timeline& timeline, int lane, const TurnoutMark& request);

private:
    struct Latest {
        int lane;
        int position;
        double time;
    };
    std::map<int, std::vector<Latest>> latest_;  // by turnout
    std::set<std::tuple<int, int, int>> told_;   // turnout, lower lane, higher lane
};

// When a train asks for a sound (the lane's last sound mark):

// The alarm of a train that waits too long: "<lane>, étape S : l'alarme
// sonne, le train est depuis plus de 100 s sur la même étape."; once per lane
// and step number.
class AlarmCheck {
public:
    void operator()(Timeline& timeline, int lane);

private:
    std::set<std::pair<int, int>> told_;  // lane, step number
};

// A sound file missing from the working folder: "<lane>, étape S : le son
// « F » est introuvable dans le dossier « D »." (D: lookedInFolder); once per file.
class MissingSoundCheck {
public:
    void operator()(Timeline& timeline, int lane);

private:
    std::set<std::string> told_;
};

// When an itinerary's lanes close (lanes firstLane to the last):

// Two of its trains drive one locomotive address at once, each until it has
// finished: "itinéraire I : les trains T1 « R1 » et T2 « R2 » commandent en
// même temps la locomotive d'adresse A.", at the first instant they overlap;
// once per pair of trains and address. Each pair of lanes is walked once in
// time order, each step met against the other lane's steps of its time only.
void checkSharedLocomotive(Timeline& timeline, int firstLane);

// When a read of the run lost reports (lost: detector and the read's time):

// The lane waits on one of them, 1 to 8, since its step began: "<lane>,
// étape S : attente du détecteur N : son compte rendu à 1 est arrivé avec un
// autre qui le remet à 0, et la marche ne garde que le dernier état de chaque
// groupe.", at that read; once per lane and detector.
class ReportLostCheck {
public:
    void operator()(Timeline& timeline, int lane, const LostReports& lost);

private:
    std::set<std::pair<int, int>> told_;  // lane, detector
};

// At the end time (--until), for each lane of the itinerary still running:

// The train has not finished: "la simulation s'arrête (--until) : <lane> n'a
// pas fini (étape S).", at end.
void checkUnfinished(Timeline& timeline, int lane, double end);
// With a station script only: it waits on a detector 1 to 8 whose report was
// not lost since the step began (that was told at the read): "<lane>, étape S : attente du détecteur N, que le script
// ne signale jamais.", at the step's start.
void checkScriptSilence(Timeline& timeline, int lane, const LostReports& lost);

// At the end time, after the lanes:

// Each selected itinerary (1 to 10, in the order of the selection, other
// numbers passed over as the run does) past the started first ones: "la
// simulation s'arrête (--until) : l'itinéraire I n'a pas commencé.", at end.
void checkItinerariesNotStarted(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end);

// The checks above, run at their events; it also watches what the run reads
// from the station, for the lost reports.
class TimelineChecks {
public:
    // scriptedStation: a station script plays the station, in place of the
    // dry run's answers to detector waits.
    explicit TimelineChecks(bool scriptedStation) : scriptedStation_(scriptedStation) {}

    void stepBegan(Timeline& timeline, int lane);
    void loopedBack(Timeline& timeline, int lane);
    void turnoutRequested(Timeline& timeline, int lane, const TurnoutMark& request);
    void soundPlayed(Timeline& timeline, int lane);
    void itineraryClosed(Timeline& timeline, int firstLane);
    // What one read of the run took from the station, at now; lanes
    // firstLane to the last are those of the itinerary running (none when
    // firstLane is past them).
    void stationRead(Timeline& timeline, int firstLane, const std::vector<uint8_t>& bytes, double now);
    // At the end time, a lane of the itinerary still running, before the
    // itinerary closes.
    void laneCut(Timeline& timeline, int lane, double end);
    // At the end time, once the itinerary running has closed.
    void endReached(Timeline& timeline, const std::vector<int16_t>& selection, int started, double end);

private:
    bool scriptedStation_;
    TurnoutClashCheck turnoutClash_;
    AlarmCheck alarm_;
    MissingSoundCheck missingSound_;
    ReportLostCheck reportLost_;
    LostReports lost_;
};

}  // namespace ferovia
