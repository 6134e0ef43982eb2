#pragma once
// Lends a station port to the code under test through its port opener, and
// keeps what tests ask about the loans: the COM numbers opened, the
// closings, the time of each read. The port lent is the test's own (kept
// across openings) or a fresh opening of the in-process station.
#include <functional>
#include <memory>
#include <vector>

#include "base/Clock.h"
#include "base/StationPort.h"
#include "tools/InProcessStation.h"

namespace ferovia::test {

class PortLender {
public:
    PortLender(Clock& clock, StationPort& port);
    PortLender(Clock& clock, InProcessStation& station);
    PortLender(const PortLender&) = delete;
    PortLender& operator=(const PortLender&) = delete;

    // The port opener to give the code under test; the lender must outlive it.
    StationPortOpener opener();

    std::vector<int> opened;  // the COM number of each opening, refused ones too
    int closed = 0;
    std::vector<double> readTimes;
    // When set, an opening throws UserError with this text.
    const char* openError = nullptr;
    // Runs before each read: where a test makes the port fail.
    std::function<void()> beforeRead;

private:
    friend class LentPort;
    Clock& clock_;
    StationPort* port_ = nullptr;
    InProcessStation* station_ = nullptr;
};

}  // namespace ferovia::test
