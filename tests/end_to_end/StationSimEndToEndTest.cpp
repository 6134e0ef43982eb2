// The simulated station as a user starts it: `ferovia station-sim` in a child
// process, with its link folder in a temporary XDG_CONFIG_HOME, opened from
// here as a serial device. Real time is only waited on, with generous limits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "tools/PseudoTerminal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ferovia::test::ChildProcess;

namespace {

// Upper limit for each wait in this file. readBytes stops as soon as its bytes arrive, so the
// limit only matters when something hangs.
constexpr auto kPatience = 15s;

// Opens the link as the program opens a station port: raw, 9600 baud.
int openSerial(const fs::path& link)
{
    // O_NONBLOCK keeps the open from waiting on modem lines and lets readBytes rely on poll. On
    // failure it returns -1 with errno set, which the tests print through strerror.
    int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fd;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    // CLOCAL ignores the modem lines and CREAD enables the receiver, so the station's bytes can be
    // read after cfmakeraw.
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

void writeBytes(int fd, const std::vector<uint8_t>& bytes)
{
    // A short write fails the test. Because this ASSERT is in a void helper, it returns from the
    // helper only and the test body goes on.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
}

// The next count bytes from the station, or fewer if they do not come.
std::vector<uint8_t> readBytes(int fd, size_t count)
{
    std::vector<uint8_t> bytes;
    // There is one deadline for the whole read, not one per byte: asking for 2 bytes waits at most
    // kPatience in total.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (bytes.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A spent deadline, a poll timeout or a poll error ends the loop, so the caller gets the
        // bytes so far and its EXPECT_EQ shows what is missing.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t byte;
        // One byte is read per poll. A failed read just loops back to poll until the deadline.
        if (::read(fd, &byte, 1) == 1) bytes.push_back(byte);
    }
    return bytes;
}

std::vector<int> receivedValues(const std::vector<std::string>& lines)
{
    // Matches a log line such as "  1.234 reçu : 112": an optionally indented time with three
    // decimals, then the byte value, which is captured.
    static const std::regex received(R"(^ *\d+\.\d{3} reçu : (\d+)$)");
    std::vector<int> values;
    std::smatch m;
    for (const std::string& line : lines) {
        if (std::regex_match(line, m, received)) values.push_back(std::stoi(m[1]));
    }
    return values;
}

bool present(const fs::path& path)
{
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is gone still counts as
    // present. Only a missing entry gives false.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

class StationSim : public ::testing::Test {
protected:
    // `ferovia station-sim ARGS...` with its link folder and its output files here.
    ChildProcess start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {FEROVIA_BINARY, "station-sim"});
        // Setting XDG_CONFIG_HOME to the temporary folder is what puts the station's link at link
        // below.
        return ChildProcess(args, {{"XDG_CONFIG_HOME", dir.path().string()}}, dir.path(), "sim");
    }

    ferovia::test::TempWorkingDir dir;
    // This is where a station started with --com 7 links its pseudo-terminal. The tests check that
    // it appears, that it points into /dev/pts, and that it is removed.
    fs::path link = dir.path() / "ferovia" / "ports" / "COM7";
};

}  // namespace

