// The hardware senders as a user runs them: `ferovia sprog-loco ...` and the
// others in a child process, writing to `ferovia station-sim` over a
// pseudo-terminal; what the station decodes is read from its log. Real time is
// only waited on, with generous limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ferovia;

namespace {

constexpr auto kPatience = 15s;

// `ferovia ARGS...` with the COM link folder and the output files in folder.
test::ChildProcess start(const fs::path& folder, std::vector<std::string> args, const std::string& name)
{
    args.insert(args.begin(), FEROVIA_BINARY);
    return test::ChildProcess(args, {{"XDG_CONFIG_HOME", folder.string()}}, folder, name);
}

// The decoded lines of the station's log, without their times, in order.
std::vector<std::string> decoded(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log) {
        size_t start = line.find_first_not_of(" 0123456789.");
        if (start == std::string::npos) continue;
        std::string text = line.substr(start);
        if (text.starts_with("ligne SPROG") || text.starts_with("trame") || text.starts_with("requête") ||
            text.starts_with("commande") || text.starts_with("octet") || text.starts_with("groupe")) {
            out.push_back(text);
        }
    }
    return out;
}

class HardwareCommandLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim_.waitForLine("Station simulée sur COM7", kPatience)); }

    // Runs the sender to its end; its exit status.
    int send(std::vector<std::string> args)
    {
        args.insert(args.begin(), {std::string("-C"), dir.path().string()});
        test::ChildProcess sender = start(dir.path(), args, "sender");
        std::optional<int> status = sender.waitFor(kPatience);
        senderErrors = sender.errors();
        senderOutput = sender.outputLines();
        return status.value_or(-1);
    }

    // What the station decoded, once the port was closed again.
    std::vector<std::string> stationSaw()
    {
        EXPECT_TRUE(sim_.waitForLine("port fermé par le programme", kPatience));
        return decoded(sim_.outputLines());
    }

    test::TempWorkingDir dir;
    // The station-sim plays the SPROG and the Lenz interface, which do not
    // restart when their port is opened.
    test::ChildProcess sim_ = start(dir.path(), {"station-sim", "--com", "7", "--boot", "0"}, "station");
    std::string senderErrors;
    std::vector<std::string> senderOutput;
};

}  // namespace

TEST_F(HardwareCommandLine, SprogLocoSendsItsEightLines)
{
    ASSERT_EQ(send({"sprog-loco", "--port", "7", "3", "1", "50", "1"}), 0) << senderErrors;
    EXPECT_EQ(stationSaw(), (std::vector<std::string>{
                                "ligne SPROG « A 3 » : adresse 3",
                                "ligne SPROG « A 3 » : adresse 3",
                                "ligne SPROG « > 50 » : vitesse 50, sens 1",
                                "ligne SPROG « > 50 » : vitesse 50, sens 1",
                                "ligne SPROG « O 3 90 93 » : groupe de fonctions 1, adresse 3, F0=1 F1=0 F2=0 F3=0 "
                                "F4=0, contrôle OK",
                                "ligne SPROG « O 3 90 93 » : groupe de fonctions 1, adresse 3, F0=1 F1=0 F2=0 F3=0 "
                                "F4=0, contrôle OK",
                                "ligne SPROG « O 3 B0 B3 » : groupe de fonctions 2, adresse 3, F5=0 F6=0 F7=0 F8=0, "
                                "contrôle OK",
                                "ligne SPROG « O 3 B0 B3 » : groupe de fonctions 2, adresse 3, F5=0 F6=0 F7=0 F8=0, "
                                "contrôle OK",
                            }));
}

