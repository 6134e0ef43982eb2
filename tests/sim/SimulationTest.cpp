// The dry run: the demo layout played on the virtual clock, line by line; one
// small layout per warning; the station's automatic answers; faulty files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "TestSupport.h"
#include "base/Errors.h"
#include "run/ItineraryRun.h"
#include "sim/Simulation.h"

using namespace ferovia;
using namespace ferovia::test;

namespace {

// Splits on '\n' only, so a '\r' before it stays in the line; a last line without a newline is
// still kept, and an empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string readFile(const std::filesystem::path& path)
{
    // Opened in binary mode so the bytes, line ends included, reach the comparison unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file of the folder with its content.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder)
{
    // Keys are paths relative to the folder and the map is ordered, so two snapshots of the same
    // folder compare equal exactly when the same regular files hold the same bytes, wherever the
    // folder sits; directories themselves are not recorded.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = readFile(entry.path());
    }
    return files;
}

// The whole output of `ferovia simulate`.
std::string simulated(const SimulationOptions& options, Timeline* timeline = nullptr)
{
    std::ostringstream out;
    // simulate writes the transcript as it plays and printSimulationEnd appends the closing
    // summary to the same stream; the timeline is copied out only when the caller passes one.
    Timeline t = simulate(options, &out);
    printSimulationEnd(t, out);
    if (timeline) *timeline = t;
    return out.str();
}

// A step line of a route file: address, direction, speed, F0..F8, duration,
// accessory, position, sound.
std::string step(int address, int speed, int duration, int accessory = 0, int position = 0, int sound = 0)
{
    // Direction is always 1 and F0 to F8 are always zero. For example, step(3, 5, 2) gives
    // "3,1,5,0,0,0,0,0,0,0,0,0,2,0,0,0\r\n".
    return std::to_string(address) + ",1," + std::to_string(speed) + ",0,0,0,0,0,0,0,0,0," + std::to_string(duration) +
           "," + std::to_string(accessory) + "," + std::to_string(position) + "," + std::to_string(sound) + "\r\n";
}

}  // namespace

TEST(Simulation, DemoSelectionLineByLineOnTheVirtualClockWritingNothing)
{
    TempWorkingDir dir;
    // The demo is copied into the temporary working folder so the run reads it from there, and the
    // snapshot taken next can show that nothing in it was written.
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path(), std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> before = folderContents(dir.path());

    SimulationOptions options;
    options.script = "station.txt";
    Timeline timeline;
    std::string output = simulated(options, &timeline);

    // The transcript of the demo: itinerary 1's two shuttles with their
    // detector waits (answered by the demo station's script) and turnout 6,
    // then itinerary 2; the first byte at 3.000, 0.5 s between the bytes of
    // a command, a byte on the line 1/960 s.
    std::vector<std::string> expected = linesOf(readFile(FEROVIA_SIM_TEST_DIR "/demo-simulation.txt"));
    std::vector<std::string> actual = linesOf(output);
    // Runs to the longer of the two lengths so a missing or extra line is reported with its
    // number; ASSERT stops at the first difference, so the later indexes are never read out of
    // range.
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        ASSERT_LT(i, actual.size()) << "missing from line " << i + 1 << ": " << expected[i];
        ASSERT_LT(i, expected.size()) << "extra line " << i + 1 << ": " << actual[i];
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }

    // The same files, the same bytes; and nothing written in the layout.
    EXPECT_EQ(simulated(options), output);
    EXPECT_EQ(folderContents(dir.path()), before);

    // The timeline the picture is drawn from.
    ASSERT_EQ(timeline.lanes.size(), 3u);
    // The test relies on lane order: the two trains of itinerary 1 first, then itinerary 2's lane.
    const TimelineLane& north = timeline.lanes[0];
    const TimelineLane& south = timeline.lanes[1];
    const TimelineLane& quarry = timeline.lanes[2];
    EXPECT_EQ(laneName(south), "itinéraire 1, train 2 « navette sud »");
    EXPECT_EQ(quarry.itinerary, 2);
    // The itinerary ends with the pass that moves the last train onto its
    // last step: that step's bar has no length.
    ASSERT_EQ(north.steps.size(), 5u);
    // Five steps with the last one of zero length, and itinerary 2's lane starting at that same
    // instant, means the next itinerary begins on the pass that ends the previous one.
    EXPECT_DOUBLE_EQ(north.steps[4].start, north.steps[4].end);
    EXPECT_DOUBLE_EQ(north.steps[4].end, quarry.start);
    EXPECT_EQ(detectorWaitedOn(north.steps[1].fields), 1);
    EXPECT_DOUBLE_EQ(north.steps[1].start, north.steps[0].end);
    // The 0.5 ms tolerance covers the transcript's three decimals.
    EXPECT_NEAR(north.steps[1].end, 12.521, 5e-4);  // the pass that read 211
    ASSERT_EQ(south.turnouts.size(), 1u);
    EXPECT_EQ(south.turnouts[0].accessory, 6);
    EXPECT_EQ(south.turnouts[0].position, 0);
    EXPECT_NEAR(south.turnouts[0].time, 7.0, 1e-4);  // each wait ends a few microseconds past its time
    ASSERT_EQ(north.sounds.size(), 2u);
    EXPECT_EQ(north.sounds[1].file, "sound/2.wav");
    EXPECT_TRUE(south.finishedAt.has_value());
    EXPECT_TRUE(timeline.warnings.empty());
    // The simulated duration is where the last lane ends; nothing is counted past it.
    EXPECT_DOUBLE_EQ(timeline.duration, quarry.end);
}

