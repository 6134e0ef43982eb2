/*
 * Attaches Form1's run, emergency-stop and close handlers to ItineraryRun and
 * EmergencyStopWithoutRun, using the clock, pump, sound, ESC and port opener given. During a run,
 * an emergency stop only presses stopRequest_ for the run to act on. With no run, it performs the
 * stop itself, guarded against re-entry by stoppingWithoutRun_. A close asked meanwhile is refused
 * and remembered. The window then closes from the event loop after the run or stop returns, unless
 * that ended by throwing.
 */
#include "app/windows/WindowRun.h"

#include <QTimer>

#include "base/LabelNames.h"
#include "base/StationLineGuard.h"
#include "base/qt/QtSerialStationPort.h"
#include "run/ItineraryRun.h"

namespace ferovia {

namespace {

std::unique_ptr<StationPort> openSerialPort(int comNumber)
{
    return QtSerialStationPort::open(comNumber);
}

}  // namespace

WindowRun::WindowRun(Form1& window, QtEventPump& pump, SoundPlayer& sound, EscapeLatch& escape,
                     StationPortOpener openPort)
    : WindowRun(window, pump, pump, sound, escape, std::move(openPort))
{
}

WindowRun::WindowRun(Form1& window, Clock& clock, EventPump& pump, SoundPlayer& sound, EscapeKey& escape,
                     StationPortOpener openPort)
    : window_(window),
      clock_(clock),
      pump_(pump),
      sound_(sound),
      escape_(escape),
      openPort_(openPort ? std::move(openPort) : StationPortOpener(openSerialPort)),
      captions_(window)
{
    // The window keeps lambdas holding this.
    window.setRunHandler([this](int16_t port) { run(port); });
    window.setEmergencyStopHandler([this] { emergencyStop(); });
    window.setCloseGuard([this] { return mayClose(); });
}

void WindowRun::run(int16_t portNumber)
{
    RunEnvironment env{clock_, pump_, captions_, sound_, escape_, openPort_, &stopRequest_};
    try {
        ItineraryRun(portNumber, env);
    } catch (...) {
        // The message stays in view: the window does not close on it.
        closeWhenDone_ = false;
        throw;
    }
    closeIfAsked();
}

void WindowRun::emergencyStop()
{
    if (lineInUse(LineUse::itineraryRun)) {
        // The run makes the stop once its current command is sent.
        captions_.setCaption(mainLabels::kRunProgress, kEmergencyStopCaption);
        stopRequest_.press();
        return;
    }
    // A second stop while one without a run is under way returns at once instead of nesting.
    if (stoppingWithoutRun_) return;
    int16_t port = window_.stationPortNumber();
    stoppingWithoutRun_ = true;
    StopEnvironment env{clock_, pump_, captions_, openPort_};
    try {
        EmergencyStopWithoutRun(port, env);
    } catch (...) {
        stoppingWithoutRun_ = false;
        closeWhenDone_ = false;
        throw;
    }
    stoppingWithoutRun_ = false;
    closeIfAsked();
}

bool WindowRun::mayClose()
{
    if (lineInUse(LineUse::itineraryRun)) {
        closeWhenDone_ = true;
        emergencyStop();
        return false;
    }
    if (stoppingWithoutRun_) {
        closeWhenDone_ = true;
        return false;
    }
    return true;
}

void WindowRun::closeIfAsked()
{
    if (!closeWhenDone_) return;
    closeWhenDone_ = false;
    // The close is deferred to the event loop, after the current handler has returned, so mayClose
    // then finds nothing under way and lets it through.
    QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
}

}  // namespace ferovia
