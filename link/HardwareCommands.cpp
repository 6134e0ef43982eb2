/*
 * Sends accessory switches to the VM110 board and the SPROG, and locomotive commands to the SPROG.
 * Lines go to the port as raw bytes, and the waits between them hold events back. Explicit yields
 * let window events run: once before an accessory's writes, before the speed line, and before each
 * function group for short addresses. The routing is read afresh for every accessory switch.
 */
#include "link/HardwareCommands.h"

#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/LabelNames.h"
#include "link/Sprog.h"

namespace ferovia {

namespace {

void writeLine(StationLink& link, const std::string& line)
{
    link.port.write(std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
}

// Holds the thread: no window event runs during a SPROG wait.
void hold(StationLink& link, double seconds)
{
    link.pump.waitUntil(link.clock.now() + seconds, false);
}

void writeTwice(StationLink& link, const std::string& line)
{
    for (int i = 0; i < 2; ++i) {
        writeLine(link, line);
        // The hold follows each write, the second too, so a following line starts at least 0.1 s
        // later.
        hold(link, kSprogRepeatWait);
    }
}

std::string withoutLineEnd(const std::string& line)
{
    // A line without a carriage return comes back whole, since find then gives npos.
    return line.substr(0, line.find('\r'));
}

void sendSprogAccessory(StationLink& link, int accessory, int position)
{
    // The settle wait comes before the packet is built, so an accessory or position that the
    // packet refuses is reported only after the wait.
    hold(link, kSprogAccessorySettle);
    std::string line = SprogPacketLine(dccAccessoryPacket(accessory, position));
    link.captions.setCaption(mainLabels::kSprogLine, withoutLineEnd(line));
    link.pump.yield();
    for (int i = 0; i < kSprogAccessoryRepeats; ++i) {
        writeLine(link, line);
        hold(link, kSprogRepeatWait);
    }
}

}  // namespace

bool SetBoardOutput(k8055d& board, int accessory, int position)
{
    if (accessory < 1 || accessory > kBoardOutputs) return false;
    if (position == 1) {
        board.SetDigitalChannel(accessory);
        return true;
    }
    if (position == 0) {
        board.ClearDigitalChannel(accessory);
        return true;
    }
    return false;
}

void SwitchAccessory(StationLink& link, k8055d& board, const AccessoryRoutingReader& readRouting, int accessory,
                     int position)
{
    AccessoryRouting routing = readRouting();
    std::vector<std::string> errors;
    // Each hardware's error is caught and kept, so a board failure does not stop the SPROG line.
    // All messages are joined by newlines into one UserError at the end; with neither kind set,
    // nothing is sent.
    if (routing.feedbackKind == FeedbackKind::VM110) {
        try {
            SetBoardOutput(board, accessory, position);
        } catch (const UserError& e) {
            errors.push_back(e.what());
        }
    }
    if (routing.stationKind == StationKind::SPROG) {
        try {
            sendSprogAccessory(link, accessory, position);
        } catch (const UserError& e) {
            errors.push_back(e.what());
        }
    }
    if (errors.empty()) return;
    std::string text = errors[0];
    for (std::size_t i = 1; i < errors.size(); ++i) text += "\n" + errors[i];
    throw UserError(text);
}

void SendSprogLoco(StationLink& link, int address, int direction, int speed, const FunctionStates& functions)
{
    // Checked before any write, so a refused address leaves the port untouched.
    checkDccLocoAddress(address);
    std::string addressLine = SprogAddressLine(address);
    for (int i = 0; i < 2; ++i) {
        writeLine(link, addressLine);
        hold(link, kSprogAddressWait);
    }

    // With no line from SprogSpeedLine the speed is skipped; the address and group lines still go.
    if (std::optional<std::string> speedLine = SprogSpeedLine(direction, speed)) {
        link.pump.yield();
        writeTwice(link, *speedLine);
    }

    std::string groupOne = SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupOneByte(functions)));
    std::string groupTwo = SprogPacketLine(dccFunctionPacket(address, dccFunctionGroupTwoByte(functions)));
    // The short form lets events run before each group; the long form does not.
    bool shortForm = address <= kDccLastShortAddress;
    if (shortForm) link.pump.yield();
    writeTwice(link, groupOne);
    if (shortForm) link.pump.yield();
    writeTwice(link, groupTwo);
}

}  // namespace ferovia