TEST_F(HardwareCommandLine, SprogAccessoryGoesWhereConfigTxtSays)
{
    dir.write("config.txt", "1,2\r\n");
    ASSERT_EQ(send({"sprog-accessory", "--port", "7", "6", "0"}), 0) << senderErrors;
    EXPECT_EQ(senderOutput, std::vector<std::string>{"Label11: O 82 FA 78"});
    EXPECT_EQ(stationSaw(),
              std::vector<std::string>(3, "ligne SPROG « O 82 FA 78 » : accessoire 6, position 0, contrôle OK"));

    // Routed nowhere: the port is not even opened, and the user is told why.
    dir.write("config.txt", "2,2\r\n");
    EXPECT_EQ(send({"sprog-accessory", "--port", "7", "6", "0"}), 1);
    EXPECT_NE(senderErrors.find("Rien n'a été envoyé pour l'accessoire 6"), std::string::npos) << senderErrors;
    // A SPROG accessory it cannot serve: refused, nothing written.
    dir.write("config.txt", "1,2\r\n");
    EXPECT_EQ(send({"sprog-accessory", "--port", "7", "17", "1"}), 1);
    EXPECT_NE(senderErrors.find("accessoires 1 à 16"), std::string::npos) << senderErrors;
    int opened = 0;
    for (const std::string& line : sim_.outputLines()) opened += line.find("port ouvert") != std::string::npos;
    EXPECT_EQ(opened, 1);
}

TEST_F(HardwareCommandLine, LenzLocoSendsSpeedAndBothFunctionGroups)
{
    ASSERT_EQ(send({"lenz-loco", "--port", "7", "3", "1", "20", "0", "1", "0", "0", "0", "0", "0", "0", "1"}), 0)
        << senderErrors;
    EXPECT_EQ(stationSaw(), (std::vector<std::string>{
                                "trame Lenz vitesse : adresse 3, sens 1, vitesse 20, contrôle OK",
                                "trame Lenz groupe de fonctions 1 : adresse 3, F0=0 F1=1 F2=0 F3=0 F4=0, contrôle OK",
                                "trame Lenz groupe de fonctions 2 : adresse 3, F5=0 F6=0 F7=0 F8=1, contrôle OK",
                            }));
    EXPECT_EQ(send({"lenz-loco", "--port", "7", "300", "1", "20"}), 1);
    EXPECT_NE(senderErrors.find("adresses de locomotive 0 à 255"), std::string::npos) << senderErrors;
}

TEST_F(HardwareCommandLine, LenzAccessorySendsTheActivateThenTheDeactivateRequest)
{
    ASSERT_EQ(send({"lenz-accessory", "--port", "7", "6", "1"}), 0) << senderErrors;
    EXPECT_EQ(senderOutput, (std::vector<std::string>{"Label38: 6", "Label39: 1"}));
    EXPECT_EQ(stationSaw(), (std::vector<std::string>{
                                "requête d'accessoire : accessoire 6, position 1, activation, contrôle OK",
                                "requête d'accessoire : accessoire 6, position 1, désactivation, contrôle OK",
                            }));
}

TEST(BoardOutputCommandLine, WithoutABoardSaysSoInFrench)
{
    // A VM110 plugged into the test machine would be switched: leave it alone.
    std::error_code ec;
    for (const auto& device : fs::directory_iterator("/sys/bus/usb/devices", ec)) {
        std::ifstream vendor(device.path() / "idVendor");
        std::string id;
        if (vendor >> id && id == "10cf") GTEST_SKIP() << "une carte Velleman est branchée";
    }
    test::TempWorkingDir dir;
    test::ChildProcess board = start(dir.path(), {"-C", dir.path().string(), "board-output", "4", "1"}, "board");
    EXPECT_EQ(board.waitFor(kPatience), 1);
    EXPECT_NE(board.errors().find("Aucune carte VM110 n'est branchée"), std::string::npos) << board.errors();

    test::ChildProcess outside = start(dir.path(), {"-C", dir.path().string(), "board-output", "9", "1"}, "outside");
    EXPECT_EQ(outside.waitFor(kPatience), 1);
    EXPECT_NE(outside.errors().find("sorties 1 à 8"), std::string::npos) << outside.errors();
}