TEST_F(StationSim, LogsAndDecodesTrafficAndAnswersFromScriptAndKeyboard)
{
    dir.write("script.txt",
              "at 0 send 9                        # at the boot: the opening of the port\n"
              "after open wait 0.1 send 250\n"
              "after 5,1,112 wait 0.2 send 211    # the train reaches detector 1\n");
    // --boot 0 gives no start-up window, so no byte the test writes is ignored.
    ChildProcess sim = start({"--com", "7", "--script", (dir.path() / "script.txt").string(), "--boot", "0"});
    // The ready line names the link; only once it is seen is the link known to exist.
    ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7 : " + link.string(), kPatience));
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::read_symlink(link).string().starts_with("/dev/pts/"));

    int port = openSerial(link);
    ASSERT_GE(port, 0) << std::strerror(errno);
    // 9 comes from the first script line and 250 from the second, in that order.
    EXPECT_EQ(readBytes(port, 2), (std::vector<uint8_t>{9, 250}));
    EXPECT_TRUE(sim.waitForLine("envoyé : 9 (ligne 1 du script)", kPatience));
    EXPECT_TRUE(sim.waitForLine("envoyé : 250 (ligne 2 du script)", kPatience));

    // The expected lines below follow this stream in order. The one frame whose check byte differs
    // (0xD9 where 0xD8 was computed) must be reported, and the trailing 130 belongs to no command.
    const std::vector<uint8_t> sent = {5, 1,   112,  0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD8,
                                       5, 167, 0xFF, 0xFE, 0x52, 0x01, 0x8B, 0xD9, 130};
    writeBytes(port, sent);
    EXPECT_TRUE(sim.waitForLine("commande vitesse : adresse 5, sens 1, vitesse 12", kPatience));
    EXPECT_TRUE(sim.waitForLine("requête d'accessoire : accessoire 6, position 1, activation, contrôle OK", kPatience));
    EXPECT_TRUE(sim.waitForLine("groupe de fonctions 1 : adresse 5, F0=1 F1=1 F2=0 F3=0 F4=0", kPatience));
    EXPECT_TRUE(sim.waitForLine("contrôle FAUX (reçu 0xD9, attendu 0xD8)", kPatience));
    EXPECT_TRUE(sim.waitForLine("octet sans commande : 130", kPatience));
    // Every byte is logged as received, whether decoded, faulty or stray, so the logged values
    // equal the stream.
    EXPECT_EQ(receivedValues(sim.outputLines()), std::vector<int>(sent.begin(), sent.end()));
    // The 5,1,112 at the head of the stream matches the third script rule, which answers 211 after
    // 0.2 s.
    EXPECT_EQ(readBytes(port, 1), std::vector<uint8_t>{211});
    EXPECT_TRUE(sim.waitForLine("envoyé : 211 (ligne 3 du script)", kPatience));

    // Typed codes go out; a line that is no code is refused; the end of the
    // input does not end the station, and the rule fires again.
    ASSERT_TRUE(sim.writeInput("abc\n230, 231\n"));
    // Closing standard input checks that the end of the keyboard does not stop the station.
    sim.closeInput();
    EXPECT_EQ(readBytes(port, 2), (std::vector<uint8_t>{230, 231}));
    writeBytes(port, {5, 1, 112});
    // The after-rule is not one-shot: the same three bytes trigger 211 again.
    EXPECT_EQ(readBytes(port, 1), std::vector<uint8_t>{211});

    sim.signal(SIGINT);
    // SIGINT is a requested stop: exit status 0, and the link is gone by the time the process has
    // ended.
    EXPECT_EQ(sim.waitFor(kPatience), 0);
    EXPECT_FALSE(present(link));
    EXPECT_TRUE(sim.waitForLine("fin de la simulation (arrêt demandé)", kPatience));
    EXPECT_NE(sim.errors().find("ligne ignorée « abc »"), std::string::npos);
    ::close(port);
}

