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
        auto action = std::move(actions_.begin()->second);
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
    advanceTo(deadline);
    if (letEventsRun) yield();
}

void VirtualClock::idle(double maxSeconds)
{
    // Wakes early at the first scheduled action, as a byte or an event would.
    double until = now_ + maxSeconds;
    if (!actions_.empty() && actions_.begin()->first < until) {
        until = std::max(now_, actions_.begin()->first);
    }
    advanceTo(until);
    yield();
}

void VirtualClock::at(double when, std::function<void()> action)
{
    actions_.emplace(when, std::move(action));
}

}  // namespace ferovia
