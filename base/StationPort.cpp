/*
 * Builds the lost-line message, and the wait that looks at the line while pumping events.
 */
#include "base/StationPort.h"

#include <algorithm>

namespace ferovia {

std::string lineLostMessage(const std::string& portName, const std::string& cause)
{
    return "Le port " + portName + " a disparu (câble débranché ou centrale arrêtée) : " + cause + ".";
}

void waitWatchingLine(StationPort& port, Clock& clock, EventPump& pump, double deadline, bool letEventsRun)
{
    // Looked at once even when the deadline has passed; then each wait is capped, so 3 s to go
    // gives about twelve waits, each followed by a look.
    port.checkLine();
    while (clock.now() < deadline) {
        pump.waitUntil(std::min(deadline, clock.now() + kLineLookSeconds), letEventsRun);
        port.checkLine();
    }
}

}  // namespace ferovia
