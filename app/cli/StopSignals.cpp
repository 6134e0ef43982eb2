#include "app/cli/StopSignals.h"

namespace ferovia {

namespace {

constexpr int kStopSignals[3] = {SIGTERM, SIGHUP, SIGQUIT};
EmergencyStopRequest* gRequest = nullptr;

void onStopSignal(int)
{
    if (gRequest) gRequest->press();
}

}  // namespace

StopSignals::StopSignals(EmergencyStopRequest& request)
{
    gRequest = &request;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A read or wait that the signal interrupts goes on: the run looks at the
    // request at its next pass.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
    gRequest = nullptr;
}

}  // namespace ferovia