TEST(Simulation, StationAnswersEachDetectorWaitAfterItsDelayThenClearsIt)
{
    TempWorkingDir dir;
    // Step 1 is a 2 s timed step. Step 2, of duration 106, is the wait that the comment below
    // calls detector 6; steps 3 and 4 stop the train.
    dir.write("temp/a.txt", step(3, 5, 2) + step(3, 8, 106) + step(3, 0, 2) + step(3, 0, 1));
    dir.write("trajet04.txt", "\"a\"\r\n");
    SimulationOptions options;
    options.itineraries = {4};
    // With no script, the station answers each detector wait this many seconds after the wait
    // begins.
    options.detectorAfter = 4;
    Timeline timeline;
    std::string output = simulated(options, &timeline);

    ASSERT_EQ(timeline.lanes.size(), 1u);
    const std::vector<TimelineStep>& steps = timeline.lanes[0].steps;
    ASSERT_GE(steps.size(), 3u);
    ASSERT_EQ(steps[1].index, 2);
    // Detector 6 is bit 2 of the second group: 232, read by the pass that
    // ends the wait; then 230 sent a second later, read at the first pass
    // after it.
    char reported[64];
    // The leading '\n' anchors the match to the start of a line, and %.3f matches the transcript's
    // three-decimal times.
    std::snprintf(reported, sizeof reported, "\n%.3f reçu : 232\n", steps[1].start + 4);
    EXPECT_NE(output.find(reported), std::string::npos) << output;
    EXPECT_NEAR(steps[1].end, steps[1].start + 4, 1e-3);  // the pass that reads it
    std::size_t clear = output.find(" reçu : 230\n");
    ASSERT_NE(clear, std::string::npos) << output;
    // rfind finds the newline before the match, so the substring starts with that line's time,
    // which stod reads up to the first non-numeric character.
    double clearRead = std::stod(output.substr(output.rfind('\n', clear) + 1));
    EXPECT_GE(clearRead, steps[1].start + 5);
    // 230 is sent one second after 232, so the pass that reads it comes no earlier than start + 5
    // and, allowing for the pass timing, within two idle passes after.
    EXPECT_LE(clearRead, steps[1].start + 5 + 2 * kPassIdleSeconds);
    // The message operand is evaluated only when the expectation fails, so warnings[0] is read
    // only when there is a warning.
    EXPECT_TRUE(timeline.warnings.empty()) << timeline.warnings[0].text;
}

