#include "link/board/Vm110Board.h"

#include <string>

#include "base/Errors.h"

namespace ferovia {

Vm110Report vm110OutputReport(uint8_t digitalOutputs)
{
    return {kVm110SetOutputs, digitalOutputs, 0, 0, 0, 0, 0, 0};
}

void Vm110Board::SetDigitalChannel(int32_t channel)
{
    writeOutputs(channel, true);
}

void Vm110Board::ClearDigitalChannel(int32_t channel)
{
    writeOutputs(channel, false);
}

void Vm110Board::writeOutputs(int32_t channel, bool on)
{
    if (channel < 1 || channel > 8) {
        throw UserError("La carte VM110 n'a pas de sortie " + std::to_string(channel) + " (sorties 1 à 8).");
    }
    if (!device_) {
        device_ = open_();
        outputs_ = 0;
    }
    uint8_t bit = static_cast<uint8_t>(1u << (channel - 1));
    uint8_t outputs = on ? (outputs_ | bit) : (outputs_ & ~bit);
    try {
        device_->writeReport(vm110OutputReport(outputs));
    } catch (const UserError&) {
        device_.reset();
        throw;
    }
    outputs_ = outputs;
}

}  // namespace ferovia
