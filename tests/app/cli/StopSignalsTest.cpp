// The command line's stop signals: each presses the request, and the
// signals' previous actions come back afterwards.
#include <gtest/gtest.h>

#include <csignal>

#include "app/cli/StopSignals.h"

using namespace ferovia;

TEST(StopSignals, TermHangUpAndQuitPressTheRequestThenGetTheirActionsBack)
{
    for (int number : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(number);
        std::signal(number, SIG_IGN);
        EmergencyStopRequest request;
        {
            StopSignals installed(request);
            EXPECT_FALSE(request.pressed());
            std::raise(number);
            EXPECT_TRUE(request.pressed());
        }
        struct sigaction now {};
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        std::signal(number, SIG_DFL);
    }
}
