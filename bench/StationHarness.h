#pragma once
// The station side of a benchmark: a layout folder, a pseudo-terminal linked
// as COM 7, and `ferovia run` started on it as a child process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/DataFiles.h"
#include "run/RouteFiles.h"
#include "tools/PseudoTerminal.h"

namespace bench {

namespace fs = std::filesystem;

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Received {
    int value;
    double time;
};

class StationHarness {
public:
    // routeText: the one route of itinerary 1, selected alone.
    explicit StationHarness(const std::string& routeText) : StationHarness(std::vector<std::string>{routeText}) {}

    // routeTexts: the routes of itinerary 1, one train each, selected alone.
    explicit StationHarness(const std::vector<std::string>& routeTexts)
    {
        root_ = fs::temp_directory_path() / ("ferovia-bench-" + std::to_string(getpid()));
        fs::path layout = root_ / "layout";
        write(layout / ferovia::kSelectionListFile, "1\r\n");
        std::string names;
        for (std::size_t i = 0; i < routeTexts.size(); ++i) {
            std::string name = "banc" + std::to_string(i + 1);
            names += "\"" + name + "\"\r\n";
            write(layout / ferovia::routeFilePath(name), routeTexts[i]);
        }
        write(layout / ferovia::itineraryFileName(1), names);

        terminal_.linkAs(root_ / "config/ferovia/ports/COM7");

        int input[2];
        if (pipe(input) != 0) std::exit(1);
        child_ = fork();
        if (child_ == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(FEROVIA_EXECUTABLE, "ferovia", "-C", layout.c_str(), "run", "--port", "7", nullptr);
            std::perror("exec");
            _exit(127);
        }
        close(input[0]);
        input_ = input[1];
    }

    ~StationHarness() { fs::remove_all(root_); }

    // Reads what the program sends until deadline, or until count more bytes came.
    void receive(double deadline, std::size_t count = SIZE_MAX)
    {
        std::size_t target = count == SIZE_MAX ? SIZE_MAX : received.size() + count;
        while (received.size() < target) {
            double left = deadline - now();
            if (left <= 0) return;
            pollfd p{terminal_.device(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            unsigned char buffer[256];
            ssize_t n = ::read(terminal_.device(), buffer, sizeof buffer);
            double t = now();
            for (ssize_t i = 0; i < n; ++i) received.push_back({buffer[i], t});
        }
    }

    // Writes what it can without blocking; returns the count written.
    std::size_t send(const unsigned char* bytes, std::size_t size)
    {
        ssize_t n = ::write(terminal_.device(), bytes, size);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // Processor seconds (user + system) used by ferovia so far.
    double cpuSeconds() const { return statField(13) + statField(14); }

    // Resident memory of ferovia, in kB.
    long residentKb() const
    {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        }
        return -1;
    }

    // Presses ESC and waits for the end; returns the exit status.
    int escapeAndWait()
    {
        unsigned char esc = 0x1B;
        if (::write(input_, &esc, 1) != 1) std::perror("write ESC");
        int status = 0;
        waitpid(child_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends the signal to ferovia and waits for the end; returns the exit status.
    int signalAndWait(int number)
    {
        ::kill(child_, number);
        int status = 0;
        waitpid(child_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<Received> received;

private:
    double statField(int index) const
    {
        std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string value;
        for (int i = 0; i <= index - 2; ++i) fields >> value;  // fields from 3 on
        return std::atof(value.c_str()) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
    ferovia::PseudoTerminal terminal_;
    int input_ = -1;
    pid_t child_ = -1;
};

inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

// Waits on detector 1 at speed 5, then on detector 2 at speed 9, then loops.
inline const char* const kTwoDetectorLoop =
    "3,1,5,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n"
    "3,1,9,0,0,0,0,0,0,0,0,0,102,0,0,0\r\n"
    "3,1,0,0,0,0,0,0,0,0,0,0,100,0,0,0\r\n";

}  // namespace bench
