// A station line that dies: what a wait costs while the line is dead, and how
// soon `ferovia run` and `ferovia record` see it.
//
// In this process, over a pseudo-terminal linked as COM 7, a wait that lets
// window events run (a recording's settle, the manual command window between
// two commands, the 0.5 s gaps of a command): processor seconds per second of
// wait on a live line, on a dead one held by Qt's serial port alone (as the
// station port was before it let go of a dead device), and on a dead one held
// by the station port.
//
// Then `ferovia run` (train 1 done, trains 2 to 4 waiting on detectors that
// never come) and `ferovia record` as child processes, this process playing
// the station: their processor time per second while they wait on a live
// line, then the line hung up (the device side closed) and the time until
// they end, or their processor time per second while they go on over the
// dead line when they do not end within the given seconds (and are killed).
//
// Usage: bench_dead_line [seconds per measure, default 3] [ferovia program, default the one built here]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ComPorts.h"
#include "base/qt/QtEventPump.h"
#include "base/qt/QtSerialStationPort.h"
#include "tools/PseudoTerminal.h"

namespace fs = std::filesystem;
using namespace ferovia;

namespace {

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ownCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor seconds (user + system) of a child so far.
double childCpu(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string value;
    double total = 0;
    for (int field = 3; field <= 15 && fields >> value; ++field) {
        if (field == 14 || field == 15) total += std::atof(value.c_str());
    }
    return total / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Processor seconds per second of a wait of the given seconds that lets events run.
double waitCost(QtEventPump& pump, double seconds)
{
    const double cpu = ownCpu();
    const double start = pump.now();
    pump.waitUntil(start + seconds, true);
    return (ownCpu() - cpu) / (pump.now() - start);
}

void inProcess(double seconds)
{
    QtEventPump pump;
    {
        PseudoTerminal device;
        device.linkAs(comPortLink(7));
        auto port = QtSerialStationPort::open(7);
        std::printf("  live line:                           %.4f s/s\n", waitCost(pump, seconds));
        fs::remove(comPortLink(7));
    }
    {
        PseudoTerminal device;
        QSerialPort raw;
        raw.setPortName(QString::fromStdString(device.path().string()));
        raw.open(QIODevice::ReadWrite);
        device.hangUp();
        std::printf("  dead line, Qt's serial port alone:   %.4f s/s\n", waitCost(pump, seconds));
    }
    {
        PseudoTerminal device;
        device.linkAs(comPortLink(7));
        auto port = QtSerialStationPort::open(7);
        device.hangUp();
        std::printf("  dead line, the station port:         %.4f s/s\n", waitCost(pump, seconds));
        fs::remove(comPortLink(7));
    }
}

// One program on a pseudo-terminal played here.
class Child {
public:
    Child(const std::string& program, const fs::path& root, const std::vector<std::string>& args)
    {
        device_.linkAs(root / "config/ferovia/ports/COM7");
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Takes what the program sends for the given seconds; the count of bytes.
    std::size_t drain(double seconds)
    {
        std::size_t count = 0;
        const double end = wallNow() + seconds;
        while (wallNow() < end) {
            unsigned char buffer[256];
            ssize_t n = ::read(device_.device(), buffer, sizeof buffer);
            if (n > 0) count += static_cast<std::size_t>(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return count;
    }

    void measure(const char* what, double seconds)
    {
        double cpu = childCpu(pid_);
        double start = wallNow();
        drain(seconds);
        std::printf("  %s, waiting on a live line:    %.4f s/s\n", what, (childCpu(pid_) - cpu) / (wallNow() - start));

        cpu = childCpu(pid_);
        start = wallNow();
        device_.hangUp();
        int status = 0;
        rusage usage{};
        pid_t ended = 0;
        while ((ended = wait4(pid_, &status, WNOHANG, &usage)) == 0 && wallNow() < start + seconds) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double elapsed = wallNow() - start;
        if (ended == 0) {
            std::printf("  %s, dead line: still going after %.1f s, %.4f s/s\n", what, elapsed,
                        (childCpu(pid_) - cpu) / elapsed);
            return;
        }
        pid_ = -1;
        const double total = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("  %s, dead line: ended after %.3f s (status %d), %.4f processor s meanwhile\n", what, elapsed,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1, total - cpu);
    }

    pid_t pid() const { return pid_; }

private:
    PseudoTerminal device_;
    pid_t pid_ = -1;
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string program = argc > 2 ? argv[2] : FEROVIA_EXECUTABLE;
    QCoreApplication app(argc, argv);
    const fs::path root = fs::temp_directory_path() / ("ferovia-dead-line-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (root / "own").c_str(), 1);

    std::printf("A wait that lets events run, in this process (processor seconds per second):\n");
    inProcess(seconds);

    fs::path layout = root / "layout";
    write(layout / "temp/court.txt", "3,1,5,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
    std::string names = "\"court\"\r\n";
    for (int k = 2; k <= 4; ++k) {
        const std::string a = std::to_string(k + 2);
        write(layout / ("temp/d" + std::to_string(k) + ".txt"), a + ",1,6,0,0,0,0,0,0,0,0,0,10" + std::to_string(k) +
                                                                    ",0,0,0\r\n" + a +
                                                                    ",1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n");
        names += "\"d" + std::to_string(k) + "\"\r\n";
    }
    write(layout / "trajet01.txt", names);
    write(layout / "f1.txt", "1\r\n");

    std::printf("%s (processor seconds per second; times on the wall clock):\n", program.c_str());
    {
        Child run(program, root, {"-C", layout.string(), "run", "--port", "7"});
        // 3 s settle, then 28 bytes 0.5 s apart: 16.5 s until the last.
        const double end = wallNow() + 20.0;
        std::size_t bytes = 0;
        while (bytes < 28 && wallNow() < end) bytes += run.drain(0.1);
        std::printf("  run: %zu bytes written, trains 2 to 4 wait on their detectors\n", bytes);
        run.measure("run", seconds);
    }
    {
        Child record(program, root, {"-C", layout.string(), "record", "--port", "7"});
        record.drain(3.0);  // its 2 s settle
        record.measure("record", seconds);
    }
    fs::remove_all(root);
    return 0;
}
