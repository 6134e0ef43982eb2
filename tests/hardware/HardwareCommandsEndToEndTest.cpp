// The hardware senders as a user runs them: `ferovia sprog-loco ...` and the
// others in a child process, writing to `ferovia station-sim` over a
// pseudo-terminal; what the station decodes is read from its log. Real time is
// only waited on, with generous limits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace ferovia;

namespace {

// Upper limit for each wait here. waitForLine and waitForExit return as soon as their condition
// holds.
constexpr auto kPatience = 15s;

// `ferovia ARGS...` with the COM link folder under configHome; standard
// output is read as lines while it runs.
class Ferovia {
public:
    Ferovia(const fs::path& configHome, std::vector<std::string> args)
    {
        // Two pipes are made: the child writes its standard output and standard error into the
        // write ends, and the parent reads the read ends.
        int out[2], err[2];
        EXPECT_EQ(::pipe(out), 0);
        EXPECT_EQ(::pipe(err), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Standard input comes from /dev/null, so a command that reads the keyboard sees the
            // end of input at once.
            int devNull = ::open("/dev/null", O_RDONLY);
            ::dup2(devNull, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // After dup2 the child closes the originals, so the only write ends it keeps are
            // descriptors 1 and 2.
            for (int fd : {out[0], out[1], err[0], err[1], devNull}) ::close(fd);
            ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            args.insert(args.begin(), FEROVIA_BINARY);
            std::vector<char*> argv;
            // execv needs mutable char pointers, taken from the child's own copy of args, with a
            // null pointer at the end.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(FEROVIA_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The parent keeps only the read ends. Having closed its copies of the write ends, it sees
        // end of file once the child closes them.
        output_ = out[0];
        errors_ = err[0];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
    }
    ~Ferovia()
    {
        // A child not yet reaped by waitForExit is killed and reaped, so a failing test leaves no
        // process behind.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(output_);
        ::close(errors_);
    }

    // The first line from here on that holds the text.
    std::optional<std::string> waitForLine(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            // The search resumes at checked_, which moves past the match, so the next call starts
            // after it and no line is returned twice.
            for (; checked_ < lines_.size(); ++checked_) {
                if (lines_[checked_].find(text) != std::string::npos) return lines_[checked_++];
            }
            // read(100) waits up to 100 ms for either pipe. The loop ends only at the deadline,
            // which returns nullopt.
            if (std::chrono::steady_clock::now() > deadline || !read(100)) {
                if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            }
        }
    }

    std::optional<int> waitForExit()
    {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The status is the exit code, or 128 plus the signal number for a killed child,
                // for example 137 for SIGKILL.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                // Reading while waiting keeps the pipes from filling, which would block a child
                // that writes a lot.
                read(20);
            }
        }
        // After the exit, read(0) drains what remains without waiting.
        while (read(0)) {
        }
        return status_;
    }

