#pragma once
// The real clock without an event loop, for helper programs: seconds since
// the clock was made, on the monotonic clock.
#include <chrono>
#include <ctime>

#include "base/Clock.h"

namespace ferovia {

class SteadyClock : public Clock {
public:
    double now() override { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    double timeOfDay() override
    {
        std::time_t t = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&t, &local);
        return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace ferovia