TEST_F(StationSim, IgnoresWhatComesDuringItsBootAfterEachOpening)
{
    // The station tells the end of its 0.3 s boot by a code sent 0.5 s after
    // the opening; what was written before is lost, what comes after is taken.
    dir.write("script.txt", "after open wait 0.5 send 250\n");
    // --boot 0.3 makes the station ignore what arrives in its first 0.3 s after an opening. The
    // script's 250 at 0.5 s tells the test that this window is over.
    ChildProcess sim = start({"--com", "7", "--script", "script.txt", "--boot", "0.3"});
    ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7", kPatience));
    int port = openSerial(link);
    ASSERT_GE(port, 0) << std::strerror(errno);
    // These bytes are written right after the opening, inside the boot window, so each is logged
    // as ignored.
    writeBytes(port, {5, 1, 112});
    EXPECT_TRUE(sim.waitForLine("démarrage : octet 5 ignoré", kPatience));
    EXPECT_TRUE(sim.waitForLine("démarrage : octet 112 ignoré", kPatience));
    // Waiting for 250 puts the second write after the boot window.
    EXPECT_EQ(readBytes(port, 1), std::vector<uint8_t>{250});
    writeBytes(port, {5, 1, 112});
    EXPECT_TRUE(sim.waitForLine("commande vitesse : adresse 5, sens 1, vitesse 12", kPatience));
    // Ignored bytes are not logged as received, so only the second write's three bytes appear.
    EXPECT_EQ(receivedValues(sim.outputLines()), (std::vector<int>{5, 1, 112}));
    ::close(port);
    sim.signal(SIGINT);
    EXPECT_EQ(sim.waitFor(kPatience), 0);

    // A negative value, a word, a comma decimal and an empty value are each refused with exit
    // status 2 and the same message.
    for (const char* refused : {"-1", "deux", "2,5", ""}) {
        ChildProcess wrong = start({"--com", "7", "--boot", refused});
        EXPECT_EQ(wrong.waitFor(kPatience), 2) << refused;
        EXPECT_NE(wrong.errors().find("durée de démarrage invalide"), std::string::npos) << refused;
    }
}

TEST_F(StationSim, AScriptExitEndsItAndRemovesTheLink)
{
    // "at" counts from the boot: nothing ends before a program opens the port.
    dir.write("script.txt", "at 0.3 exit\n");
    ChildProcess sim = start({"--com", "7", "--script", "script.txt"});
    // Standard input is closed, so the exit can only come from the script line.
    sim.closeInput();
    ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7 : " + link.string(), kPatience));
    int port = openSerial(link);
    ASSERT_GE(port, 0) << std::strerror(errno);
    // The exit comes while the test still holds the port open.
    EXPECT_EQ(sim.waitFor(kPatience), 0);
    ::close(port);
    EXPECT_TRUE(sim.waitForLine("fin de la simulation (ligne 1 du script)", kPatience));
    EXPECT_FALSE(present(link));
    // Only the link goes; the ports folder stays.
    EXPECT_TRUE(fs::is_directory(link.parent_path()));
}

TEST_F(StationSim, AHangUpOrAQuitSignalEndsItAndRemovesTheLink)
{
    for (int number : {SIGHUP, SIGQUIT}) {
        // Output files of its own: the line waited for is this station's.
        ChildProcess sim({FEROVIA_BINARY, "station-sim", "--com", "7"}, {{"XDG_CONFIG_HOME", dir.path().string()}},
                         dir.path(), "sim" + std::to_string(number));
        ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7", kPatience)) << number;
        sim.signal(number);
        EXPECT_EQ(sim.waitFor(kPatience), 0) << number;
        // This is checked after waitFor, so the removal happened before the process ended.
        EXPECT_FALSE(present(link)) << number;
    }
}

