#pragma once
// A serial port as the station link uses it: bytes written go out in order and
// whole; a read returns every byte waiting, at once, possibly none.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ferovia {

class StationPort {
public:
    virtual ~StationPort() = default;
    // Throws UserError when the port is gone (a pulled cable).
    virtual void write(std::span<const uint8_t> bytes) = 0;
    virtual std::vector<uint8_t> readAll() = 0;
    // True while bytes written earlier have not all left for the device yet:
    // lets a writer that repeats itself keep pace with the line.
    virtual bool outputPending() { return false; }
};

// Opens COM n as the station port, 9600 baud 8N1; throws UserError naming the
// port when it cannot be opened. The port closes when the object is destroyed.
using StationPortOpener = std::function<std::unique_ptr<StationPort>(int comNumber)>;

}  // namespace ferovia
