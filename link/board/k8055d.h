#pragma once
// The VM110 board library as the system calls it: switch one digital output
// (1 to 8) on or off. Nothing is read back.
#include <cstdint>

namespace ferovia {

class k8055d {
public:
    virtual ~k8055d() = default;
    // Throw UserError when the board cannot be reached; the other outputs
    // keep their state.
    virtual void SetDigitalChannel(int32_t channel) = 0;
    virtual void ClearDigitalChannel(int32_t channel) = 0;
};

// The board of this computer: the first VM110 found on USB, opened at the
// first call and kept open.
k8055d& boardLibrary();

}  // namespace ferovia
