#pragma once
// Who holds the station's serial line, and the window thread with it: an
// itinerary run, a handset recording or a manual command. Each takes a guard
// for as long as it goes on; a start that would clash with what goes on is
// refused, before anything is opened or written.
//
// What excludes what: a run or a recording refuses a second one of its own
// kind and the other kind; a manual command refuses a second manual command
// and a run. A manual command does not hold back a recording or a run, nor a
// recording a manual command: the recording reads the recording port, the
// command writes the station port.
//
// Between its commands the manual command panel may keep the Arduino
// station's port open (opening it restarts the station): it registers a
// release, which the guard of a run or a recording calls when it is taken,
// before the run or the recording opens its port.
#include <functional>

namespace ferovia {

enum class LineUse { itineraryRun, handsetRecording, manualCommand };

// True while a guard of that use exists.
bool lineInUse(LineUse use);

// Registers release under owner, replacing the owner's earlier one; a nullptr
// release removes it. Every release registered is called when the guard of a
// run or a recording is taken.
void setStationPortReleaser(const void* owner, std::function<void()> release);

class StationLineGuard {
public:
    // Throws UserError, holding nothing, when an operation that excludes this
    // one goes on; its text says which and what to do.
    explicit StationLineGuard(LineUse use);
    ~StationLineGuard();
    StationLineGuard(const StationLineGuard&) = delete;
    StationLineGuard& operator=(const StationLineGuard&) = delete;

private:
    LineUse use_;
};

}  // namespace ferovia
