#pragma once
// "Plan du réseau": the layout plan, a fixed picture shipped with the program.
// Shown by the recording window's "Plan du réseau" button; the main window
// only hides it.
#include <QWidget>

namespace ferovia {

class Form3 : public QWidget {
public:
    explicit Form3(QWidget* parent = nullptr);
};

}  // namespace ferovia
