// The handset recorder's polling loop while it records: how long a pass that
// takes a byte lasts, on the real clock, event pump and disk (temp.txt lies in
// the temporary folder). Each byte writes a record. By default a byte is
// ready at every pass (the worst case); with a gap, one comes every so many
// milliseconds, as a handset sends them.
//
// Usage: bench_recording_pass [seconds, default 10] [gap in ms, default 0]
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/Captions.h"
#include "base/EscapeKey.h"
#include "base/qt/QtEventPump.h"
#include "record/HandsetRecorder.h"

namespace fs = std::filesystem;
using namespace ferovia;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A station with a byte ready every gap seconds (0: at every read): speeds
// and F1 on and off in turn, so that every byte appends a record. Notes when
// each read came and whether it took a byte, and presses ESC after the given
// time.
class PacedStation : public StationPort {
public:
    struct Read {
        double time;
        bool took;
    };
    PacedStation(std::vector<Read>& reads, EscapeLatch& escape, double seconds, double gap)
        : reads_(reads), escape_(escape), end_(now() + seconds), gap_(gap)
    {
    }
    void write(std::span<const uint8_t>) override {}
    std::vector<uint8_t> readAll() override
    {
        const double t = now();
        if (t >= end_) escape_.press();
        const bool take = t >= next_;
        reads_.push_back({t, take});
        if (!take) return {};
        next_ = t + gap_;
        static const uint8_t codes[] = {101, 152, 102, 153, 103, 100};
        return {codes[++sent_ % std::size(codes)]};
    }

private:
    std::vector<Read>& reads_;
    EscapeLatch& escape_;
    double end_;
    double gap_;
    double next_ = 0;
    std::size_t sent_ = 0;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double gap = argc > 2 ? std::atof(argv[2]) / 1000.0 : 0.0;
    QCoreApplication app(argc, argv);
    const fs::path work = fs::temp_directory_path() / ("ferovia-recording-pass-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::current_path(work);

    QtEventPump pump;
    NoCaptions captions;
    EscapeLatch escape;
    std::vector<PacedStation::Read> reads;
    reads.reserve(1 << 22);
    RecordingEnvironment env{pump, pump, captions, escape, [&](int) -> std::unique_ptr<StationPort> {
                                 return std::make_unique<PacedStation>(reads, escape, 2.0 + seconds, gap);
                             }};
    HandsetRecord(4, env);

    // A pass that took a byte is followed at once by the next read.
    std::vector<double> passes;
    for (std::size_t k = 0; k + 1 < reads.size(); ++k) {
        if (reads[k].took) passes.push_back(1000.0 * (reads[k + 1].time - reads[k].time));
    }
    const auto logBytes = fs::file_size("temp.txt");
    fs::current_path("/");
    fs::remove_all(work);
    if (passes.empty()) {
        std::fprintf(stderr, "no pass\n");
        return 1;
    }
    std::printf("%zu passes with a byte in %.1f s, a byte %s (temp.txt: %ju bytes)\n", passes.size(), seconds,
                gap > 0 ? ("every " + std::to_string(gap * 1000.0).substr(0, 5) + " ms").c_str() : "at every pass",
                static_cast<std::uintmax_t>(logBytes));
    std::printf("pass time: p50 %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms\n", percentile(passes, 0.5),
                percentile(passes, 0.99), percentile(passes, 0.999), percentile(passes, 1.0));
    return 0;
}