    void signal(int number) { ::kill(pid_, number); }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& errors() const { return errorText_; }

private:
    bool read(int timeoutMs)
    {
        pollfd p[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        // No ready descriptor within timeoutMs, or a poll error, returns false without reading.
        if (::poll(p, 2, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n;
        bool got = false;
        // Both pipes are non-blocking, so each loop drains its pipe and stops when no data is left
        // or at end of file.
        while ((n = ::read(errors_, buffer, sizeof buffer)) > 0) {
            errorText_.append(buffer, n);
            got = true;
        }
        while ((n = ::read(output_, buffer, sizeof buffer)) > 0) {
            partial_.append(buffer, n);
            got = true;
        }
        size_t end;
        // Complete lines move to lines_, and an unfinished tail waits in partial_ for the rest:
        // "abc\nde" adds "abc" and leaves "de".
        while ((end = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
        return got;
    }

    pid_t pid_ = -1;
    int output_ = -1, errors_ = -1;
    std::optional<int> status_;
    std::vector<std::string> lines_;
    // Index of the first line in lines_ that waitForLine has not yet searched.
    size_t checked_ = 0;
    std::string partial_, errorText_;
};

// The decoded lines of the station's log, without their times, in order.
std::vector<std::string> decoded(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log) {
        // Skips the leading time, such as "   1.234 ", by finding the first character that is not
        // a space, digit or dot. A line made only of those characters is dropped.
        size_t start = line.find_first_not_of(" 0123456789.");
        if (start == std::string::npos) continue;
        std::string text = line.substr(start);
        // Only lines that report a decoded SPROG line, frame, request, command, group or stray
        // byte are kept.
        if (text.starts_with("ligne SPROG") || text.starts_with("trame") || text.starts_with("requête") ||
            text.starts_with("commande") || text.starts_with("octet") || text.starts_with("groupe")) {
            out.push_back(text);
        }
    }
    return out;
}

class HardwareCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The station and every sender get the temporary folder as their config home, so the
        // senders find the COM7 link the station made.
        sim_.emplace(dir.path(), std::vector<std::string>{"station-sim", "--com", "7"});
        ASSERT_TRUE(sim_->waitForLine("Station simulée sur COM7"));
    }

    // Runs the sender to its end; its exit status.
    int send(std::vector<std::string> args)
    {
        // -C points the sender at the temporary folder, where some tests write config.txt.
        args.insert(args.begin(), {std::string("-C"), dir.path().string()});
        // The sender runs to its end inside this call; its errors and output lines are copied out
        // before it is destroyed.
        Ferovia sender(dir.path(), args);
        std::optional<int> status = sender.waitForExit();
        senderErrors = sender.errors();
        senderOutput = sender.lines();
        // Returns -1 when the sender did not end within kPatience.
        return status.value_or(-1);
    }

    // What the station decoded, once the port was closed again.
    std::vector<std::string> stationSaw()
    {
        // Waiting for the close ensures the sender's last bytes are decoded before the log is
        // read.
        EXPECT_TRUE(sim_->waitForLine("port fermé par le programme"));
        return decoded(sim_->lines());
    }

    test::TempWorkingDir dir;
    // Declared after dir, it is destroyed first, so the station is stopped before the folder is
    // removed.
    std::optional<Ferovia> sim_;
    std::string senderErrors;
    std::vector<std::string> senderOutput;
};

}  // namespace

TEST_F(HardwareCommandLine, SprogLocoSendsItsEightLines)
{
    ASSERT_EQ(send({"sprog-loco", "--port", "7", "3", "1", "50", "1"}), 0) << senderErrors;
    // Each of the four SPROG lines is expected twice, in the order address, speed, function group
    // 1, function group 2.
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
    // With "1,2" the accessory is sent over SPROG; with "2,2" below it is routed nowhere.
    dir.write("config.txt", "1,2\r\n");
    ASSERT_EQ(send({"sprog-accessory", "--port", "7", "6", "0"}), 0) << senderErrors;
    EXPECT_EQ(senderOutput, std::vector<std::string>{"Label11: O 82 FA 78"});
    // Three identical decoded lines come from the one request.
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
    // Counts the openings across all three sends: only the first reached the port, so neither
    // refusal opened it.
    for (const std::string& line : sim_->lines()) opened += line.find("port ouvert") != std::string::npos;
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
    // Address 300 is outside 0 to 255, so the command is refused with exit status 1.
    EXPECT_EQ(send({"lenz-loco", "--port", "7", "300", "1", "20"}), 1);
    EXPECT_NE(senderErrors.find("adresses de locomotive 0 à 255"), std::string::npos) << senderErrors;
}

TEST_F(HardwareCommandLine, LenzAccessorySendsTheActivateThenTheDeactivateRequest)
{
    ASSERT_EQ(send({"lenz-accessory", "--port", "7", "6", "1"}), 0) << senderErrors;
    EXPECT_EQ(senderOutput, (std::vector<std::string>{"Label38: 6", "Label39: 1"}));
    // Activation comes first, then deactivation, for the same accessory and position.
    EXPECT_EQ(stationSaw(), (std::vector<std::string>{
                                "requête d'accessoire : accessoire 6, position 1, activation, contrôle OK",
                                "requête d'accessoire : accessoire 6, position 1, désactivation, contrôle OK",
                            }));
}

TEST(BoardOutputCommandLine, WithoutABoardSaysSoInFrench)
{
    // A VM110 plugged into the test machine would be switched: leave it alone.
    std::error_code ec;
    // A device whose idVendor reads 10cf skips the test, as the skip message says a board is
    // plugged in. If the folder cannot be read, ec keeps the loop empty.
    for (const auto& device : fs::directory_iterator("/sys/bus/usb/devices", ec)) {
        std::ifstream vendor(device.path() / "idVendor");
        std::string id;
        if (vendor >> id && id == "10cf") GTEST_SKIP() << "une carte Velleman est branchée";
    }
    test::TempWorkingDir dir;
    // No station is needed: with no board plugged in, the command ends with status 1.
    Ferovia board(dir.path(), {"-C", dir.path().string(), "board-output", "4", "1"});
    EXPECT_EQ(board.waitForExit(), 1);
    EXPECT_NE(board.errors().find("Aucune carte VM110 n'est branchée"), std::string::npos) << board.errors();

    // Output 9 is outside 1 to 8 and is refused with status 1.
    Ferovia outside(dir.path(), {"-C", dir.path().string(), "board-output", "9", "1"});
    EXPECT_EQ(outside.waitForExit(), 1);
    EXPECT_NE(outside.errors().find("sorties 1 à 8"), std::string::npos) << outside.errors();
}
