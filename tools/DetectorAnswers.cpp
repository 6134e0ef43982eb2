#include "tools/DetectorAnswers.h"

#include "link/ArduinoStation.h"

namespace ferovia {

DetectorAnswers::DetectorAnswers(VirtualClock& clock, InProcessStation& station, double afterSeconds)
    : clock_(clock), station_(station), afterSeconds_(afterSeconds)
{
    station_.onCodesRead([this] { codesRead(); });
}

DetectorAnswers::~DetectorAnswers()
{
    *alive_ = false;
    station_.onCodesRead(nullptr);
}

void DetectorAnswers::waitBegan(int detector, double start)
{
    if (detector < 1 || detector > kStationDetectors) return;
    clock_.at(start + afterSeconds_, [this, alive = alive_, detector] {
        if (*alive) queueReport(detector, 1);
    });
}

void DetectorAnswers::queueReport(int detector, int16_t state)
{
    reports_.push_back({detector, state});
    sendNextReport();
}

void DetectorAnswers::sendNextReport()
{
    if (reports_.empty() || reportUnread_ || station_.codesUnread()) return;
    auto [detector, state] = reports_.front();
    reports_.erase(reports_.begin());
    int group = (detector - 1) / 4;
    reported_[group][(detector - 1) % 4] = state;
    station_.sendAt(clock_.now(), {detectorReportCode(group * 4 + 1, reported_[group])});
    reportUnread_ = true;
    if (state == 1) {
        clock_.at(clock_.now() + kDetectorClearSeconds, [this, alive = alive_, detector] {
            if (*alive) queueReport(detector, 0);
        });
    }
}

// The program read what the station sent.
void DetectorAnswers::codesRead()
{
    reportUnread_ = false;
    sendNextReport();
}

}  // namespace ferovia
