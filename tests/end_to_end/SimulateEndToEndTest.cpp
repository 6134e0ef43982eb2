// `ferovia simulate` against the layout: one itinerary of the demo played for
// real, by `ferovia run` over a pseudo-terminal to the simulated station, and
// by the dry run with the same station script, gives the same bytes in the
// same order and at the same times, to within a pass of the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "base/FrenchText.h"
#include "run/ItineraryRun.h"

using namespace ferovia;
using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

struct SentByte {
    int value;
    double time;
};

// The bytes of the "T envoyé : …" lines of a trace, each with its write's time.
std::vector<SentByte> sentBytes(const std::string& trace)
{
    static const std::regex line(R"(^([0-9]+\.[0-9]+) envoyé :((?: [0-9]+)+)$)");
    std::vector<SentByte> bytes;
    std::istringstream in(trace);
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
        if (!std::regex_match(text, m, line)) continue;
        std::istringstream values(m[2].str());
        for (int v; values >> v;) bytes.push_back({v, std::stod(m[1].str())});
    }
    return bytes;
}

// What a trace says went out, in order: each byte sent ("211") and each
// sound played ("son sound/1.wav"), without the times.
std::vector<std::string> sentInOrder(const std::string& trace)
{
    static const std::regex sound(R"(^Son: (.+)$)");
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
        if (std::regex_match(text, m, sound)) out.push_back("son " + m[1].str());
        for (const SentByte& b : sentBytes(text)) out.push_back(std::to_string(b.value));
    }
    return out;
}

// A route step: the fields other than these are 0.
std::string step(int address, int direction, int speed, int duration, int accessory = 0, int position = 0,
                 int sound = 0)
{
    return std::to_string(address) + "," + std::to_string(direction) + "," + std::to_string(speed) +
           ",0,0,0,0,0,0,0,0,0," + std::to_string(duration) + "," + std::to_string(accessory) + "," +
           std::to_string(position) + "," + std::to_string(sound) + "\r\n";
}

std::map<std::string, std::string> environment(const TempWorkingDir& dir)
{
    return {{"XDG_CONFIG_HOME", (dir.path() / "config").string()}, {"QT_QPA_PLATFORM", "offscreen"}};
}

}  // namespace

TEST(SimulateEndToEnd, SameBytesAtTheSameTimesAsTheRunOverASerialLine)
{
    TempWorkingDir dir;
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path() / "layout",
                          std::filesystem::copy_options::recursive);
    dir.write("layout/f1.txt", "1\r\n");  // the two shuttles, their detectors and turnout 6
    auto env = environment(dir);

    ChildProcess simulation({FEROVIA_BINARY, "-C", "layout", "simulate", "--itinerary", "1", "--script", "station.txt"},
                            env, dir.path(), "simulate");
    ASSERT_EQ(simulation.waitFor(30s), 0) << simulation.errors();
    std::vector<SentByte> simulated = sentBytes(simulation.output());
    ASSERT_GT(simulated.size(), 30u) << simulation.output();
    EXPECT_DOUBLE_EQ(simulated[0].time, 3.0);

    // The dry run's clock reads 3 s at its first byte; the real one counts
    // from the program's start. Each byte's time since the byte before it
    // agrees to within one pass of the run: a step ends at the first pass
    // after its time, and the passes of the two runs do not fall at the same
    // instants. A small allowance covers the real process being scheduled a
    // little late; a machine so busy that it is scheduled later still gets
    // two more tries (the bytes must match on every one).
    const double allowance = kPassIdleSeconds + 0.03;
    double best = 1e9;
    for (int attempt = 0; attempt < 3 && best > allowance; ++attempt) {
        std::string com = std::to_string(7 + attempt);
        ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", com, "--script", "layout/station.txt"}, env,
                             dir.path(), "station" + com);
        ASSERT_TRUE(waitForPath(dir.path() / ("config/ferovia/ports/COM" + com), 60s)) << station.errors();
        ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", com, "--trace"}, env, dir.path(),
                         "run" + com);
        std::optional<int> status = run.waitFor(90s);
        station.signal(SIGINT);
        station.waitFor(10s);
        ASSERT_EQ(status, 0) << run.errors();

        std::vector<SentByte> real = sentBytes(run.output());
        ASSERT_EQ(real.size(), simulated.size()) << run.output() << "\n---\n" << simulation.output();
        for (std::size_t i = 0; i < real.size(); ++i) ASSERT_EQ(real[i].value, simulated[i].value) << "byte " << i;
        double worst = 0;
        for (std::size_t i = 1; i < real.size(); ++i) {
            double realGap = real[i].time - real[i - 1].time;
            double simulatedGap = simulated[i].time - simulated[i - 1].time;
            worst = std::max(worst, std::abs(realGap - simulatedGap));
        }
        std::cout << "try " << attempt + 1 << ": worst difference between the gaps " << worst * 1000 << " ms\n";
        best = std::min(best, worst);
    }
    EXPECT_LE(best, allowance);
}

