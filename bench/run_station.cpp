// Measures `ferovia run` against a station played by this program over a
// pseudo-terminal: the processor time while a train waits on a detector, the
// delay from a detector report to the first byte of the next step's command,
// and the 0.5 s gaps between the bytes of a command.
//
// Usage: bench_run_station [idle seconds, default 60] [report cycles, default 100]
#include "StationHarness.h"
#include "link/ArduinoStation.h"

using namespace bench;

int main(int argc, char** argv)
{
    double idleSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    int cycles = argc > 2 ? std::atoi(argv[2]) : 100;
    StationHarness station(kTwoDetectorLoop);

    // The settle wait and the first commands: speed (3 bytes) and both groups (4 bytes).
    station.receive(now() + 15, 7);
    if (station.received.size() < 7) {
        std::fprintf(stderr, "the run sent %zu bytes instead of 7\n", station.received.size());
        return 1;
    }

    // Idle: the train waits on detector 1.
    double cpuBefore = station.cpuSeconds();
    double idleStart = now();
    station.receive(idleStart + idleSeconds);
    double idleElapsed = now() - idleStart;
    double cpuIdle = station.cpuSeconds() - cpuBefore;

    // Slot 1 repeats its speed every 31 s on a detector wait: let a repeat
    // that is under way end before the cycles start.
    for (std::size_t seen = station.received.size();;) {
        station.receive(now() + 1.5);
        if (station.received.size() == seen) break;
        seen = station.received.size();
    }

    // Report cycles: detector 1 occupied ends the wait on detector 1, detector 2 the wait on detector 2.
    const unsigned char detector1 = ferovia::detectorReportCode(1, {1, 0, 0, 0});
    const unsigned char detector2 = ferovia::detectorReportCode(1, {0, 1, 0, 0});
    std::vector<double> latencies;
    std::vector<double> gapErrors;
    auto& got = station.received;
    for (int i = 0; i < cycles; ++i) {
        unsigned char report = i % 2 == 0 ? detector1 : detector2;
        std::size_t before = got.size();
        double sent = now();
        if (station.send(&report, 1) != 1) break;
        station.receive(sent + 5, 3);  // the next step's speed command
        if (got.size() < before + 3) {
            std::fprintf(stderr, "no command after report %d\n", report);
            break;
        }
        const std::vector<uint8_t> expected = ferovia::speedCommandBytes(3, 1, report == detector1 ? 9 : 5);
        if (got[before].value != expected[0] || got[before + 1].value != expected[1] ||
            got[before + 2].value != expected[2]) {
            std::fprintf(stderr, "cycle %d: unexpected bytes %d %d %d\n", i, got[before].value, got[before + 1].value,
                         got[before + 2].value);
            break;
        }
        latencies.push_back(got[before].time - sent);
        double gap1 = got[before + 1].time - got[before].time;
        double gap2 = got[before + 2].time - got[before + 1].time;
        gapErrors.push_back(std::abs(gap1 - 0.5));
        gapErrors.push_back(std::abs(gap2 - 0.5));
        if (std::getenv("BENCH_VERBOSE")) std::printf("cycle %d: gaps %.4f %.4f\n", i, gap1, gap2);
        station.receive(now() + 0.05);  // let the pass finish
    }
    int status = station.escapeAndWait();

    std::printf("processor while waiting on a detector: %.3f s over %.1f s = %.2f %% of one core\n", cpuIdle,
                idleElapsed, 100.0 * cpuIdle / idleElapsed);
    if (!latencies.empty()) {
        std::printf(
            "report -> first byte of the next command (%zu reports): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
            latencies.size(), 1000 * percentile(latencies, 0.5), 1000 * percentile(latencies, 0.99),
            1000 * *std::max_element(latencies.begin(), latencies.end()));
        std::printf("0.5 s gaps (%zu): |gap - 0.5 s| median %.2f ms, p99 %.2f ms, max %.2f ms\n", gapErrors.size(),
                    1000 * percentile(gapErrors, 0.5), 1000 * percentile(gapErrors, 0.99),
                    1000 * *std::max_element(gapErrors.begin(), gapErrors.end()));
    }
    std::printf("ferovia run exit status: %d\n", status);
    return 0;
}
