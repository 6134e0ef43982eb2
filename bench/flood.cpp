// A station that floods the line with random bytes, with a lone detector
// report now and then: ferovia must not crash, its memory must stay flat, and
// each lone report must still move the train on.
//
// Usage: bench_flood [seconds, default 60]
#include <random>

#include "StationHarness.h"
#include "link/ArduinoStation.h"

using namespace bench;

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    StationHarness station(kTwoDetectorLoop);
    station.receive(now() + 15, 7);
    if (station.received.size() < 7) {
        std::fprintf(stderr, "the run did not start\n");
        return 1;
    }

    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    long rssStart = station.residentKb();
    double cpuStart = station.cpuSeconds();
    std::size_t offered = 0;
    long rssMax = rssStart;
    std::size_t flooded = 0;
    int reports = 0, moved = 0;
    double end = now() + seconds;
    while (now() < end) {
        // One second of flood at the line's rate (about 960 bytes/s), no detector reports in it.
        double burstEnd = now() + 0.9;
        while (now() < burstEnd) {
            unsigned char chunk[96];
            for (auto& b : chunk) {
                do b = static_cast<unsigned char>(byte(random));
                while (ferovia::isDetectorReport(b));
            }
            offered += sizeof chunk;
            flooded += station.send(chunk, sizeof chunk);
            station.receive(now() + 0.1);
        }
        // A lone report after a quiet moment: the next step's speed command must follow.
        station.receive(now() + 0.1);
        // Detector 1, then detector 2, occupied: each ends the wait of one step.
        unsigned char report = ferovia::detectorReportCode(
            1, reports % 2 == 0 ? std::array<int16_t, 4>{1, 0, 0, 0} : std::array<int16_t, 4>{0, 1, 0, 0});
        std::size_t before = station.received.size();
        station.send(&report, 1);
        ++reports;
        station.receive(now() + 1.5, 3);
        if (station.received.size() >= before + 3 && station.received[before].value == 3) ++moved;
        rssMax = std::max(rssMax, station.residentKb());
    }
    long rssEnd = station.residentKb();
    double cpu = station.cpuSeconds() - cpuStart;
    int status = station.escapeAndWait();
    std::printf("flooded %zu of %zu bytes offered in %.0f s; lone reports that moved the train: %d of %d\n", flooded,
                offered, seconds, moved, reports);
    std::printf("processor: %.2f s, %.1f %% of one core\n", cpu, 100 * cpu / seconds);
    std::printf("resident memory: %ld kB at the start, %ld kB at the end, %ld kB at most\n", rssStart, rssEnd, rssMax);
    std::printf("ferovia run exit status: %d\n", status);
    return 0;
}
