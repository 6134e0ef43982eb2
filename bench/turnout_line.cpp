// Measures, on the line model (9600 baud 8N1 on the virtual clock, to the
// in-process station), how the run throws the turnouts of a route whose every step changes the speed,
// throws a turnout and lasts 0 or 1 s: the share of steps whose accessory
// request reached the station, and the time from a step's start to the last
// byte of its first request.
//
// Usage: bench_turnout_line [steps, default 60]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/EscapeKey.h"
#include "base/VirtualClock.h"
#include "link/XpressNet.h"
#include "run/ItineraryRun.h"
#include "tools/InProcessStation.h"

using namespace ferovia;

namespace {

// When slot 1 first showed each step index: the step's start.
class StepStarts : public Captions {
public:
    explicit StepStarts(Clock& clock) : clock_(clock) {}
    void setCaption(std::string_view control, std::string_view text) override
    {
        if (control != "Label5") return;
        int index = std::atoi(std::string(text).c_str());
        starts.emplace(index, clock_.now());
    }
    std::map<int, double> starts;

private:
    Clock& clock_;
};

class Silence : public SoundPlayer {
public:
    void play(const std::filesystem::path&) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    const int steps = std::clamp(argc > 1 ? std::atoi(argv[1]) : 60, 2, 98);
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "ferovia-bench-turnout";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "temp");
    std::filesystem::current_path(folder);

    // Step k: speed k, turnout k, position k mod 2, 0 s or 1 s in turn; then
    // the stop and its end marker.
    {
        std::ofstream route(folder / "temp" / "aiguilles.txt", std::ios::binary);
        for (int k = 1; k <= steps; ++k) {
            route << "3,1," << (k % 19 + 1) << ",0,0,0,0,0,0,0,0,0," << (k % 2) << "," << k << "," << (k % 2)
                  << ",0\r\n";
        }
        route << "3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n3,1,0,0,0,0,0,0,0,0,0,0,5,0,0,0\r\n";
        std::ofstream(folder / "trajet01.txt", std::ios::binary) << "\"aiguilles\"\r\n";
        std::ofstream(folder / "f1.txt", std::ios::binary) << "1\r\n";
    }

    VirtualClock clock;
    InProcessStation station(clock, {});
    StepStarts captions(clock);
    Silence sound;
    EscapeLatch escape;
    RunEnvironment env{clock, clock, captions, sound, escape, [&](int) { return station.open(); }};
    try {
        ItineraryRun(9, env);
    } catch (const UserError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    // The first request of each turnout, and the arrival of its last byte.
    std::map<int, double> requestEnd;
    const std::vector<WrittenByte>& received = station.received();
    std::vector<uint8_t> values;
    for (const WrittenByte& b : received) values.push_back(b.value);
    const std::size_t frameLength = xpressNetFrameLength(kAccessoryRequestHeader);
    for (std::size_t i = 0; i + frameLength <= values.size(); ++i) {
        std::span<const uint8_t> frame(values.data() + i, frameLength);
        std::optional<XpressNetMessage> message = decodeXpressNetFrame(frame);
        std::optional<AccessoryRequest> request = message ? accessoryRequestOf(*message) : std::nullopt;
        if (!request) continue;
        requestEnd.emplace(request->accessory, received[i + frameLength - 1].time);
        i += frameLength - 1;
    }

    int thrown = 0;
    std::vector<double> delays;
    for (int k = 1; k <= steps; ++k) {
        auto end = requestEnd.find(k);
        auto start = captions.starts.find(k);
        if (end == requestEnd.end() || start == captions.starts.end()) continue;
        ++thrown;
        delays.push_back(end->second - start->second);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("steps with a turnout: %d, requests that reached the station: %d (%.0f %%)\n", steps, thrown,
                100.0 * thrown / steps);
    if (!delays.empty()) {
        double sum = 0;
        for (double d : delays) sum += d;
        std::printf("step start to the request's last byte: min %.4f s, median %.4f s, mean %.4f s, max %.4f s\n",
                    delays.front(), delays[delays.size() / 2], sum / delays.size(), delays.back());
    }
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    return thrown == steps ? 0 : 1;
}
