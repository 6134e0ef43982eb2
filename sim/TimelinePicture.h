#pragma once
// The picture of a dry run's timeline, painted with Qt: one lane per train of
// each itinerary, its steps as bars (length the time, colour the speed,
// hatched while the train waits on a detector, with its number), marks above
// the bars for turnout commands (number and position), sounds and loops back
// to step 1, a flag where the train finished, each warning numbered where it
// happens and listed below, a time axis in seconds and minutes. The one
// painter of it, used by the SVG file and by the window alike.
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>

#include "sim/Timeline.h"

namespace ferovia {

class TimelinePicture {
public:
    // The timeline must outlive the picture. pixelsPerSecond is clamped to a
    // sensible range (kMinScale to kMaxScale).
    TimelinePicture(const Timeline& timeline, double pixelsPerSecond);

    static constexpr double kMinScale = 0.01;
    static constexpr double kMaxScale = 400.0;
    // The scale at which the whole timeline takes about width pixels.
    static double fittingScale(const Timeline& timeline, int width);

    double pixelsPerSecond() const { return scale_; }
    QSize size() const;
    // Paints everything, at the painter's origin.
    void paint(QPainter& painter) const;

    struct Hit {
        const TimelineLane* lane = nullptr;
        const TimelineStep* step = nullptr;
    };
    // The step whose bar lies under point; nothing between bars.
    std::optional<Hit> stepAt(QPointF point) const;

    // x of a time, y of the top of a lane.
    double xOf(double seconds) const;
    double laneTop(int lane) const;

private:
    void paintAxis(QPainter& painter) const;
    // A lane: its name, its steps' bars, the marks above them, its loops
    // back, its finish flag, its warnings.
    void paintLane(QPainter& painter, int lane) const;
    void paintLaneName(QPainter& painter, int lane) const;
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
};

// The fields of a step, for the window's tooltip: several lines of French.
QString stepDescription(const TimelineLane& lane, const TimelineStep& step);

// "45 s", "2 min", "2 min 30 s", "1 h 05 min".
QString timeLabel(double seconds);

// Writes the picture as an SVG file, replacing it whole or not at all; the
// scale fits the timeline in about 1400 pixels. Throws UserError naming the
// file when it cannot be written.
void writeTimelineSvg(const Timeline& timeline, const std::filesystem::path& file);

}  // namespace ferovia
