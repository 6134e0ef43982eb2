#pragma once
// The emergency stop: every locomotive that may be moving is sent the Arduino
// station's speed command with speed 0 (address, direction, 100), each once,
// even one whose last speed was already 0. The commands go back to back, each
// first byte right after the last byte before it, with the station's 0.5 s gaps
// inside each command only: a stop takes 1 s a locomotive, 4 s for four, after
// the command under way.
//
// During a run, the run makes the stop on its own port, with the locomotives
// it drove (DrivenLocomotives), and ends; a stop asked before the run sent its
// first speed command (during the 3 s settle, say) stops the selection's
// locomotives instead, as with no run: trains of an earlier run may be moving.
// With no run, EmergencyStopWithoutRun opens the station port and stops every
// locomotive the selected itineraries name.
//
// Label4 shows "Arrêt d'urgence" when the stop begins and "Arrêt d'urgence :
// N locomotive(s) arrêtée(s)" when it ends; the speed label of each train of
// the panel whose locomotive was stopped shows 0.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/EmergencyStopRequest.h"
#include "link/StationLink.h"

namespace ferovia {

inline const char* const kEmergencyStopCaption = "Arrêt d'urgence";
// "Arrêt d'urgence : N locomotive(s) arrêtée(s)".
std::string emergencyStopEndCaption(int stopped);

struct LocomotiveToStop {
    int address = 0;
    int direction = 0;
    // The slots (1 to 4) of the current itinerary whose last speed command
    // went to it: their speed labels show 0 once it is stopped.
    std::vector<int> currentSlots = {};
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
    // Those the current itinerary's slots drive (their last speed command went
    // to them) first, in slot order, then the others in the order of their
    // first command; each address once, with the direction last sent to it and
    // the slots that drive it.
    std::vector<LocomotiveToStop> toStop() const;
    // True until the run sends its first speed command.
    bool empty() const { return driven_.empty(); }

private:
    struct Driven {
        int address;
        int direction;  // the last sent to it
    };
    std::vector<Driven> driven_;  // in the order of their first command
    // The address each slot (1 to 4) of the current itinerary last sent a
    // speed command to; 0 before its first.
    std::array<int, 5> slotAddress_{};
};

// Every address named in the routes of the itineraries of the selection
// "f1.txt": selection order, then route order, then step order, each address
// once with the direction of the first step that names it (a step whose
// fields a run never sends names none, see stepFieldsSent). Selection entries
// other than 1 to 10 name nothing, as in a run. A file that cannot be read is
// passed over (its locomotives stay unknown) and its error text added to
// unreadable: a run refuses such a file before it moves a train of it.
std::vector<LocomotiveToStop> selectedLocomotives(std::vector<std::string>& unreadable);
// The same for a selection already read.
std::vector<LocomotiveToStop> selectionLocomotives(const std::vector<int16_t>& selection,
                                                   std::vector<std::string>& unreadable);

// Sends each locomotive its stop, in order, on the open link, back to back,
// and shows 0 in the speed labels of its slots; then shows the end caption in
// Label4. Returns the number stopped. When the port cannot be written, stops
// there and throws UserError naming the locomotives not stopped, after the
// end caption with the number that were.
int sendEmergencyStop(StationLink& link, const std::vector<LocomotiveToStop>& locomotives);

// Stops the locomotives of a selection on the open link, as
// EmergencyStopWithoutRun does once its port is open: throws UserError
// naming the files that could not be read, after stopping the others.
void stopSelectionLocomotives(StationLink& link, const std::vector<int16_t>& selection);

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
// opened (held elsewhere: saying how to stop the run that may hold it) or
// written, and naming the files that could not be read (after stopping the
// others).
void EmergencyStopWithoutRun(int16_t portNumber, StopEnvironment& env);

}  // namespace ferovia
