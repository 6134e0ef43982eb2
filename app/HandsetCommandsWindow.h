#pragma once
// "Commandes manette", the manual command panel: a locomotive's address,
// direction, speed and functions F0 to F8, an accessory's number and position,
// and two buttons that send them the way config.txt says the layout is
// equipped (Arduino station codes, SPROG lines, Lenz messages; accessories
// through the VM110 outputs and the SPROG, or the Lenz accessory pulse).
// Outside an itinerary run each command opens the station port of
// portcomarduino.txt at its first byte and closes it at its end; during a run
// it is refused (StationLineGuard). The window takes the place of the handset
// commands window of the "Outils" menu.
#include <functional>
#include <memory>

#include "app/OutsideWindows.h"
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

private:
    void buildControls();
    void sendLoco();       // "Envoyer à la locomotive"
    void sendAccessory();  // "Commuter l'accessoire"
    // Runs one command on a station port opened at its first byte; reports
    // the outcome in the status line, and a refusal in a message too.
    void command(const std::function<QString(StationKind stationKind, StationLink& link)>& send);
    void report(const QString& text, bool problem);

    HandsetCommandsServices services_;
    QLabel* status_ = nullptr;
};

}  // namespace ferovia
