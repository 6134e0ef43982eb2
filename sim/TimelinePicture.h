#pragma once
// The picture of a dry run's timeline, painted with Qt: one lane per train of
// each itinerary, its steps as bars (length the time, colour the speed,
// hatched while the train waits on a detector, with its number), marks above
// the bars for turnout commands (number and position), sounds and loops back
// to step 1, a flag where the train finished, each warning numbered where it
// happens and listed below, a time axis in seconds and minutes. The one
// painter of it, used by the SVG file and by the window alike.
//
// Marks that would cover one another are never left out: they share one
// label that counts them ("6→0 ×3, 6→1 ×2"). Below kSummaryBelow pixels per
// second a lane is no longer drawn step by step but as slices of equal time
// (a round duration, at least 120 pixels wide), each one a bar telling the
// shares of the time moving, waiting on a detector and stopped, with the
// turnout commands, sounds and loops back of the slice counted; zooming in
// brings the steps back. Times are written in French: "33,6 s". Painting
// skips what lies outside the painter's clip, when it has one.
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/Timeline.h"

namespace ferovia {

// What a lane did between two times: seconds moving (speed above 0, not
// waiting), waiting on a detector, stopped (speed 0, not waiting), and the
// turnout commands, sounds and loops back that fall in [from, to).
struct LaneSummary {
    double moving = 0;
    double waiting = 0;
    double stopped = 0;
    double movingSpeed = 0;                       // mean speed while moving, weighted by time
    double waitingSpeed = 0;                      // the same while waiting
    std::map<std::pair<int, int>, int> turnouts;  // (accessory, position) -> commands
    std::map<std::string, int> sounds;            // sound's name ("3", "alarme") -> times played
    int loops = 0;
};
LaneSummary summarizeLane(const TimelineLane& lane, double from, double to);

// "6→0", "6→0 ×120, 6→1 ×119": every (accessory, position) with its count
// when above 1, by accessory then position.
QString turnoutCounts(const std::map<std::pair<int, int>, int>& counts);
// "3", "3 ×2, alarme ×1", the same for sounds.
QString soundCounts(const std::map<std::string, int>& counts);

class TimelinePicture {
public:
    // The timeline must outlive the picture. pixelsPerSecond is clamped to a
    // sensible range (kMinScale to kMaxScale).
    TimelinePicture(const Timeline& timeline, double pixelsPerSecond);

    static constexpr double kMinScale = 0.01;
    static constexpr double kMaxScale = 400.0;
    // Below this scale the lanes are drawn as summaries.
    static constexpr double kSummaryBelow = 2.0;
    // The width of the lane names' column at the left.
    static constexpr int kNamesWidth = 240;
    bool summarized() const { return scale_ < kSummaryBelow; }
    // The seconds of one slice of the summaries.
    double sliceSeconds() const;

    // The itineraries' names, entry k for itinerary k + 1 (the catalog),
    // written on their lanes; none by default.
    void setItineraryNames(std::vector<std::string> names) { itineraryNames_ = std::move(names); }
    // The scale at which the whole timeline takes about width pixels.
    static double fittingScale(const Timeline& timeline, int width);

    double pixelsPerSecond() const { return scale_; }
    QSize size() const;
    // Paints everything, at the painter's origin.
    void paint(QPainter& painter) const;
    // Paints the lane names' column again with its left edge at x, over a
    // white ground: the window keeps it in view while scrolling.
    void paintLaneNames(QPainter& painter, double x) const;

    struct Hit {
        const TimelineLane* lane = nullptr;
        const TimelineStep* step = nullptr;
    };
    // The step whose bar lies under point; nothing between bars.
    std::optional<Hit> stepAt(QPointF point) const;
    // In summaries: the slice of the lane under point, in French lines.
    std::optional<QString> summaryAt(QPointF point) const;

    // x of a time, y of the top of a lane.
    double xOf(double seconds) const;
    double laneTop(int lane) const;

private:
    void paintAxis(QPainter& painter) const;
    // A lane: its name, its steps' bars, the marks above them, its loops
    // back, its finish flag, its warnings.
    void paintLane(QPainter& painter, int lane) const;
    void paintSummaries(QPainter& painter, const TimelineLane& lane, double top) const;
    void paintSteps(QPainter& painter, const TimelineLane& lane, double barTop) const;
    void paintMarks(QPainter& painter, const TimelineLane& lane, double top) const;
    void paintLoopBacks(QPainter& painter, const TimelineLane& lane, double barTop) const;
    // The numbered glyphs of the warnings of a lane (-1: of no one lane), from top.
    void paintWarningMarks(QPainter& painter, int lane, double top) const;
    void paintWarnings(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;
    double warningsTop() const;

    const Timeline& timeline_;
    double scale_;
    int textWidth_ = 0;  // of the longest warning line
    std::vector<std::string> itineraryNames_;
};

// The fields of a step, for the window's tooltip: several lines of French.
QString stepDescription(const TimelineLane& lane, const TimelineStep& step);

// "45 s", "2 min", "2 min 30 s", "1 h 05 min", "2,5 s".
QString timeLabel(double seconds);
// Seconds to the millisecond, in French, without trailing zeros: "33,6 s", "3 s".
QString secondsText(double seconds);

// Writes the picture as an SVG file, replacing it whole or not at all; the
// scale fits the timeline in about 1400 pixels. Throws UserError naming the
// file when it cannot be written.
void writeTimelineSvg(const Timeline& timeline, const std::filesystem::path& file);

}  // namespace ferovia
