#pragma once
// A station port on Qt SerialPort: COM n resolved to its device, 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, bytes untouched.
//
// A dead line (StationPort) is seen on what the system gives, which differs
// with the device:
// - a pseudo-terminal whose far end closed, and a USB-serial adapter pulled
//   out (its driver hangs the open line up): poll() reports POLLHUP (with
//   POLLERR and POLLIN), read() gives 0 at once for ever, write() and the
//   ioctls fail with EIO, and the device's node goes away;
// - a driver that fails before or instead of hanging up: write() fails with
//   EIO, ENXIO or ENODEV, Qt reports ResourceError or DeviceNotFoundError;
// - the node of the device opened (the COM link's target) no longer exists.
// Qt itself only sees a read error on a hang-up and goes on watching the
// line, which wakes its event loop at every pass: the port closes its device
// as soon as it sees the line dead (at a call, or when Qt reports any error
// while the event loop runs), so no wait spins on it.
#include <QSerialPort>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/StationPort.h"

namespace ferovia {

class QtSerialStationPort : public StationPort {
public:
    // Throws UserError naming the COM number and the device when the port
    // cannot be opened (missing, in use: PortHeldError, or refused for lack
    // of rights).
    static std::unique_ptr<QtSerialStationPort> open(int comNumber);
    ~QtSerialStationPort() override;

    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
    void checkLine() override;
    void whenLineLost(std::function<void(const std::string& message)> tell) override;
    // Bytes still in Qt's buffer or the driver's output queue.
    bool outputPending() override;

    QSerialPort& port() { return port_; }

private:
    explicit QtSerialStationPort(int comNumber);
    // What shows the line dead now, as a cause of lineLostMessage; nothing
    // while it lives. errorNumber: the system error of a call that failed, 0
    // for none.
    std::optional<std::string> deathCause(int errorNumber);
    // Looks at the line; once dead, closes the device and keeps the message.
    // True when dead.
    bool lookAtLine(int errorNumber = 0);
    [[noreturn]] void throwLost();

    std::string name_;              // "COM4 (... → /dev/ttyACM0)", as it was at the opening
    std::filesystem::path device_;  // the device node opened, links followed
    QSerialPort port_;
    std::string lost_;  // the message, once the line is dead
    std::function<void(const std::string&)> tell_;
};

}  // namespace ferovia