TEST(Simulation, UntilEndsTheSimulationThere)
{
    TempWorkingDir dir;
    dir.write("temp/a.txt", step(3, 5, 50) + step(3, 0, 1));
    dir.write("trajet01.txt", "\"a\"\r\n");
    dir.write("trajet02.txt", "\"a\"\r\n");
    // f1.txt selects itineraries 1 and 2, and both use the same route "a".
    dir.write("f1.txt", "1\r\n2\r\n");
    SimulationOptions options;
    // The 50 s step of route "a" is still running at 30 s, so the simulation has to be cut off in
    // the middle of a step.
    options.until = 30;
    Timeline timeline;
    std::string output = simulated(options, &timeline);
    EXPECT_DOUBLE_EQ(timeline.duration, 30.0);
    EXPECT_NE(output.find("\nDurée simulée : 30.000 s\n"), std::string::npos);
    // Only one lane exists because itinerary 2 never started before the cut-off.
    ASSERT_EQ(timeline.lanes.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.lanes[0].end, 30.0);
    EXPECT_DOUBLE_EQ(timeline.lanes[0].steps.back().end, 30.0);
    // One warning names the unfinished train with its current step, and the other names the
    // itinerary that never began.
    EXPECT_NE(output.find("Attention : 30.000 s, la simulation s'arrête (--until) : itinéraire 1, train 1 « a » "
                          "n'a pas fini (étape 1).\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Attention : 30.000 s, la simulation s'arrête (--until) : l'itinéraire 2 n'a pas "
                          "commencé.\n"),
              std::string::npos)
        << output;
}

struct WarningCase {
    const char* name;
    // Written after f1.txt and trajet01.txt, so an entry with one of those names would replace it.
    std::map<std::string, std::string> files;  // besides f1.txt "1" and trajet01.txt
    std::vector<std::string> routes;           // of itinerary 1
    SimulationOptions options;
    // Matched by substring and in order, so a case only needs the part of each text that is
    // distinctive.
    std::vector<std::string> expected;  // each warning's text holds one of these, in time order
};

class SimulationWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SimulationWarnings, EachFaultOfALayoutIsNamedOnce)
{
    const WarningCase& c = GetParam();
    TempWorkingDir dir;
    dir.write("f1.txt", "1\r\n");
    std::string names;
    // Each route name is written in quotes on its own CRLF-ended line, the format in which trajet
    // files list their routes.
    for (const std::string& r : c.routes) names += "\"" + r + "\"\r\n";
    dir.write("trajet01.txt", names);
    for (const auto& [file, content] : c.files) dir.write(file, content);

    // No output stream is passed; only the timeline's warnings are checked.
    Timeline timeline = simulate(c.options, nullptr);
    std::vector<std::string> texts;
    for (const TimelineWarning& w : timeline.warnings) texts.push_back(w.text);
    // Equal counts make each fault appear exactly once: a warning raised twice would fail here
    // before the texts are compared.
    ASSERT_EQ(texts.size(), c.expected.size()) << ::testing::PrintToString(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(texts[i].find(c.expected[i]), std::string::npos) << texts[i];
    }
    // Warnings must come out in non-decreasing time, matching the order of the expected lists.
    for (std::size_t i = 1; i < timeline.warnings.size(); ++i) {
        EXPECT_LE(timeline.warnings[i - 1].time, timeline.warnings[i].time);
    }
}

SimulationOptions until(double seconds, double detectorAfter = kDefaultDetectorAfter)
{
    // Sets a simulated end time and the default detector delay, used by cases whose trains would
    // otherwise wait or loop forever.
    SimulationOptions o;
    o.until = seconds;
    o.detectorAfter = detectorAfter;
    return o;
}

SimulationOptions withScript(double seconds)
{
    // The script name is fixed, so any case using this helper must supply station.txt among its
    // files.
    SimulationOptions o = until(seconds);
    o.script = "station.txt";
    return o;
}

