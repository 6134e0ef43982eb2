/*
 * Wraps each port handed to the code under test in a LentPort that forwards every call to the real
 * port while recording into its PortLender: read times through the lender's clock, and a closing
 * when the loan is destroyed. The opener builds one loan per opening, lending either the test's
 * own port, kept across loans, or a port freshly opened from the in-process station and owned by
 * the loan.
 */
#include "PortLender.h"

#include "base/Errors.h"

namespace ferovia::test {

// One loan: passes everything to the port lent, and tells the lender.
class LentPort : public StationPort {
public:
    LentPort(PortLender& lender, StationPort& port, std::unique_ptr<StationPort> owned)
        : lender_(lender), port_(port), owned_(std::move(owned))
    {
    }
    ~LentPort() override { ++lender_.closed; }
    void write(std::span<const uint8_t> bytes) override { port_.write(bytes); }
    std::vector<uint8_t> readAll() override
    {
        // The hook runs before the read is timed, so a read the hook makes fail leaves no time
        // recorded.
        if (lender_.beforeRead) lender_.beforeRead();
        lender_.readTimes.push_back(lender_.clock_.now());
        return port_.readAll();
    }
    void checkLine() override { port_.checkLine(); }
    void whenLineLost(std::function<void(const std::string& message)> tell) override
    {
        port_.whenLineLost(std::move(tell));
    }
    bool outputPending() override { return port_.outputPending(); }

private:
    PortLender& lender_;
    StationPort& port_;
    std::unique_ptr<StationPort> owned_;
};

PortLender::PortLender(Clock& clock, StationPort& port) : clock_(clock), port_(&port) {}

PortLender::PortLender(Clock& clock, InProcessStation& station) : clock_(clock), station_(&station) {}

StationPortOpener PortLender::opener()
{
    return [this](int comNumber) -> std::unique_ptr<StationPort> {
        opened.push_back(comNumber);
        if (openError) throw UserError(openError);
        if (!station_) return std::make_unique<LentPort>(*this, *port_, nullptr);
        std::unique_ptr<StationPort> opening = station_->open(comNumber);
        StationPort& port = *opening;
        return std::make_unique<LentPort>(*this, port, std::move(opening));
    };
}

}  // namespace ferovia::test
