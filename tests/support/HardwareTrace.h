#pragma once
// The trace of a hardware command: one ordered record of what it did and
// when (lines and frames written, board calls, and each time window events
// were let run), with the station port and the VM110 board that write into
// it. Times are seconds on the virtual clock, to the millisecond.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/StationPort.h"
#include "base/VirtualClock.h"
#include "link/board/k8055d.h"

namespace ferovia::test {

class HardwareTrace {
public:
    explicit HardwareTrace(VirtualClock& clock) : clock_(clock)
    {
        clock_.onYield([this] { add("events"); });
    }
    void add(const std::string& what)
    {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f ", clock_.now());
        entries.push_back(time + what);
    }
    std::vector<std::string> entries;

private:
    VirtualClock& clock_;
};

// Printable text of written bytes: SPROG text as it stands with CR and LF
// spelled out, other bytes as hexadecimal pairs.
inline std::string shown(std::span<const uint8_t> bytes)
{
    bool text = !bytes.empty() && bytes[0] >= 0x20 && bytes[0] < 0x7F;
    std::string out;
    for (uint8_t b : bytes) {
        if (text && b == '\r') {
            out += "\\r";
        } else if (text && b == '\n') {
            out += "\\n";
        } else if (text && b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
            out += hex;
        }
    }
    return out;
}

class TracePort : public StationPort {
public:
    explicit TracePort(HardwareTrace& trace) : trace_(trace) {}
    void write(std::span<const uint8_t> bytes) override
    {
        writes.emplace_back(bytes.begin(), bytes.end());
        trace_.add("write " + shown(bytes));
    }
    std::vector<uint8_t> readAll() override { return {}; }
    std::vector<std::vector<uint8_t>> writes;

private:
    HardwareTrace& trace_;
};

// The board library as the commands see it; can stand for a missing board.
class FakeBoard : public k8055d {
public:
    explicit FakeBoard(HardwareTrace& trace) : trace_(trace) {}
    void SetDigitalChannel(int32_t channel) override { call("set", channel); }
    void ClearDigitalChannel(int32_t channel) override { call("clear", channel); }
    bool missing = false;
    int calls = 0;

private:
    void call(const char* what, int32_t channel)
    {
        ++calls;
        if (missing) throw UserError("Aucune carte VM110 n'est branchée.");
        trace_.add(std::string("board ") + what + " " + std::to_string(channel));
    }
    HardwareTrace& trace_;
};

}  // namespace ferovia::test
