#pragma once
// What a station command needs while the station port is open: the port, the
// clock its gaps are measured on, the pump that lets window events run during
// them, and the captions it shows.
#include "base/Captions.h"
#include "base/Clock.h"
#include "base/StationPort.h"

namespace ferovia {

struct StationLink {
    StationPort& port;
    Clock& clock;
    EventPump& pump;
    Captions& captions;
};

}  // namespace ferovia
