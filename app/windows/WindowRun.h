#pragma once
// "Exécuter le ou les itinéraires" and "Arrêt d'urgence" in the main window:
// the itinerary run with the window's labels as captions, Qt's event loop as
// pump, and ESC from any window of the program; the emergency stop, which a
// run going on makes and ends with, or which is made on the port of Text1
// when no run goes on. Closing the window during a run makes the stop first,
// then closes it.
#include "app/windows/Form1.h"
#include "base/EscapeKey.h"
#include "base/Sound.h"
#include "base/StationPort.h"
#include "base/qt/QtEventPump.h"
#include "base/widgets/WidgetCaptions.h"
#include "run/EmergencyStop.h"

namespace ferovia {

class WindowRun {
public:
    // Connects Command4, the stop and the window's closing; everything given
    // must outlive this object, which must outlive the window's use. The
    // station port is the serial port COM n unless openPort is given.
    WindowRun(Form1& window, QtEventPump& pump, SoundPlayer& sound, EscapeLatch& escape,
              StationPortOpener openPort = {});
    // The same on any clock and pump (a virtual clock in tests).
    WindowRun(Form1& window, Clock& clock, EventPump& pump, SoundPlayer& sound, EscapeKey& escape,
              StationPortOpener openPort);

private:
    void run(int16_t portNumber);
    // Throws UserError when the stop cannot be made or sent.
    void emergencyStop();
    bool mayClose();
    // Closes the window, once back in the event loop, if it was closed meanwhile.
    void closeIfAsked();

    Form1& window_;
    Clock& clock_;
    EventPump& pump_;
    SoundPlayer& sound_;
    EscapeKey& escape_;
    StationPortOpener openPort_;
    WidgetCaptions captions_;
    EmergencyStopRequest stopRequest_;
    bool stoppingWithoutRun_ = false;
    bool closeWhenDone_ = false;
};

}  // namespace ferovia
