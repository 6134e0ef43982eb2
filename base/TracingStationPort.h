/*
 * Decorates a station port: the tracer owns the inner port, and only write and readAll are traced,
 * while the line check, the line-lost callback and pending output pass straight through.
 */
#pragma once
// Wraps a station port and prints every byte sent and received with its time:
// "12.500 envoyé : 5 1 112", "13.020 reçu : 211".
#include <memory>
#include <ostream>

#include "base/Clock.h"
#include "base/StationPort.h"

namespace ferovia {

class TracingStationPort : public StationPort {
public:
    TracingStationPort(std::unique_ptr<StationPort> port, Clock& clock, std::ostream& out)
        : port_(std::move(port)), clock_(clock), out_(out)
    {
    }

    void write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> readAll() override;
    void checkLine() override { port_->checkLine(); }
    void whenLineLost(std::function<void(const std::string& message)> tell) override
    {
        port_->whenLineLost(std::move(tell));
    }
    bool outputPending() override { return port_->outputPending(); }

private:
    void print(const char* what, std::span<const uint8_t> bytes);

    // Owned, so destroying the tracer destroys the wrapped port.
    std::unique_ptr<StationPort> port_;
    // Held by reference, so the clock and the stream must outlive the tracer.
    Clock& clock_;
    std::ostream& out_;
};

}  // namespace ferovia
