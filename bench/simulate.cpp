// The dry run's speed: four trains of one itinerary, each with a detector
// wait answered by the simulated station, a turnout, a sound and a loop back
// to step 1, played for hours of layout time. Prints the virtual hours
// simulated per real second and the peak resident memory, once keeping only
// the timeline (the window's use) and once printing every trace line into a
// stream that drops them (the command's use). Each runs in a fresh process,
// so that its peak memory is its own.
//
// Usage: bench_simulate [HOURS]   (4 by default)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

#include "sim/Simulation.h"

namespace fs = std::filesystem;
using namespace ferovia;

namespace {

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int overflow(int c) override
    {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

void writeLayout(const fs::path& folder)
{
    fs::create_directories(folder / "temp");
    fs::create_directories(folder / "sound");
    std::ofstream(folder / "sound/1.wav") << "RIFF";
    std::ofstream(folder / "f1.txt") << "1\r\n";
    std::ofstream itinerary(folder / "trajet01.txt");
    const int detectors[] = {1, 2, 5, 7};
    for (int k = 1; k <= 4; ++k) {
        std::string name = "train" + std::to_string(k);
        itinerary << '"' << name << "\"\r\n";
        int address = 2 + k;
        auto step = [&](int speed, int duration, int accessory, int position, int sound) {
            return std::to_string(address) + ",1," + std::to_string(speed) + ",1,0,0,0,0,0,0,0,0," +
                   std::to_string(duration) + "," + std::to_string(accessory) + "," + std::to_string(position) + "," +
                   std::to_string(sound) + "\r\n";
        };
        std::ofstream(folder / "temp" / (name + ".txt"))
            << step(8, 3 + 2 * k, 10 + k, 1, 0) << step(12, 100 + detectors[k - 1], 0, 0, 0)
            << step(4, 2 + k, 10 + k, 0, 1) << step(0, 4, 0, 0, 0) << step(0, 100, 0, 0, 0) << step(0, 1, 0, 0, 0);
    }
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void runOnce(bool trace, double hours)
{
    SimulationOptions options;
    options.until = hours * 3600.0;
    options.detectorAfter = 4;
    CountingBuffer buffer;
    std::ostream sink(&buffer);
    auto start = std::chrono::steady_clock::now();
    Timeline timeline = simulate(options, trace ? &sink : nullptr);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t loops = 0, steps = 0;
    for (const TimelineLane& lane : timeline.lanes) {
        loops += lane.loopBacks.size();
        steps += lane.steps.size();
    }
    if (!trace) {
        for (const TimelineWarning& w : timeline.warnings) std::printf("  %.3f s, %s\n", w.time, w.text.c_str());
    }
    std::printf(
        "%-28s %6.2f h simulated in %6.3f s: %6.2f h per second; %zu steps, %zu loops back, %zu warnings, "
        "%.1f MB of trace; peak memory %.1f MB\n",
        trace ? "with trace lines" : "timeline only", timeline.duration / 3600.0, real,
        timeline.duration / 3600.0 / real, steps, loops, timeline.warnings.size(), buffer.count / 1e6,
        peakKilobytes() / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    double hours = argc > 1 ? std::stod(argv[1]) : 4.0;
    fs::path folder = fs::temp_directory_path() / ("ferovia-bench-simulate-" + std::to_string(getpid()));
    writeLayout(folder);
    fs::current_path(folder);
    for (bool trace : {false, true}) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            runOnce(trace, hours);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return 0;
}
