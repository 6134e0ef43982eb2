/*
 * Sends one manual command, a locomotive order or an accessory switch, by the station kind the
 * caller names. Range checks come before any byte, so a refused value sends nothing. CountedBoard
 * and CountedPort wrap the board and the port so that, once a switch routed by config.txt returns,
 * the code can tell whether it reached any output; one that reached none becomes a UserError
 * rather than passing silently. PortOpenedOnWrite puts off opening the port until its first write.
 */
#include "run/ManualCommands.h"

#include "base/Errors.h"
#include "link/ArduinoStation.h"
#include "link/Lenz.h"
#include "link/XpressNet.h"
#include "run/Settings.h"

namespace ferovia {

namespace {

// Counts the board calls that went through.
class CountedBoard : public k8055d {
public:
    explicit CountedBoard(k8055d& board) : board_(board) {}
    // Counted only after the forwarded call returns, so a call that throws is not counted.
    void SetDigitalChannel(int32_t channel) override
    {
        board_.SetDigitalChannel(channel);
        ++calls;
    }
    void ClearDigitalChannel(int32_t channel) override
    {
        board_.ClearDigitalChannel(channel);
        ++calls;
    }
    int calls = 0;

private:
    k8055d& board_;
};

class CountedPort : public StationPort {
public:
    explicit CountedPort(StationPort& port) : port_(port) {}
    // Only writes are counted: reads, line checks and pending output send nothing to the station.
    void write(std::span<const uint8_t> bytes) override
    {
        port_.write(bytes);
        ++writes;
    }
    std::vector<uint8_t> readAll() override { return port_.readAll(); }
    void checkLine() override { port_.checkLine(); }
    bool outputPending() override { return port_.outputPending(); }
    int writes = 0;

private:
    StationPort& port_;
};

void sendArduinoLoco(StationLink& link, const LocoOrder& order)
{
    // Address and speed are both checked before SendSpeed, so an order with either one out of
    // range leaves the station untouched.
    if (!isArduinoAddress(order.address)) {
        throw UserError("La centrale Arduino prend les adresses de locomotive " + std::to_string(kArduinoFirstAddress) +
                        " à " + std::to_string(kArduinoLastAddress) + " : l'adresse " + std::to_string(order.address) +
                        " n'est pas envoyée.");
    }
    if (order.speed < 0 || order.speed > kArduinoLastSpeed) {
        throw UserError("La centrale Arduino prend les vitesses 0 à " + std::to_string(kArduinoLastSpeed) +
                        " : la vitesse " + std::to_string(order.speed) + " n'est pas envoyée.");
    }
    // One after the other, as a train step sends them.
    SendSpeed(link, order.address, order.forward ? 1 : 0, order.speed);
    SendFunctionGroup1(link, order.address, functionGroup1Value(order.functions));
    SendFunctionGroup2(link, order.address, functionGroup2Value(order.functions));
}

}  // namespace

void PortOpenedOnWrite::write(std::span<const uint8_t> bytes)
{
    // The first write opens the port with comNumber_, and later writes reuse it.
    if (!port_) port_ = open_(comNumber_);
    port_->write(bytes);
}

std::vector<uint8_t> PortOpenedOnWrite::readAll()
{
    // Reading never opens the port: before any write there is nothing to read, so it answers with
    // no bytes.
    if (!port_) return {};
    return port_->readAll();
}

AccessoryRouting readAccessoryRouting()
{
    // The settings are read again at each call, so a switch follows config.txt as it is at that
    // moment.
    InterfaceSettings settings = ReadInterfaceSettings();
    return {settings.StationKind, settings.FeedbackKind};
}

void switchAccessoryFromSettings(StationLink& link, k8055d& board, int accessory, int position)
{
    AccessoryRouting routing;
    // The counters sit between SwitchAccessory and the real outputs; the link is rebuilt over the
    // counted port and keeps the caller's clock, pump and captions.
    CountedBoard countedBoard(board);
    CountedPort countedPort(link.port);
    StationLink counted{countedPort, link.clock, link.pump, link.captions};
    // The lambda both answers SwitchAccessory's request for the routing and keeps it, so the
    // message below names the station and feedback kinds that were read.
    SwitchAccessory(
        counted, countedBoard, [&] { return routing = readAccessoryRouting(); }, accessory, position);
    // A single board call or port write counts as sent; only a switch that reached neither is
    // refused.
    if (countedBoard.calls > 0 || countedPort.writes > 0) return;
    throw UserError("Rien n'a été envoyé pour l'accessoire " + std::to_string(accessory) + " (position " +
                    std::to_string(position) + ") : « " + kConfigFile + " » choisit la centrale " +
                    std::to_string(static_cast<int>(routing.stationKind)) + " et la rétrosignalisation " +
                    std::to_string(static_cast<int>(routing.feedbackKind)) +
                    ". Les accessoires passent par la SPROG (centrale 1, accessoires 1 à 16) ou la carte VM110 "
                    "(rétrosignalisation 1, accessoires 1 à 8), en position 0 ou 1.");
}

void sendLocoOrder(StationKind stationKind, StationLink& link, const LocoOrder& order)
{
    if (stationKind == StationKind::SPROG) {
        // Direction codes differ by station: the SPROG takes 1 forward and 2 backward, while Lenz
        // and Arduino take 1 forward and 0 backward.
        SendSprogLoco(link, order.address, order.forward ? 1 : 2, order.speed, order.functions);
    } else if (isLenzStation(stationKind)) {
        SendLocoState(link, order.address, order.forward ? 1 : 0, order.speed, order.functions);
    } else {
        sendArduinoLoco(link, order);
    }
}

void sendAccessoryOrder(StationKind stationKind, StationLink& link, k8055d& board, int accessory, int position)
{
    if (isLenzStation(stationKind)) {
        SendAccessoryPulse(link, accessory, position);
        if (accessory <= 0) {
            throw UserError("L'interface Lenz prend les accessoires 1 à " + std::to_string(kMaxAccessoryNumber) +
                            " : l'accessoire " + std::to_string(accessory) + " n'est pas envoyé.");
        }
    } else if (stationKind == StationKind::SPROG) {
        switchAccessoryFromSettings(link, board, accessory, position);
    } else {
        // The Arduino station: the VM110 serves the accessories that config.txt
        // gives it, the station's accessory request (as in a run) the others.
        CountedBoard countedBoard(board);
        // Only the board is counted here, so a switch that did not use the VM110 falls through to
        // the station request below.
        SwitchAccessory(link, countedBoard, readAccessoryRouting, accessory, position);
        if (countedBoard.calls > 0) return;
        // The station request is checked before sending: for example accessory 3 in position 2 is
        // refused, and nothing is sent.
        if (accessory < 1 || accessory > kMaxAccessoryNumber || (position != 0 && position != 1)) {
            throw UserError("La centrale Arduino prend les accessoires 1 à " + std::to_string(kMaxAccessoryNumber) +
                            " en position 0 ou 1 : l'accessoire " + std::to_string(accessory) + " (position " +
                            std::to_string(position) + ") n'est pas envoyé.");
        }
        SendAccessoryRequest(link, accessory, position);
    }
}

}  // namespace ferovia
