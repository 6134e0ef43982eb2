// Measures `ferovia run` against a station played by this program over a
// pseudo-terminal: the processor time while a train waits on a detector, the
// delay from a detector report to the first byte of the next step's command,
// and the 0.5 s gaps between the bytes of a command.
//
// Usage: bench_run_station [idle seconds, default 60] [report cycles, default 100]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

struct Received {
    int value;
    double time;
};

int gMaster = -1;
std::vector<Received> gReceived;

// Reads what the program sends until deadline, or until count bytes more came.
void receive(double deadline, std::size_t count = SIZE_MAX)
{
    std::size_t target = count == SIZE_MAX ? SIZE_MAX : gReceived.size() + count;
    while (gReceived.size() < target) {
        double left = deadline - seconds(Clock::now());
        if (left <= 0) return;
        pollfd p{gMaster, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        unsigned char buffer[256];
        ssize_t n = ::read(gMaster, buffer, sizeof buffer);
        double t = seconds(Clock::now());
        for (ssize_t i = 0; i < n; ++i) gReceived.push_back({buffer[i], t});
    }
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // fields 3 to 13
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int main(int argc, char** argv)
{
    double idleSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    int cycles = argc > 2 ? std::atoi(argv[2]) : 100;

    fs::path root = fs::temp_directory_path() / ("ferovia-bench-" + std::to_string(getpid()));
    fs::path layout = root / "layout";
    writeFile(layout / "f1.txt", "1\r\n");
    writeFile(layout / "trajet01.txt", "\"banc\"\r\n");
    // Waits on detector 1 at speed 5, then on detector 2 at speed 9, then loops.
    writeFile(layout / "temp/banc.txt",
              "3,1,5,0,0,0,0,0,0,0,0,0,101,0,0,0\r\n"
              "3,1,9,0,0,0,0,0,0,0,0,0,102,0,0,0\r\n"
              "3,1,0,0,0,0,0,0,0,0,0,0,100,0,0,0\r\n");

    int slave = -1;
    if (openpty(&gMaster, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fs::create_directories(root / "config/ferovia/ports");
    fs::create_symlink(ttyname(slave), root / "config/ferovia/ports/COM7");

    int input[2];
    if (pipe(input) != 0) return 1;
    pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(FEROVIA_EXECUTABLE, "ferovia", "-C", layout.c_str(), "run", "--port", "7", nullptr);
        std::perror("exec");
        _exit(127);
    }
    close(input[0]);

    // The settle wait and the first commands: speed (3 bytes) and both groups (4 bytes).
    double start = seconds(Clock::now());
    receive(start + 15, 7);
    if (gReceived.size() < 7) {
        std::fprintf(stderr, "the run sent %zu bytes instead of 7\n", gReceived.size());
        kill(child, SIGKILL);
        return 1;
    }

    // Idle: the train waits on detector 1.
    double cpuBefore = cpuSeconds(child);
    double idleStart = seconds(Clock::now());
    receive(idleStart + idleSeconds);
    double idleElapsed = seconds(Clock::now()) - idleStart;
    double cpuIdle = cpuSeconds(child) - cpuBefore;

    // Report cycles: 211 ends the wait on detector 1, 212 the wait on detector 2.
    std::vector<double> latencies;
    std::vector<double> gapErrors;
    for (int i = 0; i < cycles; ++i) {
        unsigned char report = i % 2 == 0 ? 211 : 212;
        std::size_t before = gReceived.size();
        double sent = seconds(Clock::now());
        if (::write(gMaster, &report, 1) != 1) break;
        receive(sent + 5, 3);  // the next step's speed command
        if (gReceived.size() < before + 3) {
            std::fprintf(stderr, "no command after report %d\n", report);
            break;
        }
        latencies.push_back(gReceived[before].time - sent);
        double gap1 = gReceived[before + 1].time - gReceived[before].time;
        double gap2 = gReceived[before + 2].time - gReceived[before + 1].time;
        gapErrors.push_back(std::abs(gap1 - 0.5));
        gapErrors.push_back(std::abs(gap2 - 0.5));
        if (std::getenv("BENCH_VERBOSE")) std::printf("cycle %d: gaps %.4f %.4f\n", i, gap1, gap2);
        receive(seconds(Clock::now()) + 0.05);  // let the pass finish
    }

    // ESC ends the itinerary, and the run.
    unsigned char esc = 0x1B;
    if (::write(input[1], &esc, 1) != 1) std::perror("write ESC");
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    fs::remove_all(root);

    std::printf("processor while waiting on a detector: %.3f s over %.1f s = %.2f %% of one core\n", cpuIdle,
                idleElapsed, 100.0 * cpuIdle / idleElapsed);
    if (!latencies.empty()) {
        std::printf("report -> first byte of the next command (%zu reports): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    latencies.size(), 1000 * percentile(latencies, 0.5), 1000 * percentile(latencies, 0.99),
                    1000 * *std::max_element(latencies.begin(), latencies.end()));
        std::printf("0.5 s gaps (%zu): |gap - 0.5 s| median %.2f ms, p99 %.2f ms, max %.2f ms\n", gapErrors.size(),
                    1000 * percentile(gapErrors, 0.5), 1000 * percentile(gapErrors, 0.99),
                    1000 * *std::max_element(gapErrors.begin(), gapErrors.end()));
    }
    std::printf("ferovia run exit status: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
