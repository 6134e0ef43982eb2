#pragma once
#include <atomic>

namespace ferovia {

// The ESC key as the long operations poll it: true when ESC is down or was
// pressed since the previous query.
class EscapeKey {
public:
    virtual ~EscapeKey() = default;
    virtual bool pressedSinceLastQuery() = 0;
};

// A latch set by whoever sees the key (a window's key filter, a byte 0x1B on
// standard input, SIGINT) and cleared by the query.
class EscapeLatch : public EscapeKey {
public:
    void press() { pressed_ = true; }
    bool pressedSinceLastQuery() override { return pressed_.exchange(false); }

private:
    std::atomic<bool> pressed_{false};  // lock-free: safe to set from a signal handler
};

}  // namespace ferovia
