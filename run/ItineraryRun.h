#pragma once
// The itinerary run: "Exécuter le ou les itinéraires". Saves the station port
// number, reads the selection "f1.txt" and checks every file it names, opens
// the station port, waits 3 s and runs each selected itinerary in turn, then
// closes the port.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Captions.h"
#include "base/Clock.h"
#include "base/EscapeKey.h"
#include "base/Sound.h"
#include "base/StationPort.h"
#include "run/EmergencyStop.h"

namespace ferovia {

// After opening the Arduino station's port, the wait before the first byte:
// opening the port restarts the station, which ignores what comes during its
// boot.
constexpr double kStationSettleSeconds = 3.0;

struct ItineraryState;

// Watches a run from the inside without changing it (the dry run draws its
// timeline from it). Each call comes at a fixed point of the run: an
// itinerary of the selection is about to be loaded; its slots are loaded and
// their steps timed, before the first pass; slot k's train pass begins; a
// pass has ended (trains counted as finished); the itinerary's loop has ended.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void itineraryStarting(int16_t number) = 0;
    virtual void itineraryLoaded(const ItineraryState& state) = 0;
    virtual void trainPassStarting(int slot) = 0;
    virtual void passEnded(const ItineraryState& state) = 0;
    virtual void itineraryEnded(const ItineraryState& state) = 0;
};

// Between passes that neither read a byte nor moved a train, the run waits up
// to this long for a byte or a window event.
constexpr double kPassIdleSeconds = 0.02;

struct RunEnvironment {
    Clock& clock;
    EventPump& pump;
    Captions& captions;
    SoundPlayer& sound;
    EscapeKey& escape;
    StationPortOpener openPort;
    // Pressed, the run makes the emergency stop and ends; none: no stop can be asked for.
    EmergencyStopRequest* emergencyStop = nullptr;
    // Told of each step of the run; none: nobody watches.
    RunObserver* observer = nullptr;
};

enum class RunEnd { Completed, EmergencyStop };

// The whole run, holding the station line (StationLineGuard) meanwhile.
// Throws UserError (the port closed, nothing more sent) when the port cannot
// be opened, a file is missing or faulty, the station port disappears, or a
// run or a recording is already going on. A selection that names no
// itinerary (f1.txt missing, empty, or without a number 1 to 10) is refused
// with "Choisissez au moins un itinéraire avant d'exécuter : …". The
// selection, every selected itinerary and its routes are read and checked
// before the port is opened (which restarts the station): a faulty one stops
// the run with no port opened. Each is read again at its turn, and a file
// spoiled meanwhile stops the run there.
//
// A press of env.emergencyStop is taken after the station command under way,
// which ends with speed 0 if it is a speed command; no other command starts:
// the run then stops every locomotive it sent a speed command to (see
// DrivenLocomotives), clears the request, closes the port and answers
// EmergencyStop; no later itinerary starts. Pressed before the run sent its
// first speed command (during the 3 s settle, say), it stops once the settle
// is over the locomotives of the selection, as EmergencyStopWithoutRun does.
// A stop that cannot be sent throws UserError naming the locomotives not
// stopped.
RunEnd ItineraryRun(int16_t portNumber, RunEnvironment& env);

// The run once the port number is saved: takes the selection from
// readSelection (numbers other than 1 to 10 are passed over; none left is
// refused), checks every itinerary it names, then opens the station port,
// waits the settle, runs them in turn and closes the port. Throws as
// ItineraryRun does; takes no guard and writes no file.
RunEnd RunSelection(int16_t portNumber, const std::function<std::vector<int16_t>()>& readSelection,
                    RunEnvironment& env);

// Reads and checks every itinerary of the selection (1 to 10; others passed
// over) and its routes; throws UserError naming the first faulty file.
void CheckSelection(const std::vector<int16_t>& selection);

// One itinerary: loads its routes into the train slots, then passes until
// every train has finished, ESC is pressed, or an emergency stop is asked for
// (answered EmergencyStop; no command starts after the press, and the stop
// itself is not sent here). Speed commands are noted in driven.
RunEnd RunItinerary(const std::string& fileName, RunEnvironment& env, StationPort& port, DrivenLocomotives& driven);

}  // namespace ferovia
