// The dry run's checks on timelines made by hand: where each one's bounds
// lie, and that each fault is told once.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/TimelineChecks.h"

using namespace ferovia;

namespace {

// Every lane belongs to itinerary 1, so the warning texts quote it as "itinéraire 1, train N «
// route »".
TimelineLane lane(int train, std::string route)
{
    TimelineLane l;
    l.itinerary = 1;
    l.train = train;
    l.route = std::move(route);
    return l;
}

// The duration code defaults to 5; waits on a detector pass kLoopCode plus a number instead.
TimelineStep step(int index, int address, double start, double end, int duration = 5)
{
    TimelineStep s;
    s.index = index;
    s.fields.Address = static_cast<int16_t>(address);
    s.fields.DurationCode = static_cast<int16_t>(duration);
    s.start = start;
    s.end = end;
    return s;
}

// Keeps the order in which the checks appended warnings, so comparing whole vectors also catches a
// warning told twice or out of order.
std::vector<std::string> texts(const Timeline& timeline)
{
    std::vector<std::string> t;
    for (const TimelineWarning& w : timeline.warnings) t.push_back(w.text);
    return t;
}

}  // namespace

// Lane 1 sets turnout 4 to 1 at 0 s, and lane 2 asks at c.second. The other position at exactly 10
// s clashes, so the bound is inclusive; 10.001 s does not clash, nor does the same position at 3
// s. A clash is dated at the later request and tied to its lane, index 1.
TEST(TimelineChecks, ATurnoutSetBothWaysClashesUpToTenSecondsApartOncePerPair)
{
    struct Case {
        double second;  // when lane 2 asks for turnout 4
        int position;   // lane 1 asked for it at 1 at 0 s
        bool clash;
    } cases[] = {{10.0, 0, true}, {10.001, 0, false}, {3.0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Timeline t;
        t.lanes = {lane(1, "a"), lane(2, "b")};
        TurnoutClashCheck check;
        check(t, 0, {0.0, 4, 1});
        check(t, 1, {c.second, 4, c.position});
        // ASSERT rather than EXPECT, so warnings[0] below is only read when the count is right.
        ASSERT_EQ(t.warnings.size(), c.clash ? 1u : 0u);
        if (c.clash) {
            EXPECT_EQ(t.warnings[0].time, c.second);
            EXPECT_EQ(t.warnings[0].lane, 1);
        }
    }

    // Told once for a pair and a turnout; a third train is another pair.
    Timeline t;
    t.lanes = {lane(1, "a"), lane(2, "b"), lane(3, "c")};
    TurnoutClashCheck check;
    // Lanes 0 and 1 swap positions four times within 10 s, which gives one warning for that pair.
    // Lane 2 sets 1 at 4 s, 1 s after lane 1's 0, which is a new pair and a second warning. Lane 2
    // against lane 0's 1 at 2 s is the same position, so there is no clash.
    const std::vector<std::pair<int, TurnoutMark>> requests = {
        {0, {0.0, 4, 1}}, {1, {1.0, 4, 0}}, {0, {2.0, 4, 1}}, {1, {3.0, 4, 0}}, {2, {4.0, 4, 1}}};
    for (const auto& [l, request] : requests) check(t, l, request);
    EXPECT_EQ(texts(t), (std::vector<std::string>{
                            "l'aiguille 4 est mise en position 1 par itinéraire 1, train 1 « a » puis en position 0 "
                            "par itinéraire 1, train 2 « b », à moins de 10 s d'écart.",
                            "l'aiguille 4 est mise en position 0 par itinéraire 1, train 2 « b » puis en position 1 "
                            "par itinéraire 1, train 3 « c », à moins de 10 s d'écart."}));
}

// Lane 1's 0 at 100 s comes 100 s after lane 0's request, so it does not clash. Lane 0's repeat at
// 100.02 s is 0.02 s later and is the first clash, told on lane 0; the remaining 1,448 rounds add
// nothing.
TEST(TimelineChecks, ATurnoutFoughtOverIsSeenAtTheRepeatOfARequestAndToldOnce)
{
    // Train 1 asked for turnout 6 at 1 long ago and repeats its request every
    // pass; train 2 sets it to 0 every 10 s and train 1 sets it back 20 ms
    // later, 1,449 times.
    Timeline t;
    t.lanes = {lane(1, "a"), lane(2, "b")};
    TurnoutClashCheck check;
    check(t, 0, {0.0, 6, 1});
    for (int n = 0; n < 1449; ++n) {
        double when = 100.0 + 10.0 * n;
        check(t, 1, {when, 6, 0});
        check(t, 0, {when + 0.02, 6, 1});
    }
    ASSERT_EQ(texts(t), (std::vector<std::string>{
                            "l'aiguille 6 est mise en position 0 par itinéraire 1, train 2 « b » puis en position 1 "
                            "par itinéraire 1, train 1 « a », à moins de 10 s d'écart."}));
    // A double comparison, since 100.0 + 0.02 is a floating-point sum.
    EXPECT_DOUBLE_EQ(t.warnings[0].time, 100.02);
    EXPECT_EQ(t.warnings[0].lane, 0);
}

// Lane 0 drives address 3 from 0 to 20 s over two steps, and lane 1 drives from 5 s. Overlapping
// both of lane 0's steps still gives one warning at 5 s. Finishing at 5 s, the moment lane 1
// begins, counts as no overlap, while finishing at 6 s does not.
TEST(TimelineChecks, OneLocomotiveByTwoTrainsOnlyWhileBothDriveIt)
{
    struct Case {
        const char* what;
        int secondAddress;
        std::optional<double> firstFinished;
        std::vector<double> expected;  // warning times
    } cases[] = {
        {"overlap from 5 s", 3, std::nullopt, {5.0}},
        {"the first finished when the second began", 3, 5.0, {}},
        {"the first finished later", 3, 6.0, {5.0}},
        {"other addresses", 4, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline t;
        t.lanes = {lane(1, "a"), lane(2, "b")};
        t.lanes[0].steps = {step(1, 3, 0, 10), step(2, 3, 10, 20)};
        t.lanes[0].finishedAt = c.firstFinished;
        t.lanes[1].steps = {step(1, c.secondAddress, 5, 20)};
        checkSharedLocomotive(t, 0);
        std::vector<double> times;
        for (const TimelineWarning& w : t.warnings) times.push_back(w.time);
        EXPECT_EQ(times, c.expected);  // one warning per pair and address, however many steps overlap
    }

    // Long lanes whose steps fall out of step: the one overlap of one address
    // lies late in both, past steps of each that end before the other's.
    Timeline t;
    // Lane 0 uses address 7 only on its step at i = 250, [500, 502) s, and lane 1 only on its step
    // at i = 167, [501, 504) s. The shared use starts at 501 s, where the warning is dated.
    t.lanes = {lane(1, "a"), lane(2, "b")};
    for (int i = 0; i < 300; ++i) {
        t.lanes[0].steps.push_back(step(i + 1, i == 250 ? 7 : 3, 2.0 * i, 2.0 * i + 2));
        t.lanes[1].steps.push_back(step(i + 1, i == 167 ? 7 : 4, 3.0 * i, 3.0 * i + 3));
    }
    checkSharedLocomotive(t, 0);
    ASSERT_EQ(texts(t),
              std::vector<std::string>{"itinéraire 1 : les trains 1 « a » et 2 « b » commandent en même temps "
                                       "la locomotive d'adresse 7."});
    EXPECT_EQ(t.warnings[0].time, 501.0);
}

// The check runs after each loop back at 10 s and 20 s, but the loop is told once, at 10 s.
// AlarmCheck keeps state between calls: sounds at 101 s and 102 s during step 2 give one warning,
// and a sound at 401 s in the new step 3 gives another, so alarms are told once per step.
TEST(TimelineChecks, LoopAndAlarmAreToldOnceEach)
{
    Timeline t;
    t.lanes = {lane(1, "a")};
    TimelineLane& a = t.lanes[0];
    for (double when : {10.0, 20.0}) {
        a.loopBacks.push_back(when);
        checkEndlessRoute(t, 0);
    }
    AlarmCheck alarm;
    a.steps = {step(2, 3, 0, 300)};
    for (double when : {101.0, 102.0}) {
        a.sounds.push_back({when, "alarm.wav", true});
        alarm(t, 0);
    }
    a.steps.push_back(step(3, 3, 300, 500));
    a.sounds.push_back({401.0, "alarm.wav", true});
    alarm(t, 0);
    EXPECT_EQ(texts(t), (std::vector<std::string>{
                            "itinéraire 1, train 1 « a » : le trajet boucle sans fin (retour à l'étape 1) ; "
                            "l'itinéraire ne s'arrête qu'avec ESC.",
                            "itinéraire 1, train 1 « a », étape 2 : l'alarme sonne, le train est depuis plus de "
                            "100 s sur la même étape.",
                            "itinéraire 1, train 1 « a », étape 3 : l'alarme sonne, le train est depuis plus de "
                            "100 s sur la même étape."}));
    EXPECT_EQ(t.warnings[0].time, 10.0);
}

// reportsLostIn returns the set of detectors whose report a single read's bytes lose; each case's
// expectation follows its what text, and a lone byte loses nothing.
TEST(TimelineChecks, AReportIsLostWhenALaterOneOfTheSameReadSetsItBackToZero)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::set<int> lost;
    } cases[] = {
        {"2 at 1 then back at 0", {212, 210}, {2}},
        {"2 at 1 among other bytes, then 0", {0, 212, 105, 210}, {2}},
        {"2 at 0 then at 1", {210, 212}, {}},
        {"2 at 1, 0, then 1 again", {212, 210, 212}, {}},
        {"2 at 1 then 3 at 1 with 2 kept", {212, 216}, {}},
        {"2 at 1, then 3 at 1 clearing 2", {212, 214}, {2}},
        {"the other group", {232, 230}, {6}},
        {"a lone report", {212}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reportsLostIn(c.bytes), c.lost);
    }
}

