#include "base/VirtualClock.h"

#include <cmath>

namespace ferovia {

double VirtualClock::timeOfDay()
{
    return std::fmod(now_ + dayOffset_, 86400.0);
}

void VirtualClock::runDue()
{
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        auto action = std::move(actions_.begin()->second.run);
        actions_.erase(actions_.begin());
        action();
    }
}

void VirtualClock::advanceTo(double when)
{
    while (!actions_.empty() && actions_.begin()->first <= when) {
        if (actions_.begin()->first > now_) now_ = actions_.begin()->first;
        runDue();
    }
    if (when > now_) now_ = when;
}

void VirtualClock::yield()
{
    ++yields_;
    runDue();
    if (yieldHook_) yieldHook_();
}

void VirtualClock::waitUntil(double deadline, bool letEventsRun)
{
    // Scheduled actions are the outside world (bytes arriving, a key pressed):
    // they happen whether or not the thread is held.
    advanceTo(deadline + overrun_);
    if (letEventsRun) yield();
}

void VirtualClock::idle(double maxSeconds)
{
    // Wakes early at the first action that wakes, as a byte or an event
    // would; quiet actions run on the way and may schedule one.
    const double until = now_ + maxSeconds;
    bool woken = false;
    while (!woken && !actions_.empty() && actions_.begin()->first < until) {
        auto first = actions_.begin();
        if (first->first > now_) now_ = first->first;
        woken = first->second.wakes;
        auto action = std::move(first->second.run);
        actions_.erase(first);
        action();
    }
    if (woken) {
        advanceTo(now_ + overrun_);
    } else {
        advanceTo(until + overrun_);
    }
    yield();
}

void VirtualClock::at(double when, std::function<void()> action, bool wakes)
{
    actions_.emplace(when, Action{std::move(action), wakes});
}

}  // namespace ferovia
