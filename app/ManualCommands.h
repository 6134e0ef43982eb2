#pragma once
// The manual commands of the handset commands window and of the command line:
// a locomotive's state and an accessory sent the way config.txt says the
// layout is equipped, on a station port opened only for the command.
#include <memory>
#include <string>

#include "link/HardwareCommands.h"
#include "link/LocoFunctions.h"
#include "link/StationLink.h"
#include "link/board/k8055d.h"
#include "run/ItineraryRun.h"

namespace ferovia {

// Opens the station port at the first byte written and closes it when
// destroyed: a command that ends up sending nothing never opens the port.
class PortOpenedOnWrite : public StationPort {
public:
    PortOpenedOnWrite(StationPortOpener open, int comNumber) : open_(std::move(open)), comNumber_(comNumber) {}
    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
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

// The station kinds of config.txt that have their own locomotive messages.
bool isLenzStation(int stationKind);

// A locomotive's speed, direction and functions: SPROG lines for station kind
// 1, Lenz messages for 2 and 3, the Arduino station's codes otherwise. Values
// that the station cannot take are refused before anything is sent.
void sendLocoOrder(int stationKind, StationLink& link, const LocoOrder& order);

// An accessory: the Lenz accessory pulse for station kinds 2 and 3, the
// accessory switching of config.txt (VM110 outputs, SPROG) otherwise.
void sendAccessoryOrder(int stationKind, StationLink& link, k8055d& board, int accessory, int position);

}  // namespace ferovia
