#pragma once
// The emergency stop: every locomotive that may be moving is sent the Arduino
// station's speed command with speed 0 (address, direction, 100), each once,
// even one whose last speed was already 0. Each command waits the station's
// 0.5 s gap before its first byte as before the others, so a stop takes 1.5 s
// a locomotive.
//
// During a run, the run makes the stop on its own port, with the locomotives
// it drove (DrivenLocomotives), and ends. With no run, EmergencyStopWithoutRun
// opens the station port and stops every locomotive the selected itineraries
// name.
//
// Label4 shows "Arrêt d'urgence" when the stop begins and "Arrêt d'urgence :
// N locomotive(s) arrêtée(s)" when it ends.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/StationLink.h"

namespace ferovia {

inline const char* const kEmergencyStopCaption = "Arrêt d'urgence";
// "Arrêt d'urgence : N locomotive(s) arrêtée(s)".
std::string emergencyStopEndCaption(int stopped);

// A stop asked for from anywhere: a button, a key, a signal handler. press()
// only sets a lock-free flag, so a signal handler may call it; the run that
// makes the stop clears it.
class EmergencyStopRequest {
public:
    void press() { pressed_ = true; }
    bool pressed() const { return pressed_; }
    void clear() { pressed_ = false; }

private:
    std::atomic<bool> pressed_{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

struct LocomotiveToStop {
    int address = 0;
    int direction = 0;
    bool operator==(const LocomotiveToStop&) const = default;
};

// The locomotives a run sent speed commands to since it began, kept in the
// order a stop takes them.
class DrivenLocomotives {
public:
    // An itinerary starts: its slots become the current ones.
    void beginItinerary();
    // Slot 1 to 4 of the current itinerary sent a speed command.
    void speedSent(int slot, int address, int direction);
    // Those the current itinerary's slots drove first, in slot order, then the
    // others in the order of their first command; each address once, with the
    // direction last sent to it.
    std::vector<LocomotiveToStop> toStop() const;

private:
    struct Driven {
        int address;
        int direction;
        int currentSlot;  // the lowest slot of the current itinerary that drove it; 0 for none
    };
    std::vector<Driven> driven_;  // in the order of their first command
};

// Every address named in the routes of the itineraries of the selection
// "f1.txt": selection order, then route order, then step order, each address
// once with the direction of the first step that names it (a step whose
// fields a run never sends names none, see stepFieldsSent). Selection entries
// other than 1 to 10 name nothing, as in a run. A file that cannot be read is
// passed over (its locomotives stay unknown) and its error text added to
// unreadable: a run refuses such a file before it moves a train of it.
std::vector<LocomotiveToStop> selectedLocomotives(std::vector<std::string>& unreadable);

// Sends each locomotive its stop, in order, on the open link, then shows the
// end caption in Label4. Returns the number stopped. When the port cannot be
// written, stops there and throws UserError naming the locomotives not
// stopped, after the end caption with the number that were.
int sendEmergencyStop(StationLink& link, const std::vector<LocomotiveToStop>& locomotives);

struct StopEnvironment {
    Clock& clock;
    EventPump& pump;
    Captions& captions;
    // Opens COM n as the station port, as for a run.
    StationPortOpener openPort;
};

// The stop with no run: shows "Arrêt d'urgence", reads the selection's
// locomotives, opens COM portNumber, lets the station settle 3 s as a run
// does, stops them and closes the port. Nothing is written to the settings.
// Throws UserError naming the locomotives not stopped when the port cannot be
// opened or written, and naming the files that could not be read (after
// stopping the others).
void EmergencyStopWithoutRun(int16_t portNumber, StopEnvironment& env);

}  // namespace ferovia
