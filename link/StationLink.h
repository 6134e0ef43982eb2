#pragma once
// What a station command needs while the station port is open: the port, the
// clock its gaps are measured on, the pump that lets window events run during
// them, the captions it shows, and the emergency stop it gives way to.
#include "base/Captions.h"
#include "base/Clock.h"
#include "base/EmergencyStopRequest.h"
#include "base/StationPort.h"

namespace ferovia {

struct StationLink {
    StationPort& port;
    Clock& clock;
    EventPump& pump;
    Captions& captions;
    // When given and pressed, a speed command under way ends with speed 0
    // (SendSpeed); none: nothing is asked of the commands.
    const EmergencyStopRequest* stopRequest = nullptr;
};

}  // namespace ferovia
