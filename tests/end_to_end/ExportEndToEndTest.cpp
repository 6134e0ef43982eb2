// `ferovia export` killed while LibreOffice runs for it: LibreOffice ends too,
// and the next export removes what it left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "OfficeTestSupport.h"
#include "TestSupport.h"

using namespace ferovia::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A file of /proc; empty when its process has gone meanwhile.
std::string procFile(const fs::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Running processes (zombies aside) whose command line holds text, with it.
std::vector<std::pair<int, std::string>> processesWith(const std::string& text)
{
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = procFile(entry.path() / "cmdline");
        if (command.find(text) == std::string::npos) continue;
        const std::string line = procFile(entry.path() / "stat");
        const auto close = line.rfind(')');
        if (close == std::string::npos || line.substr(close + 1, 3) == " Z ") continue;
        for (char& c : command) c = c == '\0' ? ' ' : c;
        found.emplace_back(std::stoi(name), command);
    }
    return found;
}

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A layout with a draft route, the workbook "trajet 20.xls" in the folder
// named by FEROVIA_PROGRAM_DIR, and a folder of its own for temporaries: the
// private profile of each LibreOffice lies there, and its processes are told
// apart by it.
struct ExportLayout {
    ExportLayout()
    {
        copyTestWorkbook(program, "trajet 20.xls");
        dir.write("layout/trajettemp1.txt", "3,1,4,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
        fs::create_directories(temporary);
    }

    TempWorkingDir dir;
    const fs::path program = dir.path() / "programme";
    const fs::path temporary = dir.path() / "tmp";
};

// Starts `ferovia export` into the layout's workbook and kills it once its
// LibreOffice runs. Then waits for LibreOffice to end (killing what is left
// after 30 s): false when it did not.
::testing::AssertionResult killedDuringAnExport(const ExportLayout& layout)
{
    const TempWorkingDir& dir = layout.dir;
    const fs::path& program = layout.program;
    const fs::path& temporary = layout.temporary;
    ChildProcess ferovia(
        {FEROVIA_BINARY, "-C", (dir.path() / "layout").string(), "export", "--workbook", "20", "--sheet", "1"},
        {{"FEROVIA_PROGRAM_DIR", program.string()}, {"TMPDIR", temporary.string()}}, dir.path(), "ferovia");
    const std::string marker = "-env:UserInstallation=file://" + temporary.string() + "/ferovia-office-";
    const bool started = waitUntil(
        [&] {
            for (const auto& [pid, command] : processesWith(marker)) {
                if (command.find("soffice.bin") != std::string::npos) return true;
            }
            return ferovia.waitFor(0ms).has_value();  // ended before: an export that failed
        },
        60s);
    ferovia.signal(SIGKILL);
    const std::optional<int> status = ferovia.waitFor(10s);
    if (!started || status != SIGKILL + 128) {
        return ::testing::AssertionFailure() << "exit status " << status.value_or(-1) << ": " << ferovia.errors();
    }

    const bool ended = waitUntil([&] { return processesWith(marker).empty(); }, 30s);
    std::ostringstream left;
    for (const auto& [pid, command] : processesWith(marker)) {
        left << pid << " " << command << "\n";
        kill(pid, SIGKILL);
    }
    if (!ended) return ::testing::AssertionFailure() << "still running:\n" << left.str();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ExportEndToEnd, LibreOfficeEndsWhenFeroviaIsKilledDuringAnExport)
{
    ExportLayout layout;
    EXPECT_TRUE(killedDuringAnExport(layout));
}

// What a killed export left, its LibreOffice's private profile and a
// LibreOffice temporary beside the workbook, goes at the next export.
TEST(ExportEndToEnd, TheNextExportRemovesWhatAKilledOneLeft)
{
    ExportLayout layout;
    const TempWorkingDir& dir = layout.dir;
    const fs::path& program = layout.program;
    const fs::path& temporary = layout.temporary;
    ASSERT_TRUE(killedDuringAnExport(layout));
    auto profiles = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            if (entry.path().filename().string().starts_with("ferovia-office-")) found.push_back(entry.path());
        }
        return found;
    };
    ASSERT_EQ(profiles().size(), 1u) << "the killed export left its profile";
    dir.write("programme/lu4711abc9.tmp", "à moitié");
    dir.write("programme/lunettes.txt", "gardé");

    ChildProcess again(
        {FEROVIA_BINARY, "-C", (dir.path() / "layout").string(), "export", "--workbook", "20", "--sheet", "1"},
        {{"FEROVIA_PROGRAM_DIR", program.string()}, {"TMPDIR", temporary.string()}}, dir.path(), "again");
    ASSERT_EQ(again.waitFor(120s), 0) << again.errors();
    EXPECT_TRUE(profiles().empty());
    EXPECT_FALSE(fs::exists(program / "lu4711abc9.tmp"));
    EXPECT_EQ(dir.read("programme/lunettes.txt"), "gardé");
}
