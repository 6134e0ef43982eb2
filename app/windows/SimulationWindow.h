#pragma once
// "Outils › Simulation": the dry run of the current selection (f1.txt) drawn
// as its timeline, the same picture as `ferovia simulate --svg`, with zoom
// and scroll; hovering a bar shows its step's fields. The window only reads
// the selection through the simulation, calls it and shows what it gives; a
// faulty file is told in a message and the window stays as it was.
#include <QWidget>
#include <memory>

#include "sim/Timeline.h"

class QLabel;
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

    const Timeline& timeline() const { return *timeline_; }
    TimelineView& view() { return *view_; }

private:
    std::unique_ptr<Timeline> timeline_;
    TimelineView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* summary_ = nullptr;
};

// The picture as a widget: paints the timeline at its scale and answers
// tooltips with the step under the pointer; Ctrl + wheel zooms.
class TimelineView : public QWidget {
public:
    explicit TimelineView(SimulationWindow& window);
    void display(const Timeline* timeline, double scale);
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SimulationWindow& window_;
    const Timeline* timeline_ = nullptr;
    double scale_ = 1;
};

}  // namespace ferovia
