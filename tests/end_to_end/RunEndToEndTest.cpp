// `ferovia run` on a real serial line: the simulated station on a
// pseudo-terminal, two trains with a detector wait each and a turnout. The
// station's log gives the bytes it received, in order, with their times.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "ChildProcess.h"
#include "StationLog.h"
#include "TestSupport.h"

using namespace ferovia::test;
using namespace std::chrono_literals;

TEST(RunEndToEnd, TwoTrainsDetectorWaitsAndATurnoutOverASerialLine)
{
    TempWorkingDir dir;
    // address, direction, speed, F0..F8, duration, accessory, position, sound
    dir.write("layout/temp/nord.txt",
              "3,1,8,1,0,0,0,0,0,0,0,0,5,0,0,0\r\n"
              "3,1,12,1,0,0,0,0,0,0,0,0,101,0,0,0\r\n"
              "3,1,0,1,0,0,0,0,0,0,0,0,1,0,0,0\r\n"
              "3,1,0,1,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("layout/temp/sud.txt",
              "5,0,6,0,0,0,0,0,0,0,0,0,10,6,1,0\r\n"
              "5,0,9,0,0,0,0,0,0,0,0,0,105,0,0,0\r\n"
              "5,1,0,0,0,0,0,0,0,0,0,0,1,0,0,0\r\n"
              "5,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("layout/trajet01.txt", "nord\r\nsud\r\n");
    dir.write("layout/f1.txt", "1\r\n");
    dir.write("station.txt",
              "after 3,1,112 wait 1 send 211\n"
              "after 5,0,109 wait 1 send 231\n");
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"}};

    ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", "7", "--script", "station.txt"}, env, dir.path(),
                         "station");
    ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM7", 60s)) << station.errors();

    ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "run");
    std::optional<int> status = run.waitFor(90s);
    station.signal(SIGINT);
    station.waitFor(10s);
    ASSERT_EQ(status, 0) << run.errors();

    std::vector<int> values = receivedBytes(station.output());
    const std::vector<int> expected = {
        3,    1,    108,  3,    166,  3,    190,  // train 3: speed 8 forward, F0 on, F5-F8 off
        5,    0,    106,  5,    150,  5,    190,  // train 5: speed 6 backward, functions off
        0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8,       // turnout 6 to position 1
        3,    1,    112,                          // train 3 after 5 s: speed 12 towards detector 1
        3,    1,    100,                          // detector 1 reports: train 3 stops
        5,    0,    109,                          // train 5 after 10 s: speed 9 towards detector 5
        5,    1,    100,                          // detector 5 reports: train 5 stops
    };
    EXPECT_EQ(values, expected) << station.output();

    // The 0.5 s gaps between the bytes of a command and the frame going out
    // in one write are checked on the virtual clock by the station tests: how
    // late a byte reaches the far end of a pseudo-terminal depends on the
    // machine's load, so this test checks only what crossed the line.

    std::string captions = run.output();
    EXPECT_NE(captions.find("Label4: itinéraire N° 1\n"), std::string::npos);
    EXPECT_NE(captions.find("Label49: 1\n"), std::string::npos);
    EXPECT_NE(captions.find("Label53: 1\n"), std::string::npos);
    EXPECT_NE(captions.find("Label21: 6\nLabel64: 1\n"), std::string::npos);
    EXPECT_NE(captions.find("Label4: fin de l'itinéraire\n"), std::string::npos);
}

TEST(RunEndToEnd, PortThatCannotBeOpenedAndStationThatDisappears)
{
    TempWorkingDir dir;
    dir.write("layout/temp/a.txt", "3,1,5,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("layout/trajet01.txt", "a\r\n");
    dir.write("layout/f1.txt", "1\r\n");
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"}};

    // No station linked as COM 7: a link to a device that is not there.
    std::filesystem::create_directories(dir.path() / "config/ferovia/ports");
    std::filesystem::create_symlink("/dev/serial/by-id/absent", dir.path() / "config/ferovia/ports/COM7");
    {
        ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "absent");
        ASSERT_EQ(run.waitFor(30s), 1);
        EXPECT_NE(run.errors().find("Le port COM7 ("), std::string::npos) << run.errors();
        EXPECT_NE(run.errors().find("introuvable"), std::string::npos) << run.errors();
    }
    std::filesystem::remove(dir.path() / "config/ferovia/ports/COM7");

    // The station ends while the train waits on its detector.
    ChildProcess station({FEROVIA_BINARY, "station-sim", "--com", "7"}, env, dir.path(), "station");
    ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM7", 60s)) << station.errors();
    ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "gone");
    // Wait for the first commands to reach the station, then stop it.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (station.output().find("commande vitesse") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    station.signal(SIGINT);
    ASSERT_TRUE(station.waitFor(10s).has_value());
    std::optional<int> status = run.waitFor(10s);
    ASSERT_TRUE(status.has_value()) << "the run did not end when its station went away";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(run.errors().find("a disparu"), std::string::npos) << run.errors();
}
