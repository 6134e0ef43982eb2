#pragma once
// A station port on Qt SerialPort: COM n resolved to its device, 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control, bytes untouched.
#include <QSerialPort>
#include <memory>
#include <string>

#include "base/StationPort.h"

namespace ferovia {

class QtSerialStationPort : public StationPort {
public:
    // Throws UserError naming the COM number and the device when the port
    // cannot be opened (missing, in use, or refused for lack of rights).
    static std::unique_ptr<QtSerialStationPort> open(int comNumber);
    ~QtSerialStationPort() override;

    // Throw UserError when the device has gone (a pulled cable).
    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
    // Bytes still in Qt's buffer or the driver's output queue.
    bool outputPending() override;

    QSerialPort& port() { return port_; }

private:
    explicit QtSerialStationPort(int comNumber);
    void throwIfGone();

    int comNumber_;
    QSerialPort port_;
};

}  // namespace ferovia
