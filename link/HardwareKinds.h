#pragma once
// The kinds of command station and feedback hardware a layout is equipped
// with, as config.txt keeps them and the "Système" menu chooses them. They say
// where a command goes: the station's own messages, the SPROG, the VM110
// outputs.
#include <cstdint>

namespace ferovia {

// Any 16-bit value may stand in config.txt; the named ones are those the
// "Système" menu writes. A value outside them is kept as it is.
enum class StationKind : int16_t { aucune = 0, SPROG = 1, LENZ_LI101F = 2, LENZ_LAN_USB = 3 };
enum class FeedbackKind : int16_t { VM110 = 1, USBIO24 = 2, LENZRS = 3, HSI_88 = 4 };

// The station kinds that take the Lenz interface's messages.
inline bool isLenzStation(StationKind kind)
{
    return kind == StationKind::LENZ_LI101F || kind == StationKind::LENZ_LAN_USB;
}

}  // namespace ferovia
