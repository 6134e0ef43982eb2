#pragma once
// The manual commands of the handset commands window and of the command line:
// a locomotive's state and an accessory sent the way config.txt says the
// layout is equipped, on a station port opened only for the command.
#include <memory>
#include <string>

#include "base/StationPort.h"
#include "link/HardwareCommands.h"
#include "link/LocoFunctions.h"
#include "link/StationLink.h"
#include "link/board/k8055d.h"

namespace ferovia {

// Opens the station port at the first byte written and closes it when
// destroyed: a command that ends up sending nothing never opens the port.
class PortOpenedOnWrite : public StationPort {
public:
    PortOpenedOnWrite(StationPortOpener open, int comNumber) : open_(std::move(open)), comNumber_(comNumber) {}
    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
    void checkLine() override
    {
        if (port_) port_->checkLine();
    }
    bool outputPending() override { return port_ && port_->outputPending(); }
    bool opened() const { return port_ != nullptr; }

private:
    StationPortOpener open_;
    int comNumber_;
    std::unique_ptr<StationPort> port_;
};

// StationKind and FeedbackKind of config.txt, read now.
AccessoryRouting readAccessoryRouting();

// SwitchAccessory routed by config.txt. Throws UserError saying why when the
// settings route the accessory nowhere, so that nothing happens silently.
void switchAccessoryFromSettings(StationLink& link, k8055d& board, int accessory, int position);

struct LocoOrder {
    int address = 3;
    bool forward = true;
    int speed = 0;
    FunctionStates functions{};
};

// A locomotive's speed, direction and functions: SPROG lines for the SPROG,
// Lenz messages for the Lenz interfaces, the Arduino station's codes
// otherwise. Values that the station cannot take are refused before anything
// is sent.
void sendLocoOrder(StationKind stationKind, StationLink& link, const LocoOrder& order);

// An accessory: the Lenz accessory pulse for the Lenz interfaces, the
// accessory switching of config.txt (VM110 outputs, SPROG) otherwise.
void sendAccessoryOrder(StationKind stationKind, StationLink& link, k8055d& board, int accessory, int position);

}  // namespace ferovia
