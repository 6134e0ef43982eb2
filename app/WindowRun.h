#pragma once
// "Exécuter le ou les itinéraires" in the main window: the itinerary run with
// the window's labels as captions, Qt's event loop as pump, and ESC from any
// window of the program.
#include "app/Form1.h"
#include "base/EscapeKey.h"
#include "base/Sound.h"
#include "base/qt/QtEventPump.h"
#include "base/widgets/WidgetCaptions.h"

namespace ferovia {

class WindowRun {
public:
    // Connects Command4 of the window to the run; everything given must
    // outlive this object, which must outlive the window's use.
    WindowRun(Form1& window, QtEventPump& pump, SoundPlayer& sound, EscapeLatch& escape);

private:
    QtEventPump& pump_;
    SoundPlayer& sound_;
    EscapeLatch& escape_;
    WidgetCaptions captions_;
};

}  // namespace ferovia
