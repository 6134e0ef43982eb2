/*
 * Carries out the answers the header describes by scheduling actions on the virtual clock.
 * waitBegan schedules the report at 1, and report sends the group's current states through the
 * station. codesRead is called by the station on each non-empty read by the program, and it
 * schedules the report at 0 once a report holding an answered detector at 1 has been read.
 */
#include "tools/DetectorAnswers.h"

#include "link/ArduinoStation.h"

namespace ferovia {

DetectorAnswers::DetectorAnswers(VirtualClock& clock, InProcessStation& station, double afterSeconds)
    : clock_(clock), station_(station), afterSeconds_(afterSeconds)
{
    station_.onCodesRead([this](const std::vector<uint8_t>& codes) { codesRead(codes); });
}

DetectorAnswers::~DetectorAnswers()
{
    *alive_ = false;
    // alive_ already stops clock actions scheduled earlier; clearing the callback stops the
    // station's reads from calling this object.
    station_.onCodesRead(nullptr);
}

void DetectorAnswers::waitBegan(int detector, double start)
{
    if (detector < 1 || detector > kStationDetectors) return;
    clock_.at(start + afterSeconds_, [this, alive = alive_, detector] {
        if (*alive) report(detector, 1);
    });
}

void DetectorAnswers::report(int detector, int16_t state)
{
    // For detector 6: group (6 - 1) / 4 = 1, slot (6 - 1) % 4 = 1, and the code sent covers
    // detectors 5 to 8.
    int group = (detector - 1) / 4;
    reported_[group][(detector - 1) % 4] = state;
    station_.sendAt(clock_.now(), {detectorReportCode(group * 4 + 1, reported_[group])});
    if (state == 1) unreadAtOne_[detector] = true;
}

void DetectorAnswers::codesRead(const std::vector<uint8_t>& codes)
{
    for (uint8_t code : codes) {
        DetectorGroup group = splitDetectorReport(code);
        if (group.firstDetector == 0) continue;
        for (int i = 0; i < 4; ++i) {
            int detector = group.firstDetector + i;
            if (group.states[i] != 1 || detector > kStationDetectors || !unreadAtOne_[detector]) continue;
            unreadAtOne_[detector] = false;
            clock_.at(clock_.now() + kDetectorClearSeconds, [this, alive = alive_, detector] {
                if (*alive) report(detector, 0);
            });
        }
    }
}

}  // namespace ferovia