// Per the expected text, lane 0 waits on detector 2 from 10 s. Lane 1 has finished, and lane 2
// waits on another detector, so neither is told. The TimelineChecks object keeps state, so the
// same read again at 13 s adds nothing and the warning stays dated 12 s.
TEST(TimelineChecks, ALostReportIsToldAtTheReadOncePerLaneAndDetector)
{
    const std::string lostText =
        "itinéraire 1, train 1 « a », étape 1 : attente du détecteur 2 : son compte rendu à 1 est arrivé avec un "
        "autre qui le remet à 0, et la marche ne garde que le dernier état de chaque groupe.";
    Timeline t;
    t.lanes = {lane(1, "a"), lane(2, "b"), lane(3, "c")};
    t.lanes[0].steps = {step(1, 3, 10, 60, kLoopCode + 2)};
    t.lanes[1].steps = {step(1, 4, 10, 60, kLoopCode + 2)};
    t.lanes[1].finishedAt = 10.0;                            // finished: not waiting
    t.lanes[2].steps = {step(1, 5, 10, 60, kLoopCode + 3)};  // waits on another detector
    TimelineChecks checks(true);
    checks.stationRead(t, 0, {212, 210}, 12.0);
    checks.stationRead(t, 0, {212, 210}, 13.0);
    ASSERT_EQ(texts(t), std::vector<std::string>{lostText});
    EXPECT_EQ(t.warnings[0].time, 12.0);
    EXPECT_EQ(t.warnings[0].lane, 0);

    // Lanes of an itinerary that closed are not looked at; at the end, a
    // wait whose report was lost is not also unscripted.
    Timeline closed = t;
    closed.warnings.clear();
    TimelineChecks later(true);
    later.stationRead(closed, 3, {212, 210}, 14.0);
    EXPECT_TRUE(closed.warnings.empty());
    // Only the --until message is expected, so no unscripted-wait warning joins it.
    later.laneCut(closed, 0, 60.0);
    EXPECT_EQ(texts(closed), std::vector<std::string>{"la simulation s'arrête (--until) : itinéraire 1, train 1 « a » "
                                                      "n'a pas fini (étape 1)."});
}

