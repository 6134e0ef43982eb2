#include "sim/Simulation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>

#include "base/Captions.h"
#include "base/DataFiles.h"
#include "base/EscapeKey.h"
#include "base/PrintedCaptions.h"
#include "base/TextRecord.h"
#include "base/TracedSound.h"
#include "base/TracingStationPort.h"
#include "base/VirtualClock.h"
#include "run/ItineraryRun.h"
#include "run/RouteFiles.h"
#include "sim/TimelineChecks.h"
#include "sim/TimelineWriter.h"
#include "tools/DetectorAnswers.h"
#include "tools/InProcessStation.h"
#include "tools/StationScript.h"

namespace ferovia {

namespace {

std::string seconds(double t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

// Thrown by the clock when the simulation reaches its end time.
struct UntilReached {};

// The run's clock and pump: the virtual clock, up to the end time.
class SimulationClock : public Clock, public EventPump {
public:
    SimulationClock(VirtualClock& clock, double until) : clock_(clock), until_(until) {}
    double now() override { return clock_.now(); }
    double timeOfDay() override { return clock_.timeOfDay(); }
    void yield() override { clock_.yield(); }
    void waitUntil(double deadline, bool letEventsRun) override
    {
        if (deadline > until_) {
            clock_.advanceTo(until_);
            throw UntilReached{};
        }
        clock_.waitUntil(deadline, letEventsRun);
    }
    void idle(double maxSeconds) override
    {
        clock_.idle(std::min(maxSeconds, std::max(0.0, until_ - clock_.now())));
        if (clock_.now() >= until_) throw UntilReached{};
    }

private:
    VirtualClock& clock_;
    double until_;
};

// The trace on its way out: written to the given buffer in large pieces.
// Flushes after each line, which a live run needs, are passed over: the dry
// run's lines all go out by the end, or when it throws.
class TraceBuffer : public std::streambuf {
public:
    explicit TraceBuffer(std::streambuf* out) : out_(out) {}
    ~TraceBuffer() override { pass(); }

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof()) keep(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override
    {
        kept_.append(text, static_cast<std::size_t>(n));
        if (kept_.size() >= kPiece) pass();
        return n;
    }

private:
    static constexpr std::size_t kPiece = 1 << 16;
    void keep(char c)
    {
        kept_.push_back(c);
        if (kept_.size() >= kPiece) pass();
    }
    void pass()
    {
        out_->sputn(kept_.data(), static_cast<std::streamsize>(kept_.size()));
        kept_.clear();
    }
    std::streambuf* out_;
    std::string kept_;
};

// Passes on a caption only when its text changed: the run sets every caption
// of each train on each pass, a few changes among them. Controls are found by
// where their name lies (the run names them by constants) in a small table,
// then checked by name; past the table's room, every caption is passed on.
class ChangedCaptions : public Captions {
public:
    explicit ChangedCaptions(Captions& out) : out_(out) {}
    void setCaption(std::string_view control, std::string_view text) override
    {
        Shown* shown = find(control.data());
        if (shown && shown->control == control && same(shown->text, text)) return;
        if (shown) {
            shown->control.assign(control);
            shown->text.assign(text);
        }
        out_.setCaption(control, text);
    }

private:
    struct Shown {
        const char* where = nullptr;
        std::string control;
        std::string text;
    };
    static constexpr std::size_t kRoom = 256;  // a power of two

    static bool same(const std::string& a, std::string_view b)
    {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // The entry of the name at where, made when new; nullptr once the table
    // is full.
    Shown* find(const char* where)
    {
        std::size_t i = (reinterpret_cast<std::uintptr_t>(where) >> 3) & (kRoom - 1);
        for (std::size_t probes = 0; probes < kRoom; ++probes, i = (i + 1) & (kRoom - 1)) {
            if (shown_[i].where == where) return &shown_[i];
            if (shown_[i].where == nullptr) {
                if (used_ + 1 >= kRoom) return nullptr;
                ++used_;
                shown_[i].where = where;
                shown_[i].text.assign(1, '\0');  // never a caption's text: the first one is passed on
                return &shown_[i];
            }
        }
        return nullptr;
    }

    Captions& out_;
    std::array<Shown, kRoom> shown_{};
    std::size_t used_ = 0;
};

class NeverPressed : public EscapeKey {
public:
    bool pressedSinceLastQuery() override { return false; }
};

}  // namespace

Timeline simulate(const SimulationOptions& options, std::ostream* trace)
{
    // Every file is read and checked before anything plays.
    std::vector<int16_t> selection =
        options.itineraries.empty() ? readSelectionList(kSelectionListFile) : options.itineraries;
    CheckSelection(selection);
    SimulatedStationSettings settings;
    if (options.script) settings.script = readStationScript(*options.script);

    Timeline timeline;
    VirtualClock clock(0.0);
    clock.setWaitOverrun(kRealWaitOverrun);
    SimulationClock runClock(clock, options.until);
    InProcessStation station(clock, std::move(settings), kLineByteSeconds, InProcessStation::Records::none);
    TimelineChecks checks(options.script.has_value());
    TimelineWriter writer(clock, checks, timeline);
    // Without a script, the station answers every detector wait.
    std::optional<DetectorAnswers> answers;
    if (!options.script) {
        answers.emplace(clock, station, options.detectorAfter);
        writer.onStepBegan(
            [&](const TimelineStep& step) { answers->waitBegan(detectorWaitedOn(step.fields), step.start); });
    }

    std::ostringstream discarded;
    TraceBuffer buffer(trace ? trace->rdbuf() : discarded.rdbuf());
    std::ostream out(&buffer);
    PrintedCaptions printedEachChange(out);
    ChangedCaptions printed(printedEachChange);
    NoCaptions silent;
    Captions& captions = trace ? static_cast<Captions&>(printed) : silent;
    TracedSound sound(writer, out, trace != nullptr);
    NeverPressed escape;
    RunEnvironment env{runClock,
                       runClock,
                       captions,
                       sound,
                       escape,
                       [&](int) -> std::unique_ptr<StationPort> {
                           auto port = writer.watch(station.open());
                           if (!trace) return port;
                           return std::make_unique<TracingStationPort>(std::move(port), runClock, out);
                       },
                       nullptr,
                       &writer};
    try {
        RunSelection(
            0, [&] { return selection; }, env);
    } catch (const UntilReached&) {
        writer.cutAt(options.until, selection);
    }
    timeline.duration = std::min(clock.now(), std::max(options.until, 0.0));
    std::stable_sort(timeline.warnings.begin(), timeline.warnings.end(),
                     [](const TimelineWarning& a, const TimelineWarning& b) { return a.time < b.time; });
    return timeline;
}

void printSimulationEnd(const Timeline& timeline, std::ostream& out)
{
    out << "Durée simulée : " << seconds(timeline.duration) << " s\n";
    for (const TimelineWarning& w : timeline.warnings)
        out << "Attention : " << seconds(w.time) << " s, " << printableText(w.text) << '\n';
    out << std::flush;
}

}  // namespace ferovia