TEST_F(StationSim, AProgramKilledWhileItHoldsThePortLeavesItWholeToTheNext)
{
    // A train that waits on detector 1, which never comes.
    dir.write("layout/temp/a.txt", "3,1,5,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    dir.write("layout/trajet01.txt", "a\r\n");
    dir.write("layout/f1.txt", "1\r\n");
    const std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", dir.path().string()},
                                                 {"QT_QPA_PLATFORM", "offscreen"}};
    ChildProcess sim = start({"--com", "7"});
    ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7", kPatience));
    {
        // The inner scope destroys this ChildProcess before the station's log is checked.
        ChildProcess killed({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "killed");
        ASSERT_TRUE(sim.waitForLine("commande vitesse : adresse 3, sens 1, vitesse 5", kPatience)) << killed.errors();
        // SIGKILL gives the run no chance to close the port itself; the kernel closes it when the
        // process dies.
        killed.signal(SIGKILL);
        killed.waitFor(kPatience);
    }
    ASSERT_TRUE(sim.waitForLine("port fermé par le programme", kPatience));

    // The run had the line for itself alone (TIOCEXCL), which refuses every
    // later opening but root's: the station takes that back.
    int port = openSerial(link);
    ASSERT_GE(port, 0) << std::strerror(errno);
    int exclusive = 1;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls every 20 ms until TIOCGEXCL reads 0 or the deadline passes. A failing ioctl also ends
    // the loop.
    while (::ioctl(port, TIOCGEXCL, &exclusive) == 0 && exclusive && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(exclusive, 0);
    ::close(port);

    ChildProcess next({FEROVIA_BINARY, "-C", "layout", "run", "--port", "7"}, env, dir.path(), "next");
    EXPECT_TRUE(sim.waitForLine("commande vitesse : adresse 3, sens 1, vitesse 5", kPatience)) << next.errors();
    next.signal(SIGTERM);
    // 3 is the run's expected exit status when it is stopped by SIGTERM.
    EXPECT_EQ(next.waitFor(kPatience), 3) << next.errors();
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitFor(kPatience), 0);
}

TEST_F(StationSim, ReplacesOnlyItsOwnLeftoverLink)
{
    fs::create_directories(link.parent_path());
    // This pseudo-terminal is kept open by the test, so its path is live, as another running
    // station's link would be.
    ferovia::PseudoTerminal live;

    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message;
    };
    const Case refused[] = {
        {"a user's link", [&] { fs::create_symlink("/dev/serial/by-id/usb-station-if00", link); }, "déjà lié"},
        {"another station's live link", [&] { fs::create_symlink(live.path(), link); }, "une autre station simulée"},
        {"a plain file", [&] { dir.write(link.lexically_relative(dir.path()), "COM7\n"); }, "n'est pas un lien"},
    };
    for (const Case& c : refused) {
        c.make();
        // The target is kept, or an empty path for the plain file, so the test can later check
        // that the entry was left unchanged.
        fs::path before = fs::is_symlink(link) ? fs::read_symlink(link) : fs::path();
        ChildProcess sim = start({"--com", "7"});
        // Each case ends with exit status 1 and its own message, and the entry is neither removed
        // nor retargeted.
        EXPECT_EQ(sim.waitFor(kPatience), 1) << c.what;
        EXPECT_NE(sim.errors().find(c.message), std::string::npos) << c.what;
        ASSERT_TRUE(present(link)) << c.what;
        EXPECT_EQ(fs::is_symlink(link) ? fs::read_symlink(link) : fs::path(), before) << c.what;
        // The entry is cleared so the next case starts with nothing at link.
        fs::remove(link);
    }

    // A link to a pseudo-terminal that is gone is what a killed station leaves: replaced.
    fs::create_symlink("/dev/pts/987654", link);
    // A link into /dev/pts whose device does not exist is taken as a leftover and replaced.
    ChildProcess sim = start({"--com", "7"});
    ASSERT_TRUE(sim.waitForLine("Station simulée sur COM7", kPatience));
    fs::path device = fs::read_symlink(link);
    EXPECT_NE(device, "/dev/pts/987654");
    EXPECT_TRUE(fs::exists(device));
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.waitFor(kPatience), 0);
    EXPECT_FALSE(present(link));
}

TEST_F(StationSim, AFaultyScriptIsNamedAndNoLinkIsMade)
{
    // The first line is valid and 300 on the second is out of range, so a fault late in the script
    // still prevents the link.
    dir.write("script.txt", "at 1 send 211\nat 2 send 300\n");
    ChildProcess sim = start({"--com", "7", "--script", "script.txt"});
    EXPECT_EQ(sim.waitFor(kPatience), 1);
    EXPECT_NE(sim.errors().find(
                  "Script «\u00A0script.txt\u00A0», ligne 2\u00A0: «\u00A0300\u00A0» n'est pas un code de 0 à 255."),
              std::string::npos);
    EXPECT_FALSE(present(link));
}
