/*
 * Hooks the main window's run request to ItineraryRun. Each request builds a fresh RunEnvironment
 * from the stored pump, captions, sound and escape latch, and it opens plain serial ports without
 * tracing.
 */
#include "app/WindowRun.h"

#include "base/qt/QtSerialStationPort.h"
#include "run/ItineraryRun.h"

namespace ferovia {

WindowRun::WindowRun(Form1& window, QtEventPump& pump, SoundPlayer& sound, EscapeLatch& escape)
    : pump_(pump), sound_(sound), escape_(escape), captions_(window)
{
    window.setRunHandler([this](int16_t port) {
        RunEnvironment env{pump_, pump_, captions_, sound_, escape_,
                           [](int n) -> std::unique_ptr<StationPort> { return QtSerialStationPort::open(n); }};
        ItineraryRun(port, env);
    });
}

}  // namespace ferovia
