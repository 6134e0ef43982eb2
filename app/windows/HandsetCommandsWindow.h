#pragma once
// "Commandes manette", the manual command panel: a locomotive's address,
// direction, speed and functions F0 to F8, an accessory's number and position,
// and two buttons that send them the way config.txt says the layout is
// equipped (Arduino station codes, SPROG lines, Lenz messages; accessories
// through the VM110 outputs and the SPROG, or the Lenz accessory pulse).
// The station port is the one of portcomarduino.txt. The Arduino station
// restarts when its port is opened, so the panel opens it once, at the first
// command that writes to it, waits the run's settle saying so, and keeps it
// open while the panel is shown; it closes it when the panel is hidden or
// closed, and when a run or a recording is about to open the port
// (releaseStationPort), and when its line dies (StationPort): between two
// commands the panel then says so at once in its status line and a message;
// during a command, the command's next byte says it. The SPROG and the Lenz
// interface do not restart: each command opens their port at its first byte
// and closes it at its end.
// During a run every command is refused (StationLineGuard). The window takes
// the place of the handset commands window of the "Outils" menu.
#include <functional>
#include <memory>

#include "app/windows/OutsideWindows.h"
#include "base/Clock.h"
#include "base/StationPort.h"
#include "link/HardwareKinds.h"
#include "link/StationLink.h"
#include "link/board/k8055d.h"

class QLabel;

namespace ferovia {

struct HandsetCommandsServices {
    Clock* clock;
    EventPump* pump;
    StationPortOpener openPort;  // COM n
    k8055d* board;               // the VM110 outputs
};

class HandsetCommandsWindow : public OutsideWindow {
public:
    explicit HandsetCommandsWindow(HandsetCommandsServices services);
    ~HandsetCommandsWindow() override;

    // The window of the running program: the program's one event pump on
    // Qt's event loop, the serial ports, the VM110 board on USB.
    static HandsetCommandsWindow* forThisComputer();

    // Closes the Arduino station's port if the panel holds it.
    void releaseStationPort();
    bool holdsStationPort() const { return arduinoPort_ != nullptr; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class HeldArduinoPort;
    // The Arduino station's port on COM n, opened and settled at the first
    // call, then kept.
    StationPort& arduinoPort(int comNumber);
    void buildControls();
    void sendLoco();       // "Envoyer à la locomotive"
    void sendAccessory();  // "Commuter l'accessoire"
    // Runs one command on a station port opened at its first byte; reports
    // the outcome in the status line, and a refusal in a message too.
    void command(const std::function<QString(StationKind stationKind, StationLink& link)>& send);
    void report(const QString& text, bool problem);

    HandsetCommandsServices services_;
    QLabel* status_ = nullptr;
    std::unique_ptr<StationPort> arduinoPort_;
    int arduinoComNumber_ = 0;
};

}  // namespace ferovia
