#pragma once
// The simulated station's answers to the detector waits of trains, when no
// script plays the station (the dry run's default): a wait on detector n that
// began at a time is answered afterSeconds later with the lone report of n's
// group with n at 1 (the group's other detectors as the station last reported
// them), and with the same group with n back at 0 kDetectorClearSeconds after
// the program has read the report at 1: the train the program waited for
// stays on the detector that long after the program could see it, so that a
// report at 1 and its report at 0 never reach the program in one read.
//
// Each report goes out at its time, as the station would send it: two due at
// once, or one due before the program has read the last, reach the program
// together, and the run takes each report of a read in order.
//
// Times are seconds on the station's virtual clock. Throws nothing; a wait on
// a detector the station does not have gets no answer.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/VirtualClock.h"
#include "tools/InProcessStation.h"

namespace ferovia {

// The station reports detectors 1 to 8, in two groups of four.
constexpr int kStationDetectors = 8;
// How long a detector answered stays at 1 once the program has read it.
constexpr double kDetectorClearSeconds = 1.0;

class DetectorAnswers {
public:
    // Answers through station. clock and station must outlive it; the
    // clock's actions it scheduled do nothing once it is gone.
    DetectorAnswers(VirtualClock& clock, InProcessStation& station, double afterSeconds);
    ~DetectorAnswers();
    DetectorAnswers(const DetectorAnswers&) = delete;
    DetectorAnswers& operator=(const DetectorAnswers&) = delete;

    // A train began at start to wait on detector: its report at 1 goes out
    // at start + afterSeconds. Detectors outside 1 to kStationDetectors (0:
    // no wait) are left unanswered.
    void waitBegan(int detector, double start);

private:
    // Sends the report of detector's group with detector at state, now.
    void report(int detector, int16_t state);
    // After a read by the program of codes: the detectors answered at 1 that
    // it has now seen so clear kDetectorClearSeconds later.
    void codesRead(const std::vector<uint8_t>& codes);

    VirtualClock& clock_;
    InProcessStation& station_;
    double afterSeconds_;
    std::array<std::array<int16_t, 4>, 2> reported_{};            // the groups as the station last reported them
    std::array<bool, kStationDetectors + 1> unreadAtOne_{};       // reported at 1, not read by the program yet
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the clock's actions outlive the answers
};

}  // namespace ferovia
