// The emergency stop as users start it, on the simulated station over a
// pseudo-terminal: `ferovia stop` with no run, `ferovia stop` refused by the
// port that a run holds, and `ferovia run` ended by SIGTERM. The station's
// log gives the bytes it received, in order.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "ChildProcess.h"
#include "StationLog.h"
#include "TestSupport.h"

using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

// Train 3 forward and train 5 backward, each waiting on a detector that never
// reports: itinerary 1 runs until something ends it.
struct TwoWaitingTrains {
    TwoWaitingTrains()
    {
        dir.write("layout/temp/nord.txt",
                  "3,1,8,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n"
                  "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
        dir.write("layout/temp/sud.txt",
                  "5,0,6,0,0,0,0,0,0,0,0,0,105,0,0,0\r\n"
                  "5,0,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
        dir.write("layout/trajet01.txt", "nord\r\nsud\r\n");
        dir.write("layout/f1.txt", "1\r\n");
        dir.write("layout/portcomarduino.txt", "9\r\n");
    }

    // The bytes the station received, once it has ended.
    std::vector<int> stationReceived()
    {
        station.signal(SIGINT);
        station.waitFor(10s);
        return receivedBytes(station.output());
    }

    TempWorkingDir dir;
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"}};
    ChildProcess station{{FEROVIA_BINARY, "station-sim", "--com", "7"}, env, dir.path(), "station"};
};

const char* const kStopCaptions =
    "Label4: Arrêt d'urgence\n"
    "Label4: Arrêt d'urgence : 2 locomotive(s) arrêtée(s)\n";

}  // namespace

TEST(EmergencyStopEndToEnd, StopCommandStopsTheSelectedTrainsOnTheGivenPort)
{
    TwoWaitingTrains layout;
    ASSERT_TRUE(waitForPath(layout.dir.path() / "config/ferovia/ports/COM7", 60s)) << layout.station.errors();

    ChildProcess stop({FEROVIA_BINARY, "-C", "layout", "stop", "--port", "7"}, layout.env, layout.dir.path(), "stop");
    ASSERT_EQ(stop.waitFor(60s), 0) << stop.errors();

    EXPECT_EQ(layout.stationReceived(), (std::vector<int>{3, 1, 100, 5, 0, 100}));
    EXPECT_EQ(stop.output(), kStopCaptions);
    EXPECT_EQ(stop.errors(), "");
    // --port is not saved.
    EXPECT_EQ(layout.dir.read("layout/portcomarduino.txt"), "9\r\n");
}

TEST(EmergencyStopEndToEnd, RunEndedBySigtermStopsItsTrainsAndExitsWithThreeStopSaysHowWhileItRuns)
{
    TwoWaitingTrains layout;
    ASSERT_TRUE(waitForPath(layout.dir.path() / "config/ferovia/ports/COM7", 60s)) << layout.station.errors();

    ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, layout.env, layout.dir.path(), "run");
    // Both trains have their commands: the run now waits on the detectors.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (layout.station.output().find("groupe de fonctions 2 : adresse 5") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    // The run holds the port: only it can stop its trains, and the refusal
    // says how.
    ChildProcess stop({FEROVIA_BINARY, "-C", "layout", "stop", "--port", "7"}, layout.env, layout.dir.path(), "stop");
    EXPECT_EQ(stop.waitFor(60s), 1) << stop.errors();
    EXPECT_NE(stop.errors().find("Arrêt d'urgence impossible\u00A0: locomotive(s) 3, 5 non arrêtée(s). Le port COM7"),
              std::string::npos)
        << stop.errors();
    EXPECT_NE(stop.errors().find(
                  "est déjà ouvert par un autre programme (ou par une autre opération en cours). Si c'est une "
                  "exécution d'itinéraires, arrêtez-la elle-même\u00A0: bouton «\u00A0Arrêt d'urgence\u00A0» ou "
                  "F12 dans sa fenêtre, Ctrl+\\ dans le terminal de ferovia run ou SIGTERM (kill PID).\n"),
              std::string::npos)
        << stop.errors();

    run.signal(SIGTERM);
    ASSERT_EQ(run.waitFor(30s), 3) << run.errors();

    const std::vector<int> expected = {
        3, 1, 108, 3, 150, 3,   190,  // train 3: speed 8 forward, functions off
        5, 0, 106, 5, 150, 5,   190,  // train 5: speed 6 backward, functions off
        3, 1, 100, 5, 0,   100,       // the stop: slot order, last directions
    };
    EXPECT_EQ(layout.stationReceived(), expected);
    EXPECT_EQ(run.errors(), "ferovia : arrêt d'urgence\n");
    // Both trains of the panel at speed 0.
    std::string captions = run.output();
    EXPECT_NE(captions.find("Label4: Arrêt d'urgence\nLabel13: 0\nLabel27: 0\n"
                            "Label4: Arrêt d'urgence : 2 locomotive(s) arrêtée(s)\n"),
              std::string::npos)
        << captions;
    EXPECT_EQ(captions.find("fin de l'itinéraire"), std::string::npos) << captions;
}