// The wait begins at 10 s. A loss of detector 2's report at 12 s, or exactly at 10 s, suppresses
// the warning; a loss at 9 s, before the wait, or a loss on detector 3 does not. A warning is
// dated at the wait's start.
TEST(TimelineChecks, AtTheEndAWaitNeverReportedByTheScriptIsTold)
{
    const std::string silentText =
        "itinéraire 1, train 1 « a », étape 1 : attente du détecteur 2, que le script ne signale jamais.";
    struct Case {
        const char* what;
        LostReports lost;
        bool silent;
    } cases[] = {
        {"report lost during the wait", {{2, 12.0}}, false},
        {"lost when the wait began", {{2, 10.0}}, false},
        {"lost before the wait began", {{2, 9.0}}, true},
        {"another detector's report lost", {{3, 12.0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline t;
        t.lanes = {lane(1, "a")};
        t.lanes[0].steps = {step(1, 3, 10, 60, kLoopCode + 2)};
        checkScriptSilence(t, 0, c.lost);
        EXPECT_EQ(texts(t), c.silent ? std::vector<std::string>{silentText} : std::vector<std::string>{});
        if (c.silent) {
            EXPECT_EQ(t.warnings[0].time, 10.0);
        }
    }

    // A finished train, or one waiting on a detector the station has not, is
    // not told.
    Timeline t;
    t.lanes = {lane(1, "a"), lane(2, "b")};
    t.lanes[0].steps = {step(1, 3, 10, 60, kLoopCode + 2)};
    t.lanes[0].finishedAt = 60.0;
    t.lanes[1].steps = {step(1, 5, 10, 60, kLoopCode + 9)};
    // Lane 0 has finished and lane 1 waits on kLoopCode + 9, so neither is told.
    for (int l : {0, 1}) checkScriptSilence(t, l, {});
    EXPECT_TRUE(t.warnings.empty());
}

TEST(TimelineChecks, ItinerariesNotStartedArePastTheStartedOnesOfTheSelection)
{
    Timeline t;
    checkItinerariesNotStarted(t, {3, 0, 11, 5, 3, 7}, 2, 60.0);
    EXPECT_EQ(texts(t),
              (std::vector<std::string>{"la simulation s'arrête (--until) : l'itinéraire 3 n'a pas commencé.",
                                        "la simulation s'arrête (--until) : l'itinéraire 7 n'a pas commencé."}));
    // A warning about an itinerary rather than a lane carries lane -1.
    EXPECT_EQ(t.warnings[0].lane, -1);
}
