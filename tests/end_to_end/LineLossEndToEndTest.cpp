// A station line that hangs up under `ferovia run` and `ferovia record`: the
// simulated station is killed, its pseudo-terminal's far end closes, and each
// ends with the message naming the port, its device and the hang-up. Neither
// would end otherwise before long (the run's trains wait on detectors that
// never come, the recording waits for ESC): how soon they end is measured in
// bench/dead_line.cpp, and bounded by the program's own waits, tested on the
// virtual clock. Real time is only waited on, with generous limits.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

class LineLoss : public ::testing::Test {
protected:
    // The simulated station on COM 7, until it is killed.
    void startStation(const std::string& script = "")
    {
        dir.write("station.txt", script);
        station.emplace(
            std::vector<std::string>{FEROVIA_BINARY, "station-sim", "--com", "7", "--script", "station.txt"}, env,
            dir.path(), "station");
        ASSERT_TRUE(waitForPath(dir.path() / "config/ferovia/ports/COM7", 60s)) << station->errors();
    }
    // What the program says once its station was killed.
    void expectEndOnHangUp(ChildProcess& program)
    {
        std::optional<int> status = program.waitFor(60s);
        ASSERT_TRUE(status.has_value()) << "it went on over a dead line";
        EXPECT_EQ(*status, 1);
        const std::string errors = program.errors();
        EXPECT_NE(errors.find("Le port COM7 (" + (dir.path() / "config/ferovia/ports/COM7").string() + " → /dev/pts/"),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("a disparu (câble débranché ou centrale arrêtée)\u00A0: la ligne a raccroché."),
                  std::string::npos)
            << errors;
    }

    TempWorkingDir dir;
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"}};
    std::optional<ChildProcess> station;
};

}  // namespace

TEST_F(LineLoss, ARunWhoseTrainsTwoToFourWaitOnDetectorsEndsWhenTheLineHangsUp)
{
    // Train 1 is done after its one step; trains 2 to 4 wait on detectors
    // that never come, and nothing more is written for 30 s.
    dir.write("layout/temp/court.txt", "3,1,5,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    for (int k = 2; k <= 4; ++k) {
        dir.write("layout/temp/d" + std::to_string(k) + ".txt",
                  std::to_string(k + 2) + ",1,6,0,0,0,0,0,0,0,0,0,10" + std::to_string(k) + ",0,0,0\r\n" +
                      std::to_string(k + 2) + ",1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    }
    dir.write("layout/trajet01.txt", "court\r\nd2\r\nd3\r\nd4\r\n");
    dir.write("layout/f1.txt", "1\r\n");
    startStation();
    ChildProcess run({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "run");
    // Train 4's last command of its step: everything is written.
    ASSERT_TRUE(station->waitForLine("groupe de fonctions 2 : adresse 6", 60s)) << run.errors();
    station->signal(SIGKILL);
    expectEndOnHangUp(run);
}

TEST_F(LineLoss, ARecordingEndsWhenTheLineHangsUpKeepingWhatItRecorded)
{
    dir.write("layout/temp.txt", "the previous recording\r\n");
    startStation("after open wait 3 send 7\n");
    ChildProcess record({FEROVIA_BINARY, "-C", "layout", "record", "--port", "7"}, env, dir.path(), "record");
    ASSERT_TRUE(record.waitForLine("Label4: 7", 60s)) << record.errors();
    station->signal(SIGKILL);
    expectEndOnHangUp(record);
    EXPECT_EQ(dir.read("layout/temp.txt").substr(0, 6), "7,1,0,");
}