// Each case's name becomes the test's suffix, so names must be unique identifiers. Durations over
// 100 make detector waits, as the expected texts show; for example, 110 waits on detector 10,
// which lies outside the range 1 to 8, and a case whose route comes back to its first step is
// reported as looping without end.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SimulationWarnings,
    ::testing::Values(
        WarningCase{"NothingToSay",
                    {{"temp/a.txt", step(3, 5, 4, 2, 1) + step(3, 0, 101) + step(3, 0, 1) + step(3, 0, 1)},
                     {"temp/b.txt", step(5, 5, 4, 2, 1) + step(5, 0, 1) + step(5, 0, 1)}},
                    {"a", "b"},
                    {},
                    {}},
        WarningCase{"SameLocomotiveByTwoTrains",
                    {{"temp/a.txt", step(3, 5, 6) + step(3, 0, 1)}, {"temp/b.txt", step(3, 9, 6) + step(3, 0, 1)}},
                    {"a", "b"},
                    {},
                    {"les trains 1 « a » et 2 « b » commandent en même temps la locomotive d'adresse 3."}},
        WarningCase{
            "TurnoutBothWaysWithinTenSeconds",
            {{"temp/a.txt", step(3, 5, 8, 4, 1) + step(3, 0, 1)}, {"temp/b.txt", step(5, 5, 8, 4, 0) + step(5, 0, 1)}},
            {"a", "b"},
            {},
            {"l'aiguille 4 est mise en position 1 par itinéraire 1, train 1 « a » puis en position 0 par "
             "itinéraire 1, train 2 « b », à moins de 10 s d'écart."}},
        // Train 1 asks for 6 at 1 on every pass of its step, from 3 s; train
        // 2 sets it to 0 from 18 s on, each time its route comes round again.
        WarningCase{
            "TurnoutFoughtOverLongAfterTheFirstRequest",
            {{"temp/a.txt", step(3, 5, 99, 6, 1) + step(3, 0, 1)},
             {"temp/b.txt", step(5, 5, 15, 7, 0) + step(5, 5, 5, 6, 0) + step(5, 0, 100) + step(5, 0, 1)}},
            {"a", "b"},
            until(90),
            {"l'aiguille 6 est mise en position 1 par itinéraire 1, train 1 « a » puis en position 0 par "
             "itinéraire 1, train 2 « b », à moins de 10 s d'écart.",
             "itinéraire 1, train 2 « b » : le trajet boucle sans fin",
             "itinéraire 1, train 1 « a » n'a pas fini (étape 1).", "itinéraire 1, train 2 « b » n'a pas fini"}},
        WarningCase{"TurnoutBothWaysFarApartIsFine",
                    {{"temp/a.txt", step(3, 5, 8, 4, 1) + step(3, 0, 1)},
                     {"temp/b.txt", step(5, 5, 20) + step(5, 5, 8, 4, 0) + step(5, 0, 1)}},
                    {"a", "b"},
                    {},
                    {}},
        WarningCase{"AlarmOfATrainWaitingTooLong",
                    {{"temp/a.txt", step(3, 5, 2) + step(3, 0, 1)},
                     {"temp/b.txt", step(5, 5, 103) + step(5, 0, 1) + step(5, 0, 1)},
                     {"alarm.wav", "RIFF"}},
                    {"a", "b"},
                    until(3600, 120),
                    {"itinéraire 1, train 2 « b », étape 1 : l'alarme sonne, le train est depuis plus de 100 s sur "
                     "la même étape."}},
        WarningCase{"DetectorThatCanNeverReport",
                    {{"temp/a.txt", step(3, 5, 110) + step(3, 0, 1)}},
                    {"a"},
                    until(20),
                    {"étape 1 : attente du détecteur 10, qui ne peut jamais signaler de train (détecteurs 1 à 8).",
                     "itinéraire 1, train 1 « a » n'a pas fini (étape 1)."}},
        WarningCase{"DetectorThatTheScriptNeverReports",
                    {{"temp/a.txt", step(3, 5, 2) + step(3, 5, 102) + step(3, 0, 1)},
                     {"station.txt", "after 3,1,105 wait 1 send 211\n"}},
                    {"a"},
                    withScript(60),
                    {"étape 2 : attente du détecteur 2, que le script ne signale jamais.",
                     "itinéraire 1, train 1 « a » n'a pas fini (étape 2)."}},
        WarningCase{"DetectorReportAmongOtherBytesIsTaken",
                    {{"temp/a.txt", step(3, 5, 2) + step(3, 5, 102) + step(3, 0, 1)},
                     {"station.txt", "after 3,1,105 wait 4 send 0 212\n"}},
                    {"a"},
                    withScript(60),
                    {}},
        WarningCase{"DetectorReportClearedInTheSameRead",
                    {{"temp/a.txt", step(3, 5, 2) + step(3, 5, 102) + step(3, 0, 1)},
                     {"station.txt", "after 3,1,105 wait 4 send 212 210\n"}},
                    {"a"},
                    withScript(60),
                    {"étape 2 : attente du détecteur 2 : son compte rendu à 1 est arrivé avec un autre qui le "
                     "remet à 0, et la marche ne garde que le dernier état de chaque groupe.",
                     "itinéraire 1, train 1 « a » n'a pas fini (étape 2)."}},
        WarningCase{
            "MissingSoundFile",
            {{"temp/a.txt", step(3, 5, 2, 0, 0, 7) + step(3, 0, 1, 0, 0, 1) + step(3, 0, 1)}, {"sound/1.wav", "RIFF"}},
            {"a"},
            {},
            {"étape 1 : le son « sound/7.wav » est introuvable dans le dossier « "}},
        WarningCase{"TwoAnswersDueAtOnceAreBothTaken",
                    {{"temp/a.txt", step(3, 5, 2) + step(3, 0, 101) + step(3, 0, 1)},
                     {"temp/b.txt", step(5, 5, 2) + step(5, 0, 102) + step(5, 0, 1)}},
                    {"a", "b"},
                    until(60),
                    {}},
        WarningCase{"RouteWhoseFirstStepLoops",
                    {{"temp/a.txt", step(3, 5, 100) + step(3, 0, 1)}},
                    {"a"},
                    until(60),
                    {"itinéraire 1, train 1 « a » : le trajet boucle sans fin (retour à l'étape 1)",
                     "itinéraire 1, train 1 « a » n'a pas fini (étape 1)."}},
        WarningCase{"RouteThatLoopsWithoutEnd",
                    {{"temp/a.txt", step(3, 5, 4) + step(3, 0, 100) + step(3, 0, 1)}},
                    {"a"},
                    until(60),
                    {"itinéraire 1, train 1 « a » : le trajet boucle sans fin (retour à l'étape 1)",
                     "itinéraire 1, train 1 « a » n'a pas fini (étape 1)."}}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

TEST(Simulation, FaultyFilesAreReportedBeforeAnythingIsPlayed)
{
    TempWorkingDir dir;
    dir.write("f1.txt", "1\r\n2\r\n");
    dir.write("temp/a.txt", step(3, 5, 2) + step(3, 0, 1));
    dir.write("trajet01.txt", "\"a\"\r\n");
    // Itinerary 1 is valid, but itinerary 2 names a route with no file. The empty output checked
    // afterwards shows that every file is loaded before the first itinerary plays.
    dir.write("trajet02.txt", "\"absent\"\r\n");
    std::ostringstream out;
    try {
        simulate({}, &out);
        FAIL() << "a missing route was not reported";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.txt"), std::string::npos) << e.what();
    }
    EXPECT_EQ(out.str(), "");  // itinerary 1 did not play

    // The route is repaired so that the only remaining fault is the script's first line, which the
    // error must locate by its line number.
    dir.write("trajet02.txt", "\"a\"\r\n");
    dir.write("station.txt", "at 2 send 999\n");
    SimulationOptions options;
    options.script = "station.txt";
    try {
        simulate(options, &out);
        FAIL() << "a faulty script was not reported";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("ligne 1"), std::string::npos) << e.what();
    }
    // The same stream serves both calls, so an empty stream shows that neither run printed
    // anything before throwing.
    EXPECT_EQ(out.str(), "");
}
