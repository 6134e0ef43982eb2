#pragma once
// A clock and event pump on virtual time, for tests: waits advance time at
// once, and actions scheduled at an instant (the outside world: a byte
// arriving, a key pressed) run when time reaches it, so every timing is tested
// exactly and instantly. The yield hook stands for the window's own events.
#include <functional>
#include <map>

#include "base/Clock.h"

namespace ferovia {

// A real wait returns a little after its end: the time the dry run gives
// each wait of the run (VirtualClock::setWaitOverrun), far below a byte's
// time on the line and far above the rounding of the clock's sums.
constexpr double kRealWaitOverrun = 1e-6;

class VirtualClock : public Clock, public EventPump {
public:
    explicit VirtualClock(double start = 0.0, double timeOfDayAtStart = 36000.0)
        : now_(start), dayOffset_(timeOfDayAtStart - start)
    {
    }

    double now() override { return now_; }
    double timeOfDay() override;

    // How long after its end every wait returns (waitUntil past its deadline,
    // idle past its wake or its time), as on a real clock, where a wait never
    // returns at the very instant it ends: a step whose time equals what its
    // commands waited then ends on the same pass as on a real line. 0 (the
    // default) for exact times; kept for every later wait.
    void setWaitOverrun(double seconds) { overrun_ = seconds; }

    void yield() override;
    void waitUntil(double deadline, bool letEventsRun) override;
    void idle(double maxSeconds) override;

    // Runs action when the clock reaches at (actions at the same instant run in
    // the order they were scheduled). An action that does not wake (a byte
    // leaving on a line, which no program waits for) runs when time passes
    // it but does not end an idle wait early.
    void at(double when, std::function<void()> action, bool wakes = true);
    // Called at every yield, with the time: a test's window events.
    void onYield(std::function<void()> hook) { yieldHook_ = std::move(hook); }

    // Moves the clock forward to when, running the actions due on the way.
    void advanceTo(double when);

    int yieldCount() const { return yields_; }

private:
    void runDue();

    double now_;
    double dayOffset_;
    double overrun_ = 0;
    struct Action {
        std::function<void()> run;
        bool wakes;
    };
    std::multimap<double, Action> actions_;
    std::function<void()> yieldHook_;
    int yields_ = 0;
};

}  // namespace ferovia
