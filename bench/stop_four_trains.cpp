// The emergency stop of four trains, from the request (or the signal) to the
// last byte of the last stop, with Google Benchmark.
//
// On the virtual clock, the run's own code against the in-process station:
// the counter virtual_s is the stop's length in virtual seconds, stops the
// number of speed-0 commands that ended after the request, and the wall time
// is what the run's code costs to play it. Three moments: the four trains
// waiting on their detectors, the request made between the bytes of train 4's
// first speed command, and the request made during the 3 s settle.
//
// In real time, `ferovia run` over a pseudo-terminal ended by SIGTERM once the
// four trains wait: the time measured (manual time) runs from kill() to the
// last stop byte read on the station side.
//
// Usage: bench_stop_four_trains [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "StationHarness.h"
#include "base/DataFiles.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "link/ArduinoStation.h"
#include "run/ItineraryRun.h"
#include "tools/InProcessStation.h"

using namespace bench;

namespace {

constexpr int kTrains = 4;

// Train k (address 2 + k) forward at speed 5, waiting on detector k for ever.
std::string waitingRoute(int k)
{
    std::string address = std::to_string(2 + k);
    return address + ",1,5,0,0,0,0,0,0,0,0,0," + std::to_string(100 + k) + ",0,0,0\r\n" + address +
           ",1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
}

class Silence : public ferovia::SoundPlayer {
public:
    void play(const std::filesystem::path&) override {}
};

// The four routes, itinerary 1 and the selection in a folder of their own,
// the working directory while it lives.
class LayoutFolder {
public:
    LayoutFolder()
        : folder_(fs::temp_directory_path() / ("ferovia-bench-stop-" + std::to_string(getpid()))),
          previous_(fs::current_path())
    {
        fs::create_directories(folder_ / ferovia::kRouteFolder);
        std::string names;
        for (int k = 1; k <= kTrains; ++k) {
            std::ofstream(folder_ / ferovia::routeFilePath("t" + std::to_string(k)), std::ios::binary)
                << waitingRoute(k);
            names += "t" + std::to_string(k) + "\r\n";
        }
        std::ofstream(folder_ / ferovia::itineraryFileName(1), std::ios::binary) << names;
        std::ofstream(folder_ / ferovia::kSelectionListFile, std::ios::binary) << "1\r\n";
        fs::current_path(folder_);
    }
    ~LayoutFolder()
    {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

private:
    fs::path folder_;
    fs::path previous_;
};

struct StopFigures {
    double seconds = 0;  // from the request to the last byte written
    int stops = 0;       // speed-0 commands whose last byte went after the request
};

// The run with the request made at requestTime.
StopFigures virtualStop(double requestTime)
{
    ferovia::VirtualClock clock(0.0);
    ferovia::InProcessStation station(clock, {});
    ferovia::NoCaptions captions;
    Silence sound;
    ferovia::EscapeLatch escape;
    ferovia::EmergencyStopRequest stop;
    ferovia::RunEnvironment env{clock, clock, captions, sound, escape, [&](int) { return station.open(); }, &stop};
    clock.at(requestTime, [&] { stop.press(); });
    ferovia::ItineraryRun(7, env);

    StopFigures figures;
    const std::vector<ferovia::WrittenByte>& bytes = station.written();
    if (!bytes.empty()) figures.seconds = bytes.back().time - requestTime;
    // Commands back to back: a speed command is the one whose second byte is
    // a direction (0 or 1).
    for (std::size_t i = 0; i + 1 < bytes.size();) {
        const bool speed = bytes[i + 1].value <= ferovia::kArduinoLastDirection;
        const std::size_t length = speed ? 3 : 2;
        if (i + length > bytes.size()) break;
        const ferovia::WrittenByte& last = bytes[i + length - 1];
        if (speed && last.value == ferovia::speedCode(0) && last.time >= requestTime) ++figures.stops;
        i += length;
    }
    return figures;
}

void virtualBench(benchmark::State& state, double requestTime)
{
    LayoutFolder layout;
    StopFigures figures;
    for (auto _ : state) figures = virtualStop(requestTime);
    state.counters["virtual_s"] = figures.seconds;
    state.counters["stops"] = figures.stops;
}

// Every train waits: settle 3 s, then 2 s of commands a train.
void BM_StopFourTrainsWaiting(benchmark::State& state)
{
    virtualBench(state, 20.0);
}
// Between the address and the direction of train 4's first speed command.
void BM_StopFourTrainsDuringACommand(benchmark::State& state)
{
    virtualBench(state, 3.0 + 2.0 * (kTrains - 1) + 0.25);
}
// During the 3 s settle, before the run's first byte.
void BM_StopFourTrainsDuringTheSettle(benchmark::State& state)
{
    virtualBench(state, 1.0);
}

// `ferovia run` ended by SIGTERM once every train waits; the time from the
// signal to the last stop byte, or -1.
double signalledStop()
{
    std::vector<std::string> routes;
    for (int k = 1; k <= kTrains; ++k) routes.push_back(waitingRoute(k));
    StationHarness station(routes);
    const std::size_t firstCommands = 7 * kTrains;  // speed, both groups
    station.receive(now() + 30, firstCommands);
    if (station.received.size() < firstCommands) return -1;
    station.receive(now() + 0.3);  // the run now idles between passes
    const double signalled = now();
    const int status = station.signalAndWait(SIGTERM);
    station.receive(now() + 10, 3 * kTrains);
    if (status != 3 || station.received.size() != firstCommands + 3 * kTrains) return -1;
    return station.received.back().time - signalled;
}

void BM_StopFourTrainsSignalled(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        seconds = signalledStop();
        if (seconds < 0) {
            state.SkipWithError("ferovia run did not stop its four trains on SIGTERM");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK(BM_StopFourTrainsWaiting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopFourTrainsDuringACommand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopFourTrainsDuringTheSettle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopFourTrainsSignalled)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
