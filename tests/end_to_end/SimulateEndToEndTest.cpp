// `ferovia simulate` against the layout: one itinerary of the demo played for
// real, by `ferovia run` over a pseudo-terminal to the simulated station, and
// by the dry run with the same station script, gives the same bytes in the
// same order and at the same times, to within a pass of the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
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
    // its time (passes 20 ms apart once the commands are sent): 6.020,
    // 10.040, 15.060, where the train reaches its last step.
    EXPECT_EQ(lines.back(), "Durée simulée : 15.060 s");
    std::ifstream picture(dir.path() / "layout/quarry.svg");
    std::string svg((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("« carrière »"), std::string::npos);
}
