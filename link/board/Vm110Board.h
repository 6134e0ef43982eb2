#pragma once
// The VM110 (K8055) USB board behind the k8055d routines.
//
// What the board is taken to be, from its published description (no vendor
// code is used): a USB HID device of vendor 0x10CF whose product id is 0x5500
// plus the card address set by its two jumpers (0x5500 to 0x5503). It takes
// 8-byte output reports without a report id: byte 0 is a command, 5 setting
// the outputs; byte 1 holds the eight digital outputs, output n in bit n-1;
// bytes 2 and 3 are the two analogue outputs; the other bytes are 0. A report
// sets every output at once, so the layer keeps the digital byte and changes
// one bit of it per call. The system never drives the analogue outputs: they
// are written as 0.
//
// The board holds its outputs between one program and the next, so the byte
// is kept in a state file per card address ("vm110-<address>.txt" in the
// user's state folder, one record holding the byte 0 to 255), read when the
// board is opened and replaced after each change: separate commands change
// only the output asked for. A board unplugged or powered off since has every
// output off while its file still says otherwise; the user sets it again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "link/board/k8055d.h"

namespace ferovia {

constexpr uint16_t kVm110VendorId = 0x10CF;
constexpr uint16_t kVm110FirstProductId = 0x5500;  // card address 0
constexpr uint16_t kVm110LastProductId = 0x5503;   // card address 3
constexpr uint8_t kVm110SetOutputs = 0x05;

using Vm110Report = std::array<uint8_t, 8>;

// An open HID device that takes output reports.
class HidReportDevice {
public:
    virtual ~HidReportDevice() = default;
    // Throws UserError when the device no longer takes reports (unplugged).
    virtual void writeReport(const Vm110Report& report) = 0;
    // 0 to 3, as set by the jumpers.
    virtual int cardAddress() const = 0;
};

// Opens the board; throws UserError with the reason when there is none.
using HidDeviceOpener = std::function<std::unique_ptr<HidReportDevice>()>;

// The report that sets the digital outputs to the byte given.
Vm110Report vm110OutputReport(uint8_t digitalOutputs);

// The state file of the board at a card address, in stateFolder.
std::filesystem::path vm110StateFile(const std::filesystem::path& stateFolder, int cardAddress);

class Vm110Board : public k8055d {
public:
    // stateFolder holds the state files; it is created at the first change.
    Vm110Board(HidDeviceOpener open, std::filesystem::path stateFolder)
        : open_(std::move(open)), stateFolder_(std::move(stateFolder))
    {
    }

    // Open the board at the first call, its outputs as its state file says
    // (all off without one). A failed write closes it again and forgets its
    // outputs, since a board that comes back has them all off; the next call
    // opens it anew. Throw UserError, naming the file, when the state file is
    // faulty (nothing is sent) or cannot be replaced (the output has changed).
    void SetDigitalChannel(int32_t channel) override;
    void ClearDigitalChannel(int32_t channel) override;

    uint8_t digitalOutputs() const { return outputs_; }

private:
    void writeOutputs(int32_t channel, bool on);

    HidDeviceOpener open_;
    std::filesystem::path stateFolder_;
    std::unique_ptr<HidReportDevice> device_;
    uint8_t outputs_ = 0;
};

// The first VM110 on USB (lowest card address), through hidapi.
std::unique_ptr<HidReportDevice> openFirstVm110();

}  // namespace ferovia
