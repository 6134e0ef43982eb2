#pragma once
// A serial port as the station link uses it: bytes written go out in order and
// whole; a read returns every byte waiting, at once, possibly none.
//
// A line that dies stays dead: the device hung up (a pseudo-terminal whose far
// end closed, a USB adapter pulled out, which the system hangs up too), it
// vanished, or it failed on a read or a write. From then on write(), readAll()
// and checkLine() throw UserError with lineLostMessage(): the port and its
// device named, and what was seen. A dead line never reads as "no byte yet",
// so no polling loop spins on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"

namespace ferovia {

class StationPort {
public:
    virtual ~StationPort() = default;
    // Throw UserError when the line is dead (see above).
    virtual void write(std::span<const uint8_t> bytes) = 0;
    virtual std::vector<uint8_t> readAll() = 0;
    // Reads and writes nothing; throws UserError when the line is dead: lets a
    // wait that reads nothing (the settle of a station) see it.
    virtual void checkLine() {}
    // Tells whoever holds the port without using it (a panel waiting for the
    // user) that the line died: called at most once, from the event loop,
    // never during a call of the port; the callee must not destroy the port
    // during the call. A port that cannot see it alone never calls.
    virtual void whenLineLost(std::function<void(const std::string& message)> tell) { (void)tell; }
    // True while bytes written earlier have not all left for the device yet:
    // lets a writer that repeats itself keep pace with the line.
    virtual bool outputPending() { return false; }
};

// Opens COM n as the station port, 9600 baud 8N1; throws UserError naming the
// port when it cannot be opened. The port closes when the object is destroyed.
using StationPortOpener = std::function<std::unique_ptr<StationPort>(int comNumber)>;

// "Le port COM4 (/dev/ttyACM0) a disparu (câble débranché ou centrale
// arrêtée) : la ligne a raccroché." portName names the port and its device
// (describeComPort); cause says what was seen.
std::string lineLostMessage(const std::string& portName, const std::string& cause);
// The cause of a line hung up: read at end of file, poll() reporting POLLHUP.
inline const char* const kLineHungUp = "la ligne a raccroché";

// How often a wait on an open station line looks at the line, in seconds.
constexpr double kLineLookSeconds = 0.25;

// Waits until deadline as pump.waitUntil does, looking at the line (checkLine)
// when it starts and every kLineLookSeconds: throws UserError at the first
// look that finds it dead, so a line that dies during a long wait (the 3 s
// settle) is seen within kLineLookSeconds.
void waitWatchingLine(StationPort& port, Clock& clock, EventPump& pump, double deadline, bool letEventsRun);

}  // namespace ferovia
