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
namespace ferovia {

enum class LineUse { itineraryRun, handsetRecording, manualCommand };

// True while a guard of that use exists.
bool lineInUse(LineUse use);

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
