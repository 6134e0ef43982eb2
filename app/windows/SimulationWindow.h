#pragma once
// "Outils › Simulation": the dry run of the current selection (f1.txt) drawn
// as its timeline, the same picture as `ferovia simulate --svg`, with zoom
// and scroll; hovering a bar shows its step's fields (in summaries, its
// slice's counts). The lane names stay in view while scrolling sideways, with
// the itineraries' names from the catalog. Two fields give the simulation's
// options: a station script (empty: the automatic answers) and the delay of
// those answers. The window only reads the selection through the simulation,
// calls it and shows what it gives; a faulty file is told in a message and
// the window stays as it was.
#include <QWidget>
#include <memory>

#include <string>
#include <vector>

#include "sim/Simulation.h"
#include "sim/Timeline.h"
#include "sim/TimelinePicture.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace ferovia {

class TimelineView;

class SimulationWindow : public QWidget {
public:
    explicit SimulationWindow(QWidget* parent = nullptr);
    ~SimulationWindow() override;

    // Plays the selection again and shows it at a scale that fits the window.
    void refresh();
    // Pixels per second of the picture; zoom in and out by a factor of 2.
    double scale() const;
    void setScale(double pixelsPerSecond);
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    // The options the fields give.
    SimulationOptions options() const;

    const Timeline& timeline() const { return *timeline_; }
    TimelineView& view() { return *view_; }

private:
    std::unique_ptr<Timeline> timeline_;
    TimelineView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* summary_ = nullptr;
    QLineEdit* script_ = nullptr;
    QDoubleSpinBox* detectorAfter_ = nullptr;
};

// The picture as a widget: paints the timeline at its scale and answers
// tooltips with the step under the pointer; Ctrl + wheel zooms.
class TimelineView : public QWidget {
public:
    explicit TimelineView(SimulationWindow& window);
    void display(const Timeline* timeline, double scale);
    void setItineraryNames(std::vector<std::string> names) { itineraryNames_ = std::move(names); }
    double scale() const { return scale_; }
    // The picture as this view paints it.
    TimelinePicture picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SimulationWindow& window_;
    const Timeline* timeline_ = nullptr;
    double scale_ = 1;
    std::vector<std::string> itineraryNames_;
};

}  // namespace ferovia
