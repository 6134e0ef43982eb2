#pragma once
// An emergency stop asked for from anywhere: a button, a key, a signal
// handler. press() only sets a lock-free flag, so a signal handler may call
// it; whoever makes the stop (the run) clears it. The station link looks at
// it too: a speed command that ends after the press carries speed 0.
#include <atomic>

namespace ferovia {

class EmergencyStopRequest {
public:
    void press() { pressed_ = true; }
    bool pressed() const { return pressed_; }
    void clear() { pressed_ = false; }

private:
    std::atomic<bool> pressed_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

}  // namespace ferovia