TEST(SimulateEndToEnd, OptionsAndFaultyFiles)
{
    TempWorkingDir dir;
    std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", dir.path() / "layout",
                          std::filesystem::copy_options::recursive);
    auto env = environment(dir);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--itinerary", "11"}, 2, frenchSpacing("Option --itinerary : 11 doit être compris entre 1 et 10.")},
        {{"--until", "1h"}, 2, guillemets("1h") + " n'est pas une durée"},
        {{"--detector-after"}, 2, "option inconnue ou sans valeur " + guillemets("--detector-after")},
        {{"--script", "absent.txt"}, 1, "absent.txt"},
        {{"--itinerary", "3"}, 1, "trajet03.txt"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {FEROVIA_BINARY, "-C", "layout", "simulate"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess p(argv, env, dir.path(), "options");
        EXPECT_EQ(p.waitFor(30s), c.status) << c.args[0];
        EXPECT_NE(p.errors().find(c.message), std::string::npos) << p.errors();
        EXPECT_EQ(p.output(), "") << c.args[0];
    }

    ChildProcess quarry(
        {FEROVIA_BINARY, "-C", "layout", "simulate", "--itinerary", "2", "--until", "100", "--svg", "quarry.svg"}, env,
        dir.path(), "quarry");
    ASSERT_EQ(quarry.waitFor(30s), 0) << quarry.errors();
    std::vector<std::string> lines = quarry.outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Label4: itinéraire N° 2");
    // Steps of 3, 4 and 5 s from 3.000, each ending at the first pass after
    // its time: passes 20 ms apart once the commands are sent, each wait
    // ending a little past its time as on a real clock, so the pass that
    // falls on 6.000 already ends the first step; the train reaches its last
    // step at 15.000 (to the millisecond).
    EXPECT_EQ(lines.back(), "Durée simulée : 15.000 s");
    std::ifstream picture(dir.path() / "layout/quarry.svg");
    std::string svg((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("« carrière »"), std::string::npos);
}

// Layouts whose steps end on a tie, played for real by `ferovia run` over a
// pseudo-terminal to `ferovia station-sim` and by the dry run with the same
// station script: the same bytes and sounds in the same order. A real line
// always lets a little time pass, so a step whose time equals what its
// commands waited ends on the pass that sent them; the dry run's waits end a
// little past their time to do the same. The layouts play at once, each on
// its own port.
TEST(SimulateEndToEnd, SameBytesInTheSameOrderAsTheRunOnLayoutsOfTies)
{
    struct Layout {
        const char* name;
        std::map<std::string, std::string> files;  // beside a copy of the demo's config.txt and sound/
    };
    const std::vector<Layout> layouts = {
        // Train 1's first step lasts 2 s, the time of its speed command and
        // its two function groups: it ends on the pass that sent them, before
        // train 2 sends its own; train 2's second step does the same.
        {"pas-de-2-s",
         {{"temp/a.txt", step(3, 1, 5, 2) + step(3, 1, 8, 2) + step(3, 1, 0, 5) + step(3, 1, 0, 5)},
          {"temp/b.txt", step(5, 0, 6, 3) + step(5, 0, 9, 2) + step(5, 0, 0, 5) + step(5, 0, 0, 5)},
          {"trajet01.txt", "a\r\nb\r\n"},
          {"f1.txt", "1\r\n"},
          {"station.txt", "at 60 exit\n"}}},
        // Three itineraries in a row, each with two trains: train 2 plays
        // sound 1 on its first two steps, train 1's first step of 2 s ends on
        // the pass that sent its commands, which lets the sound play again
        // before train 2's second step and not after: it plays once a round.
        {"trois-itineraires",
         {{"temp/s1.txt", step(3, 1, 5, 2) + step(3, 1, 8, 3) + step(3, 1, 0, 1) + step(3, 1, 0, 1)},
          {"temp/s2.txt", step(5, 1, 5, 3, 0, 0, 1) + step(5, 1, 7, 3, 0, 0, 1) + step(5, 1, 0, 1) + step(5, 1, 0, 1)},
          {"trajet01.txt", "s1\r\ns2\r\n"},
          {"trajet02.txt", "s1\r\ns2\r\n"},
          {"trajet03.txt", "s1\r\ns2\r\n"},
          {"f1.txt", "1\r\n2\r\n3\r\n"},
          {"station.txt", "at 60 exit\n"}}},
        // The train waits on detector 1 from 11 s; the script reports it at
        // 12 s from the port's opening and frees it half a second later.
        {"regle-at",
         {{"temp/d.txt", step(3, 1, 5, 8) + step(3, 1, 8, 101) + step(3, 1, 0, 2) + step(3, 1, 0, 2)},
          {"trajet01.txt", "d\r\n"},
          {"f1.txt", "1\r\n"},
          {"station.txt", "at 12 send 211\nat 12.5 send 210\nat 60 exit\n"}}},
        // Train 2 throws turnout 6 one way then the other, on steps of 2 s.
        {"aiguille",
         {{"temp/t1.txt", step(3, 1, 5, 3) + step(3, 1, 0, 2) + step(3, 1, 0, 2)},
          {"temp/t2.txt", step(5, 1, 5, 2, 6, 1) + step(5, 1, 7, 2, 6, 0) + step(5, 1, 0, 2) + step(5, 1, 0, 2)},
          {"trajet01.txt", "t1\r\nt2\r\n"},
          {"f1.txt", "1\r\n"},
          {"station.txt", "at 60 exit\n"}}},
        // The demo's whole selection with its own script.
        {"demo", {}},
    };

    TempWorkingDir dir;
    auto env = environment(dir);
    std::vector<std::vector<std::string>> simulated;
    for (const Layout& layout : layouts) {
        std::filesystem::path folder = dir.path() / layout.name;
        std::filesystem::copy(FEROVIA_EXAMPLES_DIR "/demo", folder, std::filesystem::copy_options::recursive);
        for (const auto& [file, text] : layout.files) dir.write(std::filesystem::path(layout.name) / file, text);
        ChildProcess simulation({FEROVIA_BINARY, "-C", layout.name, "simulate", "--script", "station.txt"}, env,
                                dir.path(), std::string("simulate-") + layout.name);
        ASSERT_EQ(simulation.waitFor(30s), 0) << layout.name << simulation.errors();
        simulated.push_back(sentInOrder(simulation.output()));
        ASSERT_GT(simulated.back().size(), 10u) << layout.name << simulation.output();
    }

    std::vector<std::unique_ptr<ChildProcess>> stations;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        std::string com = std::to_string(11 + i);
        stations.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{FEROVIA_BINARY, "station-sim", "--com", com, "--script",
                                     std::string(layouts[i].name) + "/station.txt"},
            env, dir.path(), "station" + com));
        ASSERT_TRUE(waitForPath(dir.path() / ("config/ferovia/ports/COM" + com), 60s)) << stations.back()->errors();
        runs.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{FEROVIA_BINARY, "-C", layouts[i].name, "run", "--port", com, "--trace"}, env,
            dir.path(), "run" + com));
    }
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(layouts[i].name);
        std::optional<int> status = runs[i]->waitFor(120s);
        stations[i]->signal(SIGINT);
        stations[i]->waitFor(10s);
        ASSERT_EQ(status, 0) << runs[i]->errors();
        std::vector<std::string> real = sentInOrder(runs[i]->output());
        std::size_t same = 0;
        while (same < real.size() && same < simulated[i].size() && real[same] == simulated[i][same]) ++same;
        EXPECT_TRUE(same == real.size() && same == simulated[i].size())
            << "first difference after " << same << " of " << real.size() << " (real) and " << simulated[i].size()
            << " (dry run)\n"
            << runs[i]->output();
    }
}
