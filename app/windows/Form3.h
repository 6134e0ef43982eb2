#pragma once
// "Plan du réseau": the picture of the layout plan. The layout's own picture
// when its folder (the current folder) has one, "plan_reseau.png", else
// "plan_reseau.jpg", else "plan_reseau.jpeg"; otherwise the plan shipped with
// the program, and the line above the picture (Label1) tells how to show one's
// own, or why the layout's own could not be read. Looked for afresh each time
// the window is shown: a picture may have been added, or another layout
// opened. Shown by the recording window's "Plan du réseau" button; the main
// window only hides it.
#include <QWidget>

class QLabel;

namespace ferovia {

class Form3 : public QWidget {
public:
    explicit Form3(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPlan();

    QLabel* note_;
    QLabel* picture_;
};

}  // namespace ferovia
