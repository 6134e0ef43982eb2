// Measures the emergency stop: the time from the press (or the signal) to the
// last byte of the last locomotive's stop, for one and for four trains that
// wait on detectors.
//
// On the virtual clock, the run's own timing: with the trains waiting, and
// with the press just after a train pass began to send (the pass ends first).
// In real time, `ferovia run` over a pseudo-terminal ended by SIGTERM: from
// kill() to the last stop byte read on the station side.
//
// Usage: bench_emergency_stop [real-time repeats, default 3]
#include <filesystem>
#include <fstream>

#include "StationHarness.h"
#include "base/DataFiles.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "run/ItineraryRun.h"
#include "tools/InProcessStation.h"

using namespace bench;

namespace {

// Train k (address 2 + k) forward at speed 5, waiting on detector k for ever.
std::string waitingRoute(int k)
{
    std::string address = std::to_string(2 + k);
    return address + ",1,5,0,0,0,0,0,0,0,0,0," + std::to_string(100 + k) + ",0,0,0\r\n" + address +
           ",1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
}

std::vector<std::string> waitingRoutes(int trains)
{
    std::vector<std::string> routes;
    for (int k = 1; k <= trains; ++k) routes.push_back(waitingRoute(k));
    return routes;
}

class Silence : public ferovia::SoundPlayer {
public:
    void play(const std::filesystem::path&) override {}
};

// The run on the virtual clock with the stop pressed at pressTime; returns the
// time from the press to the last byte written.
double virtualStop(int trains, double pressTime)
{
    fs::path folder = fs::temp_directory_path() / ("ferovia-bench-virtual-" + std::to_string(getpid()));
    fs::create_directories(folder / ferovia::kRouteFolder);
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    std::string names;
    for (int k = 1; k <= trains; ++k) {
        std::ofstream(folder / ferovia::routeFilePath("t" + std::to_string(k)), std::ios::binary) << waitingRoute(k);
        names += "t" + std::to_string(k) + "\r\n";
    }
    std::ofstream(folder / ferovia::itineraryFileName(1), std::ios::binary) << names;
    std::ofstream(folder / ferovia::kSelectionListFile, std::ios::binary) << "1\r\n";

    ferovia::VirtualClock clock(0.0);
    ferovia::InProcessStation station(clock, {});
    ferovia::NoCaptions captions;
    Silence sound;
    ferovia::EscapeLatch escape;
    ferovia::EmergencyStopRequest stop;
    ferovia::RunEnvironment env{clock, clock, captions, sound, escape, [&](int) { return station.open(); }, &stop};
    clock.at(pressTime, [&] { stop.press(); });
    ferovia::ItineraryRun(7, env);
    double last = station.written().back().time;

    fs::current_path(previous);
    fs::remove_all(folder);
    return last - pressTime;
}

// `ferovia run` ended by SIGTERM once every train waits; returns the time from
// the signal to the last stop byte, or -1.
double realStop(int trains)
{
    StationHarness station(waitingRoutes(trains));
    const std::size_t firstCommands = 7 * trains;  // speed, both groups
    station.receive(now() + 30, firstCommands);
    if (station.received.size() < firstCommands) {
        std::fprintf(stderr, "the run sent %zu bytes instead of %zu\n", station.received.size(), firstCommands);
        return -1;
    }
    station.receive(now() + 0.3);  // the run now idles between passes
    double signalled = now();
    int status = station.signalAndWait(SIGTERM);
    station.receive(now() + 5, 3 * trains);
    if (status != 3 || station.received.size() != firstCommands + 3 * trains) {
        std::fprintf(stderr, "exit status %d, %zu stop bytes\n", status, station.received.size() - firstCommands);
        return -1;
    }
    return station.received.back().time - signalled;
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = argc > 1 ? std::atoi(argv[1]) : 3;

    std::printf("virtual clock, from the press to the last stop byte:\n");
    for (int trains : {1, 4}) {
        double idle = virtualStop(trains, 20.0);
        // Just after the last train's first pass began: settle 3 s, then 2 s a train.
        double busy = virtualStop(trains, 3.0 + 2.0 * (trains - 1) + 0.001);
        std::printf("  %d train(s): trains waiting %.3f s; pressed as a train pass begins to send %.3f s\n", trains,
                    idle, busy);
    }

    std::printf("real time, ferovia run over a pseudo-terminal, SIGTERM to the last stop byte (%d runs):\n", repeats);
    for (int trains : {1, 4}) {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            double t = realStop(trains);
            if (t < 0) return 1;
            times.push_back(t);
        }
        std::printf("  %d train(s): median %.3f s, max %.3f s\n", trains, percentile(times, 0.5),
                    *std::max_element(times.begin(), times.end()));
    }
    return 0;
}
