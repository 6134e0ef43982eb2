/*
 * Forwards writes and reads to the wrapped port and prints each as the clock's time to three
 * decimals, a label and the bytes in decimal.
 */
#include "base/TracingStationPort.h"

#include <cstdio>

namespace ferovia {

void TracingStationPort::print(const char* what, std::span<const uint8_t> bytes)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", clock_.now());
    out_ << time << ' ' << what << " :";
    for (uint8_t b : bytes) out_ << ' ' << static_cast<int>(b);
    out_ << '\n' << std::flush;
}

void TracingStationPort::write(std::span<const uint8_t> bytes)
{
    port_->write(bytes);
    print("envoyé", bytes);
}

std::vector<uint8_t> TracingStationPort::readAll()
{
    std::vector<uint8_t> bytes = port_->readAll();
    // An empty poll prints nothing.
    if (!bytes.empty()) print("reçu", bytes);
    return bytes;
}

}  // namespace ferovia
