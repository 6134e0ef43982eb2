#pragma once
// The emergency stop of the command line: SIGTERM, SIGHUP (the terminal
// closed) and SIGQUIT (Ctrl+\) press the request that the run polls. The
// handler does nothing else, so it is safe whenever the signal comes. Only one
// may exist at a time; the signals' previous actions come back when it ends.
#include <csignal>

#include "run/EmergencyStop.h"

namespace ferovia {

class StopSignals {
public:
    explicit StopSignals(EmergencyStopRequest& request);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previous_[3];
};

}  // namespace ferovia
